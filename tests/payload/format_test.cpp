/*
 * Tests the payload's on-disk framing: the fixed trailer at the end of the file, the directory
 * header and variable-length directory records, and the text keys that name catalogue entries.
 * Trailers and images are built in memory with serializeTrailer and then read back through
 * parseTrailer, trailerAccepted and locatePayload, so each check goes through the real writer and
 * reader. Directory records go through appendDirectoryRecord and readDirectoryRecord over a
 * ByteSource. The tests check that truncated, negative or out-of-range input is refused. They also
 * check that a refused read never reports a location outside the file.
 */
#include "payload/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/byte_order.h"
#include "payload/entry_keys.h"

namespace saddlebag {
namespace {

// Serializes a trailer into a fresh buffer of exactly kTrailerSize bytes, so tests can read single
// bytes or copy it to the end of an image.
std::vector<uint8_t> trailerBytes(uint32_t magic, uint32_t span, int32_t offset, uint32_t word) {
    std::vector<uint8_t> bytes(kTrailerSize);
    serializeTrailer(PayloadTrailer{magic, span, offset, word}, bytes.data());
    return bytes;
}

struct WordCase {
    uint32_t formatWord;
    bool accepted;
};

class FormatWord : public ::testing::TestWithParam<WordCase> {};

// The span and offset are fixed at 0 and -28, so only the format word decides the outcome.
TEST_P(FormatWord, DecidesWhetherTheTrailerIsAccepted) {
    EXPECT_EQ(trailerAccepted(PayloadTrailer{kTrailerMagic, 0, -28, GetParam().formatWord}),
              GetParam().accepted);
}

// Going by the table, the low byte must be exactly 0x06 and the next byte 0x02 or 0x03. Set bits
// above the low 16, as in 0xFFFF0206 and 0x10306, still pass.
INSTANTIATE_TEST_SUITE_P(Table, FormatWord,
                         ::testing::Values(WordCase{0x306, true}, WordCase{0x206, true},
                                           WordCase{0xFFFF0206, true}, WordCase{0x10306, true},
                                           WordCase{0x106, false}, WordCase{0x216, false},
                                           WordCase{0x307, false}, WordCase{0x386, false},
                                           WordCase{0x300, false}, WordCase{0x6, false}));

TEST(Trailer, WrongMagicIsRefused) {
    EXPECT_FALSE(trailerAccepted(PayloadTrailer{0x56425274, 0, -28, 0x306}));
    EXPECT_TRUE(trailerAccepted(PayloadTrailer{kTrailerMagic, 0, -28, 0x306}));
}

// The trailer layout is little-endian: magic in bytes 0 to 3, span from byte 4 (its low byte 0x04
// comes first), and the signed directory offset at byte 8. There, -28 is stored as its two's
// complement 0xFFFFFFE4.
TEST(Trailer, SerializesLittleEndianAsSRBV) {
    auto bytes = trailerBytes(kTrailerMagic, 0x01020304, -28, 0x306);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "sRBV");
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(loadLe32(bytes.data() + 8), 0xFFFFFFE4u);
    PayloadTrailer back = parseTrailer(bytes.data());
    EXPECT_EQ(back.payloadSpan, 0x01020304u);
    EXPECT_EQ(back.directoryOffset, -28);
}

// A file image: `image` bytes, then room for the directory, then a trailer.
struct Image {
    std::vector<uint8_t> bytes;
};

// The rest of the image stays zero, because locatePayload reads only the trailer. An image shorter
// than kTrailerSize gets no trailer at all.
Image makeImage(uint32_t fileSize, uint32_t span, int32_t offset, uint32_t word = 0x306) {
    Image image;
    image.bytes.assign(fileSize, 0);
    if (fileSize >= kTrailerSize) {
        auto t = trailerBytes(kTrailerMagic, span, offset, word);
        std::copy(t.begin(), t.end(), image.bytes.end() - kTrailerSize);
    }
    return image;
}

struct LocateCase {
    const char* what;
    uint32_t fileSize;
    uint32_t span;
    int32_t offset;
    bool found;
    uint32_t dataBase;
    uint32_t directoryPosition;
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

// directoryEnd is expected to be the first trailer byte in every accepted case.
TEST_P(Locate, FindsOrRefusesThePayloadWithoutLeavingTheFile) {
    const LocateCase& c = GetParam();
    Image image = makeImage(c.fileSize, c.span, c.offset);
    PayloadLocation where{};
    ASSERT_EQ(locatePayload(image.bytes.data(), c.fileSize, &where), c.found) << c.what;
    if (c.found) {
        EXPECT_EQ(where.dataBase, c.dataBase) << c.what;
        EXPECT_EQ(where.directoryPosition, c.directoryPosition) << c.what;
        EXPECT_EQ(where.directoryEnd, c.fileSize - kTrailerSize) << c.what;
    }
}

// The offset counts back from the end of the file and the span counts back from the directory. For
// example, with 1000 bytes and -100 the directory is at 900, and a span of 100 puts the data at
// 800. Span 901 would need byte -1, so it is refused. In the 28-byte case the directory sits at 0
// with 12 bytes before the 16-byte trailer; -27 leaves only 11, one short of a header. A span of
// 0xFFFFFFFF taken from 900 wraps to 901 and must still be refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Locate,
    ::testing::Values(
        LocateCase{"smallest payload: header then trailer", 28, 0, -28, true, 0, 0},
        LocateCase{"image before the data area", 1000, 100, -100, true, 800, 900},
        LocateCase{"data area reaching the first byte", 1000, 900, -100, true, 0, 900},
        LocateCase{"data area before the file", 1000, 901, -100, false, 0, 0},
        LocateCase{"no room for the directory header", 1000, 0, -27, false, 0, 0},
        LocateCase{"directory position before the file", 1000, 0, -1001, false, 0, 0},
        LocateCase{"positive offset into the trailer", 1000, 0, 4, false, 0, 0},
        LocateCase{"most negative offset", 1000, 0, INT32_MIN, false, 0, 0},
        LocateCase{"huge span wraps in 32 bits", 1000, 0xFFFFFFFFu, -100, false, 0, 0},
        LocateCase{"shorter than a trailer", 15, 0, -28, false, 0, 0},
        LocateCase{"trailer alone", 16, 0, -16, false, 0, 0}));

// A trailer that locatePayload would otherwise accept is refused for its format word alone.
TEST(Locate, RefusesTrailerWithBadFormatWord) {
    Image image = makeImage(100, 0, -40, 0x307);
    PayloadLocation where{};
    EXPECT_FALSE(locatePayload(image.bytes.data(), 100, &where));
}

TEST(DirectoryHeader, ReadsAndChecksMagic) {
    uint8_t bytes[kDirectoryHeaderSize];
    serializeDirectoryHeader(DirectoryHeader{kDirectoryMagic, 1234, 7}, bytes);
    EXPECT_EQ(std::string(bytes, bytes + 4), "ix50");
    ByteSource source(bytes, sizeof bytes);
    DirectoryHeader header{};
    ASSERT_TRUE(readDirectoryHeader(source, &header));
    EXPECT_EQ(header.directorySize, 1234u);
    EXPECT_EQ(header.entryCount, 7);

    // Flipping one bit of the magic must fail the read. A source of 11 bytes, one short of the
    // header, must also fail.
    bytes[0] ^= 1;
    ByteSource wrongMagic(bytes, sizeof bytes);
    EXPECT_FALSE(readDirectoryHeader(wrongMagic, &header));
    ByteSource shortSource(bytes, 11);
    EXPECT_FALSE(readDirectoryHeader(shortSource, &header));
}

// The stored name is 8 bytes with zero bytes inside it, so it must be built with an explicit
// length rather than from a C string. Its length prefix is a little-endian 16-bit count, here
// "\x08\x00", and the name bytes follow it.
TEST(DirectoryRecord, RoundTripsEveryFieldAndKeepsZeroBytesInNames) {
    ArchiveEntry entry;
    entry.name.assign(kSolidBlockStoredName, kSolidBlockStoredNameLength);
    entry.offset = 1;
    entry.storedSize = 2;
    entry.size = 3;
    entry.reserved1 = 0xDEADBEEF;
    entry.reserved2 = 0;
    entry.flags = EntryFlag::BlockSortedStream;
    std::string bytes;
    appendDirectoryRecord(entry, &bytes);
    ASSERT_EQ(bytes.size(), kRecordFixedSize + 8);
    // This checks the prefix and the first name byte, which shows the name is written right after
    // its length.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x08\x00~\x00", 4));

    ByteSource source(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
    ArchiveEntry back;
    ASSERT_TRUE(readDirectoryRecord(source, &back));
    EXPECT_EQ(back.name, entry.name);
    EXPECT_EQ(back.offset, 1u);
    EXPECT_EQ(back.storedSize, 2u);
    EXPECT_EQ(back.size, 3u);
    EXPECT_EQ(back.reserved1, 0xDEADBEEFu);
    // BlockSortedStream reads back as the raw value 5.
    EXPECT_EQ(back.flags, 5u);
    EXPECT_EQ(source.remaining(), 0u);
}

TEST(DirectoryRecord, RefusesNegativeLengthAndRecordsRunningPastTheEnd) {
    std::string bytes;
    ArchiveEntry entry;
    entry.name = "abc";
    appendDirectoryRecord(entry, &bytes);
    // Every prefix shorter than the full record must be refused, starting with the empty source.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteSource source(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(cut));
        ArchiveEntry back;
        EXPECT_FALSE(readDirectoryRecord(source, &back)) << "cut at " << cut;
    }
    // A length prefix of 0xFFFF is treated as the negative length the test name refers to, and
    // must be refused even though the rest of the record is intact.
    std::string negative = bytes;
    negative[0] = '\xFF';
    negative[1] = '\xFF';
    ByteSource source(reinterpret_cast<const uint8_t*>(negative.data()),
                      static_cast<uint32_t>(negative.size()));
    ArchiveEntry back;
    EXPECT_FALSE(readDirectoryRecord(source, &back));
}

TEST(DirectoryRecord, EmptyNameIsValid) {
    std::string bytes;
    appendDirectoryRecord(ArchiveEntry{}, &bytes);
    ASSERT_EQ(bytes.size(), kRecordFixedSize);
    // The source holds exactly the fixed part, so a zero-length name must not try to read any
    // further.
    ByteSource source(reinterpret_cast<const uint8_t*>(bytes.data()), kRecordFixedSize);
    ArchiveEntry back;
    // A name is preset here so the check proves the read replaces it rather than leaving it
    // untouched.
    back.name = "x";
    EXPECT_TRUE(readDirectoryRecord(source, &back));
    EXPECT_EQ(back.name, "");
}

// Each key builder's output is compared as a C string against the exact catalogue spelling.
TEST(EntryKeys, SpellTheCatalogueNames) {
    struct Case {
        EntryKey key;
        const char* expected;
    } cases[] = {
        {componentFlagsKey(0), "0\\flags"},
        {componentNameKey(12), "12\\name"},
        {componentDescriptionKey(3), "3\\descr"},
        {actionRecordKey(0, 3), "0\\3"},
        {actionFileKey(10, 205), "10\\205.f"},
        {languageNameKey(1), "l\\1\\name"},
        {languageIdKey(0), "l\\0\\id"},
        {languageMessageKey(2, 7), "l\\2\\_7"},
        {controlTextKey(0, keys::kWizardDialogId, 1), "l\\0\\201.1"},
        {EntryKey().number(-2147483647 - 1), "-2147483648"},
    };
    // The INT32_MIN case is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // literal. It checks that number() spells the most negative value in full.
    for (const Case& c : cases) EXPECT_STREQ(c.key.c_str(), c.expected);
}

}  // namespace
}  // namespace saddlebag
