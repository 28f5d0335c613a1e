// Data entries with byte-identical contents are stored once: their records
// point at the same stored bytes, and each still reads as its own entry.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "payload/format.h"
#include "payload/payload_archive.h"
#include "payload/payload_writer.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::readWholeFile;
using testing::TempDir;
using testing::writeWholeFile;

using testing::noise;

// One data entry: its name, its content, and whether it comes from a file.
struct Content {
    std::string name;
    std::string bytes;
    bool fromFile;
};

const std::string kText = std::string(30000, 't') + "end of text";
const std::string kNoise = noise(5000, 7);  // stored: compression would grow it
// The same size as kText, differing in its last byte only.
const std::string kTextTwin = std::string(30000, 't') + "end of texT";

// Every content, in the order added; names sharing a content are listed in
// kSameAs with the first entry that holds it.
const std::vector<Content> kContents = {
    {"uninst.exe", kNoise, false}, {"0\\0.f", kText, true},
    {"0\\1.f", kTextTwin, true},   {"0\\2.f", kText, false},  // memory content repeating a file's
    {"0\\3.f", kNoise, true},      {"1\\0.f", "", true},
    {"1\\1.f", "", false},         {"1\\2.f", kText, true},
};
const std::map<std::string, std::string> kSameAs = {
    {"0\\2.f", "0\\0.f"}, {"0\\3.f", "uninst.exe"}, {"1\\1.f", "1\\0.f"}, {"1\\2.f", "0\\0.f"}};

class WriterSharedContentTest : public ::testing::Test {
protected:
    std::string write(unsigned threads, WriteSummary* summary) {
        PayloadWriter writer;
        for (const Content& c : kContents) {
            if (c.fromFile) {
                std::string path = dir.file("src" + std::to_string(files++));
                writeWholeFile(path, c.bytes);
                writer.addFile(c.name, path);
            } else {
                writer.addData(c.name, c.bytes);
            }
        }
        writer.addBytes("ProductName", "Shared");
        writer.setThreads(threads);
        std::string path = dir.file("shared" + std::to_string(threads) + ".exe");
        *summary = writer.writeWithImage("MZ", path);
        return path;
    }
    TempDir dir;
    int files = 0;
};

TEST_F(WriterSharedContentTest, RepeatedContentsShareTheirStoredBytes) {
    WriteSummary summary;
    std::string path = write(1, &summary);
    PayloadArchive archive(path.c_str());
    ASSERT_TRUE(archive.isOpen());

    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> stored;  // offset, storedSize, flags
    uint64_t expectedSaving = 0;
    for (const Content& c : kContents) {
        const ArchiveEntry* entry = archive.findEntry(c.name.c_str());
        ASSERT_NE(entry, nullptr) << c.name;
        auto same = kSameAs.find(c.name);
        if (same == kSameAs.end()) {
            EXPECT_TRUE(stored.insert({entry->offset, entry->storedSize, entry->flags}).second)
                << c.name << " shares bytes with a different content";
        } else {
            const ArchiveEntry* first = archive.findEntry(same->second.c_str());
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(entry->offset, first->offset) << c.name;
            EXPECT_EQ(entry->storedSize, first->storedSize) << c.name;
            EXPECT_EQ(entry->flags, first->flags) << c.name;
            EXPECT_EQ(entry->reserved1, first->reserved1) << c.name;
            expectedSaving += entry->storedSize;
        }
        uint32_t size = 0;
        EntryBuffer read = archive.readEntry(c.name.c_str(), &size);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.get()), size), c.bytes) << c.name;
        std::string out = dir.file("out-" + std::to_string(entry->offset) + "-" +
                                   std::to_string(&c - kContents.data()));
        ASSERT_TRUE(archive.extractEntry(c.name.c_str(), out.c_str(), nullptr)) << c.name;
        EXPECT_EQ(readWholeFile(out), c.bytes) << c.name;
    }
    EXPECT_EQ(summary.sharedEntries, kSameAs.size());
    EXPECT_EQ(summary.bytesSaved, expectedSaving);
    EXPECT_GT(summary.bytesSaved, kNoise.size()) << "the stored noise and a text stream";

    // The data area holds each distinct stored range once, back to back, and
    // ends with the directory block's CRC-32.
    uint64_t distinct = 0;
    for (const auto& [offset, storedSize, flags] : stored) distinct += storedSize;
    const ArchiveEntry* solid = archive.findEntry("~");
    ASSERT_NE(solid, nullptr);
    std::string bytes = readWholeFile(path);
    PayloadTrailer trailer =
        parseTrailer(reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size() - kTrailerSize);
    EXPECT_EQ(trailer.payloadSpan, distinct + solid->storedSize + 4);
}

TEST_F(WriterSharedContentTest, SameBytesWhateverTheThreadCount) {
    WriteSummary one;
    WriteSummary three;
    std::string single = write(1, &one);
    std::string parallel = write(3, &three);
    EXPECT_EQ(readWholeFile(single), readWholeFile(parallel));
    EXPECT_EQ(one.sharedEntries, three.sharedEntries);
    EXPECT_EQ(one.bytesSaved, three.bytesSaved);
}

TEST_F(WriterSharedContentTest, DistinctContentsSaveNothing) {
    PayloadWriter writer;
    writer.addData("0\\0.f", kText);
    writer.addData("0\\1.f", kTextTwin);
    writer.addBytes("ProductName", "Distinct");
    WriteSummary summary = writer.writeWithImage("MZ", dir.file("distinct.exe"));
    EXPECT_EQ(summary.sharedEntries, 0u);
    EXPECT_EQ(summary.bytesSaved, 0u);
}

}  // namespace
}  // namespace saddlebag
