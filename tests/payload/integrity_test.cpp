// The CRC-32 values the writer stores for each entry's stored bytes and
// content, and what the reader makes of them: a damaged installer is found
// before anything is decoded, and a content that differs from its CRC is
// never left on the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/block_encoder.h"
#include "io/byte_order.h"
#include "io/crc32.h"
#include "payload/payload_archive.h"
#include "payload/payload_writer.h"
#include "tests/support/raw_payload.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::RawPayload;
using testing::readWholeFile;
using testing::record;
using testing::TempDir;
using testing::writeWholeFile;

// Builds the CRC-32 of a string's bytes, the same way the writer and the reader compute entry
// CRCs.
uint32_t crcOf(const std::string& bytes) {
    return crc32Of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A hand-made installer whose trailer carries `formatWord`.
std::string rawInstaller(const RawPayload& payload, uint32_t formatWord) {
    // The last 4 bytes of the file are the trailer's format word, so overwriting them changes
    // which checks the reader turns on while leaving every other byte as built.
    std::string bytes = testing::buildRawInstaller(payload, &compressBuffer);
    storeLe32(reinterpret_cast<uint8_t*>(&bytes[bytes.size() - 4]), formatWord);
    return bytes;
}

class Integrity : public ::testing::Test {
protected:
    // An installer with two data entries (one compressed, one stored) and
    // solid members, as the writer makes it.
    std::string writtenInstaller() {
        // The first content is long and repetitive so it compresses, and "xyz" is stored. The two
        // addBytes members go into the solid block.
        PayloadWriter writer;
        writer.addData("0\\0.f", "a text that compresses well " + std::string(4000, 't'));
        writer.addData("0\\1.f", "xyz");
        writer.addBytes("ProductName", "Checked");
        writer.addBytes("0\\0", std::string(40, 'r'));
        std::string path = dir.file("written.exe");
        writer.writeWithImage("MZ-image", path);
        return readWholeFile(path);
    }
    std::string save(const std::string& bytes, const std::string& name = "setup.exe") {
        std::string path = dir.file(name);
        writeWholeFile(path, bytes);
        return path;
    }
    TempDir dir;
};

TEST_F(Integrity, WriterStoresTheCrcOfEveryEntrysStoredBytes) {
    std::string bytes = writtenInstaller();
    PayloadArchive archive(save(bytes).c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.formatWord(), kFormatWordWritten | kFormatCrcFlag | kFormatStoredCrcFlag);
    EXPECT_TRUE(archive.hasStoredCrcs());
    // The data area starts right after the 8-byte "MZ-image", so each entry's stored bytes begin
    // at 8 + offset. Later tests use the literal 8 for the same reason.
    size_t dataBase = std::string("MZ-image").size();
    int dataEntries = 0;
    for (const ArchiveEntry& entry : archive.entries()) {
        // Members of the solid block have no stored bytes of their own, so their reserved2 stays
        // 0. The solid block's own entry is checked like a file.
        if ((entry.flags & EntryFlag::InSolidBlock) != 0) {
            EXPECT_EQ(entry.reserved2, 0u) << entry.name;
            continue;
        }
        ++dataEntries;
        EXPECT_EQ(entry.reserved2, crcOf(bytes.substr(dataBase + entry.offset, entry.storedSize)))
            << entry.name;
    }
    EXPECT_EQ(dataEntries, 3) << "two files and the solid block";
    EXPECT_EQ(archive.firstDamagedEntry(), nullptr);
}

TEST_F(Integrity, OneChangedByteInTheDataAreaNamesItsEntry) {
    std::string bytes = writtenInstaller();
    PayloadArchive intact(save(bytes, "intact.exe").c_str());
    for (const ArchiveEntry& entry : intact.entries()) {
        if ((entry.flags & EntryFlag::InSolidBlock) != 0) continue;
        // The first, middle and last stored byte are each flipped; for "xyz" that means 0, 1 and
        // 2. Each time, the reader must name exactly that entry as damaged.
        for (uint32_t at : {0u, entry.storedSize / 2, entry.storedSize - 1}) {
            std::string damaged = bytes;
            damaged[8 + entry.offset + at] =
                static_cast<char>(damaged[8 + entry.offset + at] ^ 0x01);
            PayloadArchive archive(save(damaged).c_str());
            ASSERT_TRUE(archive.isOpen());
            const ArchiveEntry* found = archive.firstDamagedEntry();
            ASSERT_NE(found, nullptr) << entry.name << " byte " << at;
            EXPECT_EQ(found->name, entry.name);
        }
    }
}

TEST_F(Integrity, EveryChangedByteOfTheDirectoryOrTrailerIsNoticed) {
    std::string bytes = writtenInstaller();
    PayloadArchive intact(save(bytes, "intact.exe").c_str());
    uint32_t directoryStart = 8;
    for (const ArchiveEntry& entry : intact.entries()) {
        // The directory starts after the furthest end of any data entry's stored bytes. Solid
        // members are skipped because their offsets are not positions in the data area.
        if ((entry.flags & EntryFlag::InSolidBlock) == 0)
            directoryStart = std::max(directoryStart, 8 + entry.offset + entry.storedSize);
    }
    ASSERT_LT(directoryStart, bytes.size());
    // The directory's own CRC-32 ends the data area.
    directoryStart += 4;
    // The loop starts 4 bytes back so the directory CRC itself is covered. Each byte is flipped at
    // its lowest and its highest bit.
    for (size_t at = directoryStart - 4; at < bytes.size(); ++at) {
        for (uint8_t flip : {0x01, 0x80}) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            PayloadArchive archive(save(damaged).c_str());
            bool noticed = !archive.isOpen() || !archive.hasStoredCrcs() ||
                           archive.firstDamagedEntry() != nullptr;
            // In the trailer, a change that leaves every entry as it was (a
            // format-word bit no reader looks at) is harmless.
            bool inTrailer = at >= bytes.size() - kTrailerSize;
            bool same = inTrailer =
                archive.isOpen() && archive.entries().size() == intact.entries().size();
            // All fields except reserved2 are compared, so an entry counts as unchanged only if
            // its name, position, sizes, content CRC and flags are the same.
            for (size_t i = 0; same && i < intact.entries().size(); ++i) {
                const ArchiveEntry& a = archive.entries()[i];
                const ArchiveEntry& b = intact.entries()[i];
                same = a.name == b.name && a.offset == b.offset && a.storedSize == b.storedSize &&
                       a.size == b.size && a.reserved1 == b.reserved1 && a.flags == b.flags;
            }
            EXPECT_TRUE(noticed || same) << "byte " << at << " of " << bytes.size();
        }
    }
}

// The format word keeps kFormatCrcFlag but drops kFormatStoredCrcFlag. With that word, a flipped
// byte in "0\\1.f" must go undetected, because stored CRCs are only checked when the flag is set.
TEST_F(Integrity, PayloadsWithoutTheBitAreNotChecked) {
    std::string bytes = writtenInstaller();
    PayloadArchive intact(save(bytes, "intact.exe").c_str());
    const ArchiveEntry* file = intact.findEntry("0\\1.f");
    ASSERT_NE(file, nullptr);
    std::string older = bytes;
    uint32_t word = kFormatWordWritten | kFormatCrcFlag;
    storeLe32(reinterpret_cast<uint8_t*>(&older[older.size() - 4]), word);
    older[8 + file->offset] = static_cast<char>(older[8 + file->offset] ^ 0x01);
    PayloadArchive archive(save(older).c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_FALSE(archive.hasStoredCrcs());
    EXPECT_EQ(archive.firstDamagedEntry(), nullptr);
}

// recordTail puts extra bytes after the last record, still inside the directory. Without the CRC
// flags the reader ignores them. With a correct directory CRC those bytes make the open fail, and
// removing them lets the same payload open.
TEST_F(Integrity, DirectoryWithBytesLeftOverIsRefusedOnlyWhenCrcsAreStored) {
    RawPayload payload;
    payload.dataArea = "abc";
    ArchiveEntry entry = record("e", 0, 3, 3, EntryFlag::Stored);
    entry.reserved1 = crcOf("abc");
    entry.reserved2 = crcOf("abc");
    payload.records = {entry};
    payload.recordTail = "left over";
    PayloadArchive unchecked(save(rawInstaller(payload, kFormatWordWritten)).c_str());
    EXPECT_TRUE(unchecked.isOpen());
    // With the directory's CRC-32 right it fails on the bytes left over.
    PayloadArchive checked(
        save(testing::buildRawInstallerWithCrcs(payload, &compressBuffer), "checked.exe").c_str());
    EXPECT_FALSE(checked.isOpen());
    payload.recordTail.clear();
    PayloadArchive exact(
        save(testing::buildRawInstallerWithCrcs(payload, &compressBuffer), "exact.exe").c_str());
    EXPECT_TRUE(exact.isOpen());
}

struct ContentCase {
    const char* name;
    uint32_t formatWord;
    // This one CRC is given to both entries.
    uint32_t storedCrc;  // what reserved1 says
    ExtractResult expected;
};

class ContentCheck : public Integrity, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentCheck, DecidesWhetherTheFileStays) {
    const ContentCase& c = GetParam();
    // The same content is put in the data area twice, once raw and once compressed. Whatever
    // happens must therefore come from the CRC and the format word, not from the storage method.
    const std::string content = "content of the file " + std::string(3000, 'q');
    auto stream = compressBuffer(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    RawPayload payload;
    payload.dataArea = content + std::string(stream.begin(), stream.end());
    ArchiveEntry stored = record("stored", 0, static_cast<uint32_t>(content.size()),
                                 static_cast<uint32_t>(content.size()), EntryFlag::Stored);
    ArchiveEntry packed = record(
        "packed", static_cast<uint32_t>(content.size()), static_cast<uint32_t>(stream.size()),
        static_cast<uint32_t>(content.size()), EntryFlag::BlockSortedStream);
    stored.reserved1 = packed.reserved1 = c.storedCrc;
    payload.records = {packed, stored};
    // Only the case without the CRC bit overwrites the built installer's format word.
    std::string bytes = c.formatWord == kFormatWordWritten
                            ? rawInstaller(payload, c.formatWord)
                            : testing::buildRawInstallerWithCrcs(payload, &compressBuffer);
    PayloadArchive archive(save(bytes).c_str());
    ASSERT_TRUE(archive.isOpen());
    for (const char* name : {"stored", "packed"}) {
        std::string target = dir.file(std::string(name) + ".out");
        EXPECT_EQ(archive.extractEntryChecked(name, target.c_str(), nullptr), c.expected) << name;
        // A file may remain on disk only when the result is Written, so a mismatch must leave
        // nothing behind.
        EXPECT_EQ(testing::fileExists(target), c.expected == ExtractResult::Written) << name;
        if (c.expected == ExtractResult::Written) {
            EXPECT_EQ(readWholeFile(target), content);
        }
    }
}

// 3020 is the 20 characters of "content of the file " plus the 3000 'q's. The temporary string
// lives until the end of the full expression, so data() stays valid for the call.
const uint32_t kRightCrc = crc32Of(
    reinterpret_cast<const uint8_t*>(("content of the file " + std::string(3000, 'q')).data()),
    3020);

// Without kFormatCrcFlag, even a wrong content CRC lets the file be written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentCheck,
    ::testing::Values(ContentCase{"RightCrc", kFormatWordWritten | kFormatCrcFlag, kRightCrc,
                                  ExtractResult::Written},
                      ContentCase{"WrongCrc", kFormatWordWritten | kFormatCrcFlag, kRightCrc ^ 1,
                                  ExtractResult::ContentMismatch},
                      ContentCase{"WrongCrcWithoutTheBit", kFormatWordWritten, kRightCrc ^ 1,
                                  ExtractResult::Written}),
    [](const ::testing::TestParamInfo<ContentCase>& param) { return param.param.name; });

}  // namespace
}  // namespace saddlebag
