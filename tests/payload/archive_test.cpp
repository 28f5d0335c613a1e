// The payload reader on installers made by the writer and by hand.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "io/byte_source.h"
#include "io/file_sink.h"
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

// Records every onProgress call as (target name, percent), appended in call order.
class RecordingArchive : public PayloadArchive {
public:
    explicit RecordingArchive(const std::string& path) : PayloadArchive(path.c_str()) {}
    void onProgress(const char* name, int percent) override { reports.emplace_back(name, percent); }
    std::vector<std::pair<std::string, int>> reports;
};

// Encodes a string with compressBuffer and returns the encoded bytes as a string, ready to use as
// an entry's stored data.
std::string compressed(const std::string& data) {
    auto bytes = compressBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return std::string(bytes.begin(), bytes.end());
}

// Repeatable random bytes: mt19937 with a fixed seed, each char taking the low byte of one draw,
// so the content does not compress.
std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Builds an installer from a RawPayload whose records, offsets, sizes and directory overrides are
// set by the test, including values out of range.
std::string rawInstaller(const RawPayload& payload) {
    return testing::buildRawInstaller(payload, &compressBuffer);
}

// Each test gets its own TempDir; save writes bytes to a named file in it and returns the path.
class ArchiveTest : public ::testing::Test {
protected:
    std::string save(const std::string& bytes, const std::string& name = "setup.exe") {
        std::string path = dir.file(name);
        writeWholeFile(path, bytes);
        return path;
    }
    TempDir dir;
};

TEST_F(ArchiveTest, WriterOutputReadsBackExactly) {
    // 2,000,000 random bytes followed by 100,000 'z' bytes; the progress check below expects three
    // blocks, each with its own report.
    std::string big = randomBytes(2000000, 1) + std::string(100000, 'z');  // three blocks
    std::string text = "Product \"Name\"";
    std::string incompressible = randomBytes(5000, 2);
    std::string bigPath = save(big, "big.bin");

    // addFile reads content from a path, while addData and addBytes take it from strings; the flag
    // checks below show where the writer puts each one.
    PayloadWriter writer;
    writer.addFile("0\\0.f", bigPath);
    writer.addData("uninst.exe", incompressible);
    writer.addData("empty.f", "");
    writer.addBytes("ProductName", text);
    writer.addBytes("flags", std::string("\x01\x00\x00\x00", 4));
    writer.addBytes("empty", "");
    std::string installer = dir.file("out.exe");
    writer.writeWithImage("MZ image bytes", installer);

    RecordingArchive archive(installer);
    ASSERT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.entries().size(), 7u) << "six entries and the solid block";

    uint32_t size = 0;
    EntryBuffer buffer = archive.readEntry("0\\0.f", &size);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(size, big.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), size), big);
    EXPECT_EQ(buffer[size], 0) << "a non-member buffer ends in a 0 byte";

    EXPECT_EQ(archive.readText("uninst.exe"), incompressible);
    // The writer chooses the form for each entry: random bytes stay stored, the large file is
    // compressed as a block-sorted stream, and small byte entries go into the solid block.
    EXPECT_EQ(archive.findEntry("uninst.exe")->flags, EntryFlag::Stored)
        << "incompressible content is stored";
    EXPECT_EQ(archive.findEntry("0\\0.f")->flags, EntryFlag::BlockSortedStream);
    EXPECT_EQ(archive.readText("ProductName"), text);
    EXPECT_EQ(archive.readText("flags"), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(archive.findEntry("flags")->flags, EntryFlag::InSolidBlock);
    EXPECT_EQ(archive.readText("empty"), "");
    // The format word must carry both CRC flags on top of the written format value.
    EXPECT_EQ(archive.formatWord(), kFormatWordWritten | kFormatCrcFlag | kFormatStoredCrcFlag);

    std::string extracted = dir.file("extracted.bin");
    ASSERT_TRUE(archive.extractEntry("0\\0.f", extracted.c_str(), &size));
    EXPECT_EQ(readWholeFile(extracted), big);
    // Three blocks give four reports: 0 before the first block, values that never go down, then
    // 100, and each one names the extracted path.
    EXPECT_EQ(archive.reports.size(), 4u) << "one report per block and one at the end";
    for (auto& report : archive.reports) {
        EXPECT_EQ(report.first, extracted);
    }
    EXPECT_EQ(archive.reports.back().second, 100);
    for (size_t i = 1; i < archive.reports.size(); ++i) {
        EXPECT_LE(archive.reports[i - 1].second, archive.reports[i].second);
    }
    EXPECT_EQ(archive.reports.front().second, 0)
        << "the first block is announced before it is read";
}

TEST_F(ArchiveTest, ReadsIntoMemoryNeverReportProgress) {
    PayloadWriter writer;
    // 100,000 repeated bytes compress, so this in-memory read decodes without sending any progress
    // report.
    writer.addData("data", std::string(100000, 'a'));
    writer.addBytes("text", "t");
    std::string installer = dir.file("out.exe");
    writer.writeWithImage("MZ", installer);
    RecordingArchive archive(installer);
    EXPECT_EQ(archive.readText("data").size(), 100000u);
    EXPECT_EQ(archive.readText("text"), "t");
    EXPECT_TRUE(archive.reports.empty());
}

TEST_F(ArchiveTest, SolidMemberBufferHasExactlyItsSize) {
    RawPayload payload;
    std::string solid = "abcdef";
    payload.dataArea = solid;
    // The record under the solid block's stored name covers all six data bytes; the others are
    // slices of it, given as (offset, size), with a stored size of 0.
    payload.records = {
        record(std::string(kSolidBlockStoredName, kSolidBlockStoredNameLength), 0, 6, 6, 0),
        record("whole", 0, 0, 6, EntryFlag::InSolidBlock),
        record("tail", 2, 0, 4, EntryFlag::InSolidBlock),
        record("past", 3, 0, 4, EntryFlag::InSolidBlock),
        record("wraps", 0xFFFFFFFF, 0, 2, EntryFlag::InSolidBlock | EntryFlag::Compressed),
    };
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    ASSERT_TRUE(archive.isOpen());
    uint32_t size = 0;
    // 'tail' runs from offset 2 for 4 bytes, ending at 6, the block's size, so it is accepted;
    // 'past' ends at 3 + 4 = 7 and is refused.
    EntryBuffer tail = archive.readEntry("tail", &size);
    ASSERT_TRUE(tail);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail.get()), 4), "cdef");
    EXPECT_EQ(archive.readText("whole"), "abcdef") << "a slice ending exactly at the end";
    EXPECT_FALSE(archive.readEntry("past", nullptr)) << "one byte past the block";
    // 0xFFFFFFFF + 2 is 1 in 32-bit arithmetic, which a plain end-versus-size comparison would
    // accept.
    EXPECT_FALSE(archive.readEntry("wraps", nullptr)) << "offset + size must not wrap";
    EXPECT_EQ(archive.readText("~"), "abcdef") << "the 8-byte name is found as ~";
}

// Three hundred 10-byte members cover one 3000-byte compressed solid block; each readText depends
// on that single decode.
TEST_F(ArchiveTest, SolidBlockIsDecodedOnceWhetherItReadsOrNot) {
    std::string content = randomBytes(3000, 3);
    std::string stream = compressed(content);
    for (bool damaged : {false, true}) {
        RawPayload payload;
        // Cut short, the stream cannot give the block's size.
        payload.dataArea = damaged ? stream.substr(0, stream.size() / 2) : stream;
        payload.records.push_back(
            record(std::string(kSolidBlockStoredName, kSolidBlockStoredNameLength), 0,
                   static_cast<uint32_t>(payload.dataArea.size()), 3000,
                   EntryFlag::Compressed | EntryFlag::BlockSorted));
        for (uint32_t i = 0; i < 300; ++i) {
            payload.records.push_back(
                record("m" + std::to_string(i), i * 10, 0, 10, EntryFlag::InSolidBlock));
        }
        PayloadArchive archive(save(rawInstaller(payload)).c_str());
        ASSERT_TRUE(archive.isOpen());
        for (uint32_t i = 0; i < 300; ++i) {
            std::string text = archive.readText(("m" + std::to_string(i)).c_str());
            // A damaged block gives empty text for every member, and a failed decode is also
            // counted once, not retried for each member.
            EXPECT_EQ(text, damaged ? std::string() : content.substr(i * 10, 10)) << i;
        }
        EXPECT_EQ(archive.solidBlockDecodes(), 1u) << (damaged ? "damaged" : "intact");
    }
}

TEST_F(ArchiveTest, ExtractionStopsAtTheRecordedSize) {
    // 3 MiB of zeros code to a few hundred bytes; the entry claims 1000.
    std::string stream = compressed(std::string(3u << 20, '\0'));
    ASSERT_LT(stream.size(), 1000u);

    // A DecodeOwner that ignores progress, so the decoder can be run directly, without an archive.
    class Quiet final : public DecodeOwner {
    public:
        void reportProgress() override {}
    } owner;
    BlockDecoder decoder(&owner);
    ByteSource source(reinterpret_cast<const uint8_t*>(stream.data()),
                      static_cast<uint32_t>(stream.size()));
    uint64_t produced = 0;
    bool complete;
    {
        FileSink sink(dir.file("limited").c_str());
        // The limit of 1000 stops the decoder short of 3 MiB; it returns false because the stream
        // holds more than the limit allows.
        complete = decoder.decodeToFile(source, sink, &produced, 1000);
    }
    EXPECT_FALSE(complete);
    EXPECT_LE(produced, 1000u);
    EXPECT_LE(readWholeFile(dir.file("limited")).size(), 1000u) << "nothing written past the limit";

    RawPayload payload;
    payload.dataArea = stream;
    // The same stream as an entry that claims 1000 bytes: extraction fails and leaves no partial
    // file.
    payload.records = {record("big", 0, static_cast<uint32_t>(stream.size()), 1000,
                              EntryFlag::Compressed | EntryFlag::BlockSorted)};
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_FALSE(archive.extractEntry("big", dir.file("big").c_str(), nullptr));
    EXPECT_FALSE(testing::fileExists(dir.file("big")));
}

TEST_F(ArchiveTest, RecordsInAnyOrderGiveTheSameLookups) {
    // The names sit on byte-order edges: the empty name, an uppercase name, digits, backslash
    // paths where 'a' is a prefix of 'a\\1' and 'a\\10', and '~' near the top of ASCII.
    std::vector<std::string> names = {"b", "a\\1", "", "Z", "a", "~x", "a\\10", "zz", "0"};
    RawPayload payload;
    for (size_t i = 0; i < names.size(); ++i) {
        // Entry i holds the single letter 'A' + i at offset i, so the text a lookup returns shows
        // which record it found.
        payload.dataArea += static_cast<char>('A' + i);
        payload.records.push_back(record(names[i], static_cast<uint32_t>(i), 1, 1, 0));
    }
    // Three shuffles of the record order must all give the same lookups, so the result cannot
    // depend on how the records are ordered in the file.
    for (int order = 0; order < 3; ++order) {
        std::mt19937 generator(static_cast<uint32_t>(order));
        std::vector<size_t> permutation(names.size());
        for (size_t i = 0; i < names.size(); ++i) permutation[i] = i;
        std::shuffle(permutation.begin(), permutation.end(), generator);
        RawPayload shuffled = payload;
        for (size_t i = 0; i < names.size(); ++i)
            shuffled.records[i] = payload.records[permutation[i]];
        PayloadArchive archive(save(rawInstaller(shuffled)).c_str());
        ASSERT_TRUE(archive.isOpen());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(archive.readText(names[i].c_str()),
                      std::string(1, static_cast<char>('A' + i)))
                << "name '" << names[i] << "' order " << order;
        }
        // These absent names fall between stored names, after them, or share a stored prefix.
        for (const char* absent : {"!", "a\\2", "zzz", "~"}) {
            EXPECT_EQ(archive.findEntry(absent), nullptr) << absent;
        }
    }
}

TEST_F(ArchiveTest, SmallIndexesFindEveryEntryAndNothingOutside) {
    // Counts 0 to 3 test an empty index, a single entry and small indexes; the absent names fall
    // before, between and after b, d and f.
    for (size_t count : {0u, 1u, 2u, 3u}) {
        RawPayload payload;
        const char* names[] = {"b", "d", "f"};
        for (size_t i = 0; i < count; ++i) {
            payload.dataArea += 'x';
            payload.records.push_back(record(names[i], static_cast<uint32_t>(i), 1, 1, 0));
        }
        PayloadArchive archive(save(rawInstaller(payload)).c_str());
        ASSERT_TRUE(archive.isOpen()) << count;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_NE(archive.findEntry(names[i]), nullptr);
        }
        for (const char* absent : {"a", "c", "e", "g"}) {
            EXPECT_EQ(archive.findEntry(absent), nullptr);
        }
    }
}

TEST_F(ArchiveTest, NameWithAZeroByteIsFoundByTheBytesBeforeIt) {
    RawPayload payload;
    payload.dataArea = "xy";
    // The first name has 10 bytes with a zero after "key"; "key2" shares the same first three
    // bytes and must still be told apart.
    payload.records = {record(std::string("key\0hidden", 10), 0, 1, 1, 0),
                       record("key2", 1, 1, 1, 0)};
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    EXPECT_EQ(archive.readText("key"), "x");
    EXPECT_EQ(archive.findEntry("key")->name.size(), 10u) << "the entry keeps all its bytes";
    EXPECT_EQ(archive.readText("key2"), "y");
}

// One row of the flag table: the flags, whether a read and an extraction succeed, and the expected
// start of the read.
struct FlagCase {
    uint32_t flags;
    bool readable;
    bool extractable;
    // Only the first strlen(readAs) bytes of the buffer are compared, so "BZ09" checks the start
    // of the raw bytes only.
    const char* readAs;  // what a read into memory gives
};

class FlagForms : public ArchiveTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagForms, DecideHowEachOperationReads) {
    const FlagCase& c = GetParam();
    std::string stream = compressed("hello");
    RawPayload payload;
    payload.dataArea = stream;
    // Entry e always holds the compressed form of "hello" with size 5; only the flags change from
    // case to case.
    payload.records = {record("e", 0, static_cast<uint32_t>(stream.size()), 5, c.flags)};
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    ASSERT_TRUE(archive.isOpen());
    EntryBuffer buffer = archive.readEntry("e", nullptr);
    EXPECT_EQ(static_cast<bool>(buffer), c.readable);
    if (buffer) {
        size_t compared = std::string(c.readAs).size();
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), compared), c.readAs);
    }
    std::string out = dir.file("e.out");
    EXPECT_EQ(archive.extractEntry("e", out.c_str(), nullptr), c.extractable);
    if (c.extractable) {
        EXPECT_EQ(readWholeFile(out), "hello");
    }
}

// Compressed alone names no method and is refused both ways; BlockSorted alone reads raw but
// extracts decoded; an extra 0x100 bit leaves the full stream form unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, FlagForms,
    ::testing::Values(FlagCase{EntryFlag::BlockSortedStream, true, true, "hello"},
                      FlagCase{EntryFlag::Compressed, false, false, ""},
                      // 0x4 alone: stored for reads, compressed for extraction.
                      FlagCase{EntryFlag::BlockSorted, true, true, "BZ09"},
                      FlagCase{EntryFlag::BlockSortedStream | 0x100, true, true, "hello"}));

TEST_F(ArchiveTest, StoredEntryOfSizeZero) {
    RawPayload payload;
    payload.records = {record("nothing", 0, 0, 0, 0)};
    RecordingArchive archive(save(rawInstaller(payload)));
    // size starts at 99, so the test can see it set to 0.
    uint32_t size = 99;
    EntryBuffer buffer = archive.readEntry("nothing", &size);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(size, 0u);
    // Even with no content, the buffer holds its closing zero byte.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(archive.readText("nothing"), "");
    std::string out = dir.file("nothing.out");
    EXPECT_TRUE(archive.extractEntry("nothing", out.c_str(), nullptr));
    EXPECT_EQ(readWholeFile(out), "");
    // A zero-size extraction sends no progress reports.
    EXPECT_TRUE(archive.reports.empty());
}

TEST_F(ArchiveTest, TextKeepsZeroBytesInside) {
    RawPayload payload;
    payload.dataArea = std::string("a\0b", 3);
    payload.records = {record("t", 0, 3, 3, 0)};
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    // readText keeps the whole recorded size, so a zero byte inside the content does not cut it
    // short.
    EXPECT_EQ(archive.readText("t"), std::string("a\0b", 3));
}

TEST_F(ArchiveTest, ShortStoredEntry) {
    RawPayload payload;
    payload.dataArea = "ab";
    // The stored size is 2 but the size is 4: the record claims two bytes more than it stores.
    payload.records = {record("short", 0, 2, 4, 0)};
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    EXPECT_EQ(archive.readText("short"), std::string("ab\0\0", 4)) << "missing bytes read as 0";
    std::string out = dir.file("short.out");
    EXPECT_TRUE(archive.extractEntry("short", out.c_str(), nullptr));
    EXPECT_EQ(readWholeFile(out), "ab\xFF\xFF") << "extraction writes 0xFF for missing bytes";
}

TEST_F(ArchiveTest, EntryBytesOutsideTheDataAreaAreRefused) {
    RawPayload payload;
    payload.dataArea = "abcd";
    payload.records = {record("inside", 0, 4, 4, 0), record("over", 2, 3, 3, 0),
                       record("wrap", 0xFFFFFFF0u, 0x20, 4, 0)};
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    EXPECT_EQ(archive.readText("inside"), "abcd");
    EXPECT_FALSE(archive.readEntry("over", nullptr));
    EXPECT_FALSE(archive.readEntry("wrap", nullptr));
    EXPECT_FALSE(archive.extractEntry("over", dir.file("o").c_str(), nullptr));
    // A refused extraction creates no output file.
    EXPECT_FALSE(testing::fileExists(dir.file("o")));
}

TEST_F(ArchiveTest, CompressedEntryOfTheWrongSizeIsRefusedAndLeavesNoFile) {
    std::string stream = compressed("hello world");
    // The recorded sizes are one below and one above the 11 decoded bytes of "hello world", and
    // both are refused.
    for (uint32_t recorded : {10u, 12u}) {
        RawPayload payload;
        payload.dataArea = stream;
        payload.records = {record("e", 0, static_cast<uint32_t>(stream.size()), recorded,
                                  EntryFlag::BlockSortedStream)};
        PayloadArchive archive(save(rawInstaller(payload)).c_str());
        EXPECT_FALSE(archive.readEntry("e", nullptr)) << recorded;
        EXPECT_EQ(archive.readText("e"), "");
        std::string out = dir.file("e.out");
        EXPECT_FALSE(archive.extractEntry("e", out.c_str(), nullptr)) << recorded;
        EXPECT_FALSE(testing::fileExists(out)) << recorded;
    }
}

TEST_F(ArchiveTest, ExtractionIntoAMissingFolderFailsWithoutReports) {
    PayloadWriter writer;
    writer.addData("f", std::string(50000, 'q'));
    std::string installer = dir.file("out.exe");
    writer.writeWithImage("MZ", installer);
    RecordingArchive archive(installer);
    // The output cannot be created, so extraction fails before any progress report.
    EXPECT_FALSE(archive.extractEntry("f", dir.file("no/such/dir/f").c_str(), nullptr));
    EXPECT_TRUE(archive.reports.empty());
}

TEST_F(ArchiveTest, FailedWriteMakesExtractionFailAndRemovesThePartialFile) {
    PayloadWriter writer;
    writer.addData("f", randomBytes(30000, 7));
    std::string installer = dir.file("out.exe");
    writer.writeWithImage("MZ", installer);
    PayloadArchive archive(installer.c_str());
    // A link to the full device: every write fails with "no space left".
    std::string full = dir.file("full");
    // /dev/full accepts the open but fails every write, so a write error has to show up in
    // extractEntry's result.
    ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
    EXPECT_FALSE(archive.extractEntry("f", full.c_str(), nullptr));
    EXPECT_FALSE(testing::fileExists(full)) << "the cut-off file is removed";
}

// An empty override keeps the value as written; tail is bytes added after the last record; opens
// is the isOpen() result expected.
struct DirectoryCase {
    const char* what;
    std::optional<int32_t> entryCount;
    std::optional<uint32_t> directorySize;
    std::string tail;
    bool opens;
};

class BrokenDirectory : public ArchiveTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(BrokenDirectory, IsRefusedAndTheArchiveIsEmpty) {
    const DirectoryCase& c = GetParam();
    RawPayload payload;
    payload.dataArea = "ab";
    payload.records = {record("a", 0, 1, 1, 0), record("b", 1, 1, 1, 0)};
    payload.entryCountOverride = c.entryCount;
    payload.directorySizeOverride = c.directorySize;
    payload.recordTail = c.tail;
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    EXPECT_EQ(archive.isOpen(), c.opens) << c.what;
    EXPECT_EQ(archive.readText("a"), c.opens ? "a" : "") << c.what;
    // A refused directory leaves no entries at all, not a partial list.
    EXPECT_EQ(archive.entries().empty(), !c.opens) << c.what;
}

// 0x7FFFFFFF records cannot fit, and the sizes 30 and 1000 miss the true size from each side;
// 70,000 tail bytes go past 2 × 32793 = 65,586; the last case adds a third record whose name
// length reads as negative.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenDirectory,
    ::testing::Values(
        DirectoryCase{"as written", {}, {}, "", true},
        DirectoryCase{"bytes after the last record are ignored", {}, {}, "junk", true},
        DirectoryCase{"more records announced than present", 3, {}, "", false},
        DirectoryCase{"negative count", -2, {}, "", false},
        DirectoryCase{"count the directory cannot hold", 0x7FFFFFFF, {}, "", false},
        DirectoryCase{"directory size below what the stream holds", {}, 30, "", false},
        DirectoryCase{"directory size above what the stream holds", {}, 1000, "", false},
        // Two records take at most 2 x 32793 bytes: a stream decoding to more
        // is refused before its size is allocated.
        DirectoryCase{"more than the records can take", {}, {}, std::string(70000, '\0'), false},
        DirectoryCase{
            "record with a negative name length", 3, {}, std::string("\xFF\xFF", 2), false}));

TEST_F(ArchiveTest, OpeningAnotherFileForgetsTheFirstOnesSolidBlock) {
    PayloadWriter first;
    first.addBytes("text", "from the first");
    first.writeWithImage("MZ", dir.file("first.exe"));
    PayloadWriter second;
    second.addBytes("text", "second");
    second.writeWithImage("MZ", dir.file("second.exe"));
    PayloadArchive archive(dir.file("first.exe").c_str());
    EXPECT_EQ(archive.readText("text"), "from the first");
    // Reopening must drop the first file's solid block, or "text" would still come from the first
    // installer.
    ASSERT_TRUE(archive.open(dir.file("second.exe").c_str()));
    EXPECT_EQ(archive.readText("text"), "second");
}

TEST_F(ArchiveTest, ZeroEntriesOpenAndFindNothing) {
    RawPayload payload;
    // A payload with no records still opens, and every lookup finds nothing.
    PayloadArchive archive(save(rawInstaller(payload)).c_str());
    EXPECT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.findEntry(""), nullptr);
    EXPECT_EQ(archive.readText("ProductName"), "");
}

TEST_F(ArchiveTest, FilesWithoutPayloadBehaveAsEmpty) {
    // An empty file, a bare "MZ" and 100 'x' bytes hold no payload, so opening fails and every
    // operation gives nothing.
    for (const std::string& content : {std::string(), std::string("MZ"), std::string(100, 'x')}) {
        RecordingArchive archive(save(content));
        EXPECT_FALSE(archive.isOpen());
        EXPECT_EQ(archive.findEntry(""), nullptr);
        EXPECT_FALSE(archive.extractEntry("x", dir.file("x").c_str(), nullptr));
    }
    PayloadArchive missing(dir.file("absent.exe").c_str());
    EXPECT_FALSE(missing.isOpen());
}

// Every prefix of a small installer and every single-byte change: the reader
// answers or refuses but never reads outside its buffers (the sanitizer
// build checks that).
TEST_F(ArchiveTest, TruncatedAndDamagedInstallersNeverCrash) {
    PayloadWriter writer;
    writer.addData("0\\0.f", "content of a file, long enough to compress " + std::string(300, 'k'));
    writer.addBytes("ProductName", "Damaged");
    // Four zero bytes stored as a byte entry, next to a compressible file and a text entry.
    writer.addBytes("0\\0", std::string("\x00\x00\x00\x00", 4));
    std::string installerPath = dir.file("good.exe");
    writer.writeWithImage("MZ", installerPath);
    std::string good = readWholeFile(installerPath);

    // Opens the bytes, then reads and extracts every entry the directory lists; only isOpen() is
    // returned.
    auto exercise = [&](const std::string& bytes) {
        PayloadArchive archive(save(bytes, "bad.exe").c_str());
        for (const ArchiveEntry& entry : archive.entries()) {
            archive.readText(entry.name.c_str());
            archive.extractEntry(entry.name.c_str(), dir.file("x").c_str(), nullptr);
        }
        return archive.isOpen();
    };
    EXPECT_TRUE(exercise(good));
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // Every strict prefix must fail to open, because a cut anywhere loses part of the payload.
        EXPECT_FALSE(exercise(good.substr(0, cut))) << cut;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // XOR with 0x5A flips four bits of one byte; the result is not checked, only that the
        // reader gets through.
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        exercise(bad);
    }
}

}  // namespace
}  // namespace saddlebag
