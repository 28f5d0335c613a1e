// The reader on stored installers: the same checks run natively (bytewise
// name order) and under wine64 (lstrcmpA order).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "payload/payload_archive.h"
#include "tests/support/reader_fixtures.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

// Fixture installers live in the reader subfolder of the fixtures folder that the build defines.
std::string fixture(const char* name) {
    return std::string(SADDLEBAG_FIXTURES_DIR) + "/reader/" + name;
}

// Stores every onProgress call as a (name, percent) pair, so tests can count the reports and check
// their order; the name is the target path.
class RecordingArchive : public PayloadArchive {
public:
    explicit RecordingArchive(const std::string& path) : PayloadArchive(path.c_str()) {}
    void onProgress(const char* name, int percent) override { reports.emplace_back(name, percent); }
    std::vector<std::pair<std::string, int>> reports;
};

TEST(StoredInstaller, EveryNameIsFoundWhateverTheCollation) {
    PayloadArchive archive(fixture("written.exe").c_str());
    ASSERT_TRUE(archive.isOpen());
    // Every mixed-case name must be found, whatever name order the platform's comparison gives.
    for (const auto& entry : testing::mixedCaseEntries()) {
        EXPECT_EQ(archive.readText(entry.name.c_str()), entry.content) << entry.name;
    }
    // These absent names fall before, between and after the stored ones, and include the empty
    // name; none of them may match.
    for (const char* absent : {"A", "productName", "0\\3", "l\\0\\201.2", "", "zzz", "!"}) {
        EXPECT_EQ(archive.findEntry(absent), nullptr) << absent;
    }
}

TEST(StoredInstaller, ExtractsWithProgressAndReadsEmptyFiles) {
    testing::TempDir dir;
    RecordingArchive archive(fixture("written.exe"));
    std::string target = dir.file("content.txt");
    uint32_t size = 0;
    ASSERT_TRUE(archive.extractEntry("0\\0.f", target.c_str(), &size));
    EXPECT_EQ(testing::readWholeFile(target), testing::compressedFileContent());
    EXPECT_EQ(size, testing::compressedFileContent().size());
    ASSERT_EQ(archive.reports.size(), 2u) << "before the one block, and at the end";
    EXPECT_EQ(archive.reports[0], std::make_pair(target, 0));
    EXPECT_EQ(archive.reports[1], std::make_pair(target, 100));

    std::string empty = dir.file("empty.txt");
    ASSERT_TRUE(archive.extractEntry("0\\1.f", empty.c_str(), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(testing::readWholeFile(empty), "");
    EXPECT_EQ(archive.reports.size(), 2u) << "an empty file reports nothing";
    // The entry is valid but the target folder is missing, so extraction fails.
    EXPECT_FALSE(archive.extractEntry("0\\0.f", dir.file("no/such/folder.txt").c_str(), nullptr));
    EXPECT_EQ(archive.readText("uninst.exe"), "tiny");
}

TEST(StoredInstaller, HandMadeRecordsAndFlags) {
    testing::TempDir dir;
    PayloadArchive archive(fixture("handmade.exe").c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.readText("zulu"), "a");
    // The stored "key" record has bytes after a zero byte; lookup compares only the bytes before
    // it.
    EXPECT_EQ(archive.readText("key"), "b") << "a name counts up to its zero byte";
    EXPECT_EQ(archive.readText(""), "c") << "the empty name is a name";
    EXPECT_EQ(archive.readText("alpha"), "d");
    // flags1 is refused by both the read and the extraction; flags4 and flags5 below show the same
    // stored bytes taken in different ways.
    EXPECT_FALSE(archive.readEntry("flags1", nullptr)) << "compressed without a method";
    EXPECT_FALSE(archive.extractEntry("flags1", dir.file("f1").c_str(), nullptr));
    // With only 0x4 set, readText returns the raw bytes while extractEntry decodes them, so the
    // two paths treat this flag differently.
    EXPECT_EQ(archive.readText("flags4").substr(0, 4), "BZ09") << "0x4 alone reads as stored";
    ASSERT_TRUE(archive.extractEntry("flags4", dir.file("f4").c_str(), nullptr));
    EXPECT_EQ(testing::readWholeFile(dir.file("f4")), "hello")
        << "0x4 alone extracts as compressed";
    EXPECT_EQ(archive.readText("flags5"), "hello");
    // solidAll ends exactly at the solid block's last byte and is accepted; solidPast ends one
    // byte later and is refused.
    EXPECT_EQ(archive.readText("solidAll"), "xyz") << "a slice ending at the block's end";
    EXPECT_FALSE(archive.readEntry("solidPast", nullptr)) << "a slice one byte past it";
    uint32_t size = 0;
    EntryBuffer raw = archive.readEntry("flags5", &size);
    ASSERT_TRUE(raw);
    // The buffer holds size + 1 bytes, so raw[size] can be read and is zero, which lets the
    // content be used as a C string.
    EXPECT_EQ(raw[size], 0) << "a non-member buffer ends in a 0 byte";
}

}  // namespace
}  // namespace saddlebag
