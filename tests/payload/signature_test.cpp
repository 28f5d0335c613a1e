// Signed installers: a certificate table appended behind the payload and named
// by the image's security data directory ends the payload; anything that only
// resembles one is ignored, and no header value leads a read out of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "io/byte_order.h"
#include "payload/format.h"
#include "payload/payload_archive.h"
#include "payload/payload_writer.h"
#include "payload/pe_image.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPeOffset = 0x40;
constexpr uint32_t kOptionalOffset = kPeOffset + 24;
constexpr uint32_t kSecurityEntry = kOptionalOffset + 96 + 8 * kPeSecurityDirectory;
constexpr uint32_t kImageSize = 0x400;  // headers 0x200, one section of 0x200

// A PE32 image with one section; its length is kImageSize.
Bytes peImage() {
    Bytes image(kImageSize, 0);
    image[0] = 'M';
    image[1] = 'Z';
    storeLe32(&image[0x3C], kPeOffset);
    image[kPeOffset] = 'P';
    image[kPeOffset + 1] = 'E';
    storeLe16(&image[kPeOffset + 4], 0x14C);         // i386
    storeLe16(&image[kPeOffset + 6], 1);             // sections
    storeLe16(&image[kPeOffset + 20], 224);          // optional header size
    storeLe16(&image[kOptionalOffset], 0x10B);       // PE32
    storeLe32(&image[kOptionalOffset + 60], 0x200);  // SizeOfHeaders
    storeLe32(&image[kOptionalOffset + 92], 16);     // data directories
    uint8_t* section = &image[kOptionalOffset + 224];
    std::memcpy(section, ".text", 5);
    storeLe32(section + 8, 0x200);    // virtual size
    storeLe32(section + 12, 0x1000);  // virtual address
    storeLe32(section + 16, 0x200);   // raw size
    storeLe32(section + 20, 0x200);   // raw offset
    image[0x200] = 0xC3;
    return image;
}

// The image followed by a payload of two entries, as the writer makes it.
Bytes installer(const testing::TempDir& dir) {
    Bytes image = peImage();
    PayloadWriter writer;
    writer.addBytes("ProductName", "Signed product");
    writer.addData("0\\0.f", std::string(3001, 'x'));
    std::string path = dir.file("unsigned.exe");
    writer.writeWithImage(std::string(image.begin(), image.end()), path);
    std::string bytes = testing::readWholeFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

// Moves the trailer `extra` bytes further back, as an older writer without
// alignment might have left it; the payload stays valid. Such a writer stored
// no CRCs of stored bytes: the directory's would cover the bytes added here.
Bytes withUnalignedEnd(Bytes file, uint32_t extra) {
    Bytes trailer(file.end() - kTrailerSize, file.end());
    file.resize(file.size() - kTrailerSize);
    file.insert(file.end(), extra, 0xAB);
    storeLe32(&trailer[8], loadLe32(&trailer[8]) - extra);
    storeLe32(&trailer[12], loadLe32(&trailer[12]) & ~kFormatStoredCrcFlag);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

// A certificate table of one WIN_CERTIFICATE entry of `length` bytes.
Bytes certificateTable(uint32_t length) {
    Bytes table((length + 7) & ~7u, 0x5A);
    storeLe32(&table[0], length);
    storeLe16(&table[4], 0x0200);
    storeLe16(&table[6], 0x0002);
    return table;
}

// Signs as a signing tool does: zero bytes up to a multiple of 8, the table,
// and the security data directory naming it.
Bytes signedFile(Bytes file, uint32_t certificateLength = 0x5F3) {
    while (file.size() % 8 != 0) file.push_back(0);
    Bytes table = certificateTable(certificateLength);
    storeLe32(&file[kSecurityEntry], static_cast<uint32_t>(file.size()));
    storeLe32(&file[kSecurityEntry + 4], static_cast<uint32_t>(table.size()));
    file.insert(file.end(), table.begin(), table.end());
    return file;
}

uint32_t sizeOf(const Bytes& file) {
    return static_cast<uint32_t>(file.size());
}

TEST(Signature, WriterMakesTheInstallerLengthAMultipleOf8) {
    testing::TempDir dir;
    for (uint32_t content = 0; content < 16; ++content) {
        Bytes image = peImage();
        image.resize(image.size() + content, 0x11);
        PayloadWriter writer;
        writer.addBytes("ProductName", std::string(content * 3, 'n'));
        std::string path = dir.file("aligned.exe");
        writer.writeWithImage(std::string(image.begin(), image.end()), path);
        std::string bytes = testing::readWholeFile(path);
        EXPECT_EQ(bytes.size() % kInstallerAlignment, 0u) << content;
        PayloadArchive archive(path.c_str());
        ASSERT_TRUE(archive.isOpen()) << content;
        EXPECT_EQ(archive.readText("ProductName"), std::string(content * 3, 'n'));
    }
}

struct SignedCase {
    const char* what;
    uint32_t unalignedBy;  // bytes the payload ends past a multiple of 8
};

class SignedInstaller : public ::testing::TestWithParam<SignedCase> {};

TEST_P(SignedInstaller, PayloadEndsWhereTheCertificateTableBegins) {
    testing::TempDir dir;
    Bytes plain = installer(dir);
    if (GetParam().unalignedBy != 0) plain = withUnalignedEnd(plain, GetParam().unalignedBy);
    ASSERT_EQ(plain.size() % 8, GetParam().unalignedBy);
    PayloadLocation before;
    ASSERT_TRUE(locatePayload(plain.data(), sizeOf(plain), &before));

    Bytes file = signedFile(plain);
    CertificateTable table;
    ASSERT_TRUE(findCertificateTable(file.data(), sizeOf(file), &table));
    EXPECT_EQ(table.offset, (plain.size() + 7) & ~size_t{7});
    EXPECT_EQ(table.offset + table.size, file.size());
    // The alignment, and the trailer's last byte, which is zero.
    EXPECT_EQ(table.zeroesBefore, std::min((8 - GetParam().unalignedBy) % 8 + 1, 7u));

    PayloadLocation where;
    ASSERT_TRUE(locatePayload(file.data(), sizeOf(file), &where));
    EXPECT_EQ(where.payloadEnd, plain.size());
    EXPECT_EQ(where.dataBase, before.dataBase);
    EXPECT_EQ(where.directoryPosition, before.directoryPosition);
    EXPECT_EQ(where.directoryEnd, before.directoryEnd);

    std::string path = dir.file("signed.exe");
    testing::writeWholeFile(path, std::string(file.begin(), file.end()));
    PayloadArchive archive(path.c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.readText("0\\0.f"), std::string(3001, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Table, SignedInstaller,
                         ::testing::Values(SignedCase{"aligned by the writer", 0},
                                           SignedCase{"one byte of padding added", 7},
                                           SignedCase{"four bytes of padding added", 4},
                                           SignedCase{"seven bytes of padding added", 1}),
                         [](const auto& test) {
                             return "Unaligned" + std::to_string(test.param.unalignedBy);
                         });

TEST(Signature, UnsignedInstallerHasNoCertificateTable) {
    testing::TempDir dir;
    Bytes file = installer(dir);
    CertificateTable table;
    EXPECT_FALSE(findCertificateTable(file.data(), sizeOf(file), &table));
    PayloadLocation where;
    ASSERT_TRUE(locatePayload(file.data(), sizeOf(file), &where));
    EXPECT_EQ(where.payloadEnd, file.size());
}

// Security directories that name no table ending the file: ignored, so an
// unsigned payload at the end of the file is still found.
struct ElsewhereCase {
    const char* what;
    uint32_t address;  // 0xFFFFFFFF: the file's length
    uint32_t size;
};

class SecurityDirectoryElsewhere : public ::testing::TestWithParam<ElsewhereCase> {};

TEST_P(SecurityDirectoryElsewhere, IsIgnored) {
    testing::TempDir dir;
    Bytes file = installer(dir);
    uint32_t address = GetParam().address == 0xFFFFFFFF ? sizeOf(file) : GetParam().address;
    storeLe32(&file[kSecurityEntry], address);
    storeLe32(&file[kSecurityEntry + 4], GetParam().size);
    CertificateTable table;
    EXPECT_FALSE(findCertificateTable(file.data(), sizeOf(file), &table)) << GetParam().what;
    PayloadLocation where;
    ASSERT_TRUE(locatePayload(file.data(), sizeOf(file), &where)) << GetParam().what;
    EXPECT_EQ(where.payloadEnd, file.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecurityDirectoryElsewhere,
    ::testing::Values(ElsewhereCase{"inside the image", 0x200, 0x100},
                      ElsewhereCase{"inside the image, ending the file", 0x200, 0},
                      ElsewhereCase{"inside the payload", kImageSize + 8, 0x40},
                      ElsewhereCase{"past the end of the file", 0xFFFFFFFF, 0x100},
                      ElsewhereCase{"wrapping round 32 bits", 0xFFFFFF00, 0x200},
                      ElsewhereCase{"empty at the end", 0xFFFFFFFF, 0}),
    [](const auto& test) { return "Case" + std::to_string(test.index); });

TEST(Signature, DirectoryEndingTheFileInsideThePayloadIsIgnored) {
    // A table must lie behind the image; one starting inside it is not a
    // signature even when it ends the file and looks well formed.
    testing::TempDir dir;
    Bytes file = signedFile(installer(dir));
    storeLe32(&file[kSecurityEntry], 0x200);
    storeLe32(&file[kSecurityEntry + 4], sizeOf(file) - 0x200);
    CertificateTable table;
    EXPECT_FALSE(findCertificateTable(file.data(), sizeOf(file), &table));
}

// Damaged tables: read as unsigned, so the trailer is looked for at the end of
// the file, where the table is, and the file carries no payload.
struct DamageCase {
    const char* what;
    uint32_t at;  // offset into the table
    uint32_t value;
};

class DamagedCertificateTable : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCertificateTable, ReadsAsUnsigned) {
    testing::TempDir dir;
    Bytes file = signedFile(installer(dir));
    uint32_t tableStart = loadLe32(&file[kSecurityEntry]);
    storeLe32(&file[tableStart + GetParam().at], GetParam().value);
    CertificateTable table;
    EXPECT_FALSE(findCertificateTable(file.data(), sizeOf(file), &table)) << GetParam().what;
    PayloadLocation where;
    EXPECT_FALSE(locatePayload(file.data(), sizeOf(file), &where)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedCertificateTable,
    ::testing::Values(DamageCase{"entry length 0", 0, 0}, DamageCase{"entry length 7", 0, 7},
                      DamageCase{"entry length past the table", 0, 0x601},
                      DamageCase{"entry length 4 GiB - 1", 0, 0xFFFFFFFF},
                      DamageCase{"unknown revision", 4, 0x00020300},
                      DamageCase{"first entry leaving a short second one", 0, 0x5F0}),
    [](const auto& test) { return "Case" + std::to_string(test.index); });

TEST(Signature, DamagedSecurityDirectoryReadsAsUnsigned) {
    testing::TempDir dir;
    Bytes file = signedFile(installer(dir));
    uint32_t size = loadLe32(&file[kSecurityEntry + 4]);
    const uint32_t sizes[] = {size - 8, size + 8, 0xFFFFFFF8u, 4};
    for (uint32_t wrong : sizes) {
        Bytes damaged = file;
        storeLe32(&damaged[kSecurityEntry + 4], wrong);
        CertificateTable table;
        EXPECT_FALSE(findCertificateTable(damaged.data(), sizeOf(damaged), &table)) << wrong;
    }
    Bytes misaligned = file;
    storeLe32(&misaligned[kSecurityEntry], loadLe32(&file[kSecurityEntry]) + 4);
    storeLe32(&misaligned[kSecurityEntry + 4], size - 4);
    CertificateTable table;
    EXPECT_FALSE(findCertificateTable(misaligned.data(), sizeOf(misaligned), &table));
}

TEST(Signature, TwoCertificateEntriesFillingTheTableAreAccepted) {
    testing::TempDir dir;
    Bytes file = signedFile(installer(dir), 0x101);
    Bytes second = certificateTable(0x40);
    file.insert(file.end(), second.begin(), second.end());
    storeLe32(&file[kSecurityEntry + 4], 0x108 + 0x40);
    CertificateTable table;
    ASSERT_TRUE(findCertificateTable(file.data(), sizeOf(file), &table));
    EXPECT_EQ(table.size, 0x148u);
}

TEST(Signature, EveryTruncationAndHeaderCorruptionStaysInBounds) {
    // Run under the sanitizers: no length and no header byte value may lead a
    // read outside the file.
    testing::TempDir dir;
    Bytes file = signedFile(withUnalignedEnd(installer(dir), 3));
    for (uint32_t length = 0; length <= sizeOf(file); length += 1) {
        Bytes cut(file.begin(), file.begin() + length);
        PayloadLocation where;
        CertificateTable table;
        locatePayload(cut.data(), length, &where);
        findCertificateTable(cut.data(), length, &table);
    }
    for (uint32_t at = 0; at < kImageSize; ++at) {
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            Bytes damaged = file;
            damaged[at] = value;
            PayloadLocation where;
            if (locatePayload(damaged.data(), sizeOf(damaged), &where)) {
                EXPECT_LE(where.payloadEnd, damaged.size());
                EXPECT_LE(where.dataBase, where.directoryPosition);
            }
        }
    }
}

}  // namespace
}  // namespace saddlebag
