// The writer's parallel compression and its progress reports.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

std::string text(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) bytes += "line " + std::to_string(random() % 1000) + " of text\n";
    bytes.resize(size);
    return bytes;
}

class WriterThreadsTest : public ::testing::Test {
protected:
    // A mix of file and memory contents, compressible and not, large and empty.
    void fill(PayloadWriter& writer) {
        // Five data entries, matching the progress test's count of 5: noise of 3000, text of
        // 2,500,000, noise of 70,000, an empty entry and text of 900; the two addBytes values are
        // not among the five.
        writer.addData("uninst.exe", noise(3000, 1));
        writer.addFile("0\\0.f", dir.file("big.txt"));
        writer.addFile("0\\1.f", dir.file("noise.bin"));
        writer.addData("0\\2.f", "");
        writer.addFile("1\\0.f", dir.file("small.txt"));
        writer.addBytes("ProductName", "Threads");
        // A literal with a length, so that all four bytes, the three zeroes included, are kept
        // rather than stopping at the first zero.
        writer.addBytes("0\\flags", std::string("\3\0\0\0", 4));
    }
    // Runs before each test body, so the three sources that fill names by path already exist when
    // the writer reads them.
    void SetUp() override {
        writeWholeFile(dir.file("big.txt"), text(2500000, 2));
        writeWholeFile(dir.file("noise.bin"), noise(70000, 3));
        writeWholeFile(dir.file("small.txt"), text(900, 4));
    }
    TempDir dir;
};

TEST_F(WriterThreadsTest, SameBytesWhateverTheThreadCount) {
    std::string reference;
    // The first output, made with one thread, becomes the reference, and every later thread count
    // must reproduce it byte for byte.
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        PayloadWriter writer;
        fill(writer);
        writer.setThreads(threads);
        std::string path = dir.file("out" + std::to_string(threads) + ".exe");
        writer.writeWithImage("MZ image", path);
        std::string bytes = readWholeFile(path);
        if (reference.empty()) {
            reference = bytes;
        } else {
            // Comparing with == inside EXPECT_TRUE keeps a failure from printing both
            // multi-megabyte outputs.
            EXPECT_TRUE(bytes == reference) << threads << " threads";
        }
    }
    // The two-thread output is read back; it equals all the others once the loop has passed.
    PayloadArchive archive(dir.file("out2.exe").c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.readText("0\\0.f"), readWholeFile(dir.file("big.txt")));
    EXPECT_EQ(archive.readText("0\\1.f"), readWholeFile(dir.file("noise.bin")));
    // Noise does not shrink under compression and so stays stored, while the repetitive text gets
    // the block-sorted stream.
    EXPECT_EQ(archive.findEntry("0\\1.f")->flags, EntryFlag::Stored) << "noise stays stored";
    EXPECT_EQ(archive.findEntry("0\\0.f")->flags, EntryFlag::BlockSortedStream);
    EXPECT_EQ(archive.readText("ProductName"), "Threads");
}

TEST_F(WriterThreadsTest, ProgressCountsEveryDataEntryAndByte) {
    for (unsigned threads : {1u, 2u}) {
        PayloadWriter writer;
        fill(writer);
        writer.setThreads(threads);
        std::vector<WriteProgress> reports;
        writer.setProgress([&](const WriteProgress& p) { reports.push_back(p); });
        writer.writeWithImage("MZ", dir.file("progress.exe"));
        ASSERT_FALSE(reports.empty());
        // The sizes of the five data entries: 2,574,900 bytes, to which the empty entry adds
        // nothing.
        const uint64_t total = 3000 + 2500000 + 70000 + 900;
        EXPECT_EQ(reports.front().entriesDone, 0u);
        EXPECT_EQ(reports.back().entriesDone, 5u);
        EXPECT_EQ(reports.back().entriesTotal, 5u);
        EXPECT_EQ(reports.back().bytesTotal, total);
        EXPECT_EQ(reports.back().bytesDone, total) << threads << " threads";
        // Even with parallel workers, reports arrive in an order where neither counter ever goes
        // back.
        for (size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GE(reports[i].bytesDone, reports[i - 1].bytesDone);
            EXPECT_GE(reports[i].entriesDone, reports[i - 1].entriesDone);
        }
    }
}

TEST_F(WriterThreadsTest, AMissingSourceFailsWithoutAnOutput) {
    for (unsigned threads : {1u, 2u}) {
        PayloadWriter writer;
        fill(writer);
        // A sixth file entry whose source was never written.
        writer.addFile("2\\0.f", dir.file("missing.bin"));
        writer.setThreads(threads);
        std::string path = dir.file("failed.exe");
        try {
            writer.writeWithImage("MZ", path);
            // Reached only if writeWithImage returns instead of throwing.
            ADD_FAILURE() << "no error with " << threads << " threads";
        } catch (const PayloadError& error) {
            EXPECT_NE(std::string(error.what()).find("missing.bin: cannot open"), std::string::npos)
                << error.what();
        }
        // The same path serves both thread counts, so an output left by the first run would also
        // fail the second check.
        EXPECT_FALSE(testing::fileExists(path));
    }
}

}  // namespace
}  // namespace saddlebag
