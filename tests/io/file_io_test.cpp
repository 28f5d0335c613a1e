/*
 * Checks the two file primitives against the real file system inside a temporary folder. FileSink
 * takes bytes through put, write and repeat, and it writes a full buffer only when one more byte
 * needs room or flush is called. The tests read the file back between calls to see exactly when
 * bytes reach the disk, and what a sink that failed to open does with its bytes. MappedFile either
 * creates a file of a given size as a writable view, or maps an existing file read-only or
 * writable. Size zero and empty files give no mapping.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/file_sink.h"
#include "io/mapped_file.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::fileExists;
using testing::readWholeFile;
using testing::TempDir;

TEST(FileSink, WritesOneFullBufferAtATime) {
    TempDir dir;
    std::string path = dir.file("out.bin");
    FileSink sink(path.c_str());
    ASSERT_TRUE(sink.isOpen());
    // Exactly kBufferSize puts fill the buffer, but nothing is written yet: the sink writes only
    // when a further byte needs room.
    for (uint32_t i = 0; i < FileSink::kBufferSize; ++i) sink.put(static_cast<uint8_t>(i));
    EXPECT_EQ(readWholeFile(path).size(), 0u) << "a full buffer waits for the next put";

    sink.put(0x5A);  // one byte more flushes the full buffer
    std::string written = readWholeFile(path);
    ASSERT_EQ(written.size(), FileSink::kBufferSize);
    // Both sides keep only the low byte of 300, which is 44, so this checks that the buffer
    // reached the file in order.
    EXPECT_EQ(static_cast<uint8_t>(written[300]), static_cast<uint8_t>(300));

    // flush writes the partial buffer, which holds only the 0x5A byte, so the file has kBufferSize
    // + 1 bytes.
    sink.flush();
    written = readWholeFile(path);
    ASSERT_EQ(written.size(), FileSink::kBufferSize + 1);
    EXPECT_EQ(static_cast<uint8_t>(written.back()), 0x5A);
    EXPECT_FALSE(sink.failed());
}

TEST(FileSink, BulkWritesBehaveLikePuts) {
    // Spans that straddle the buffer's end: the file grows by whole buffers,
    // each written once the next byte needs room, exactly as with put().
    TempDir dir;
    std::string path = dir.file("bulk.bin");
    FileSink sink(path.c_str());
    std::string expected;
    // The span and the repeat together fill the buffer exactly: (kBufferSize − 3240) + 3240 =
    // kBufferSize.
    constexpr uint32_t kTail = 3240;
    std::string span(FileSink::kBufferSize - kTail, 's');
    sink.write(reinterpret_cast<const uint8_t*>(span.data()), static_cast<uint32_t>(span.size()));
    expected += span;
    sink.repeat('r', kTail);
    expected += std::string(kTail, 'r');
    EXPECT_EQ(readWholeFile(path).size(), 0u) << "exactly one full buffer, not yet written";
    // The first 't' writes the waiting buffer, and the (K+1)th and (2K+1)th 't' each write
    // another, so the file holds 3K bytes and one 't' stays buffered.
    sink.repeat('t', 2 * FileSink::kBufferSize + 1);
    expected += std::string(2 * FileSink::kBufferSize + 1, 't');
    EXPECT_EQ(readWholeFile(path).size(), 3 * FileSink::kBufferSize);
    // 'p' joins the one 't' still buffered; flush writes both, so the file matches expected byte
    // for byte.
    sink.put('p');
    expected += 'p';
    sink.flush();
    EXPECT_EQ(readWholeFile(path), expected);
}

TEST(FileSink, ReplacesAnExistingFile) {
    TempDir dir;
    std::string path = dir.file("old.txt");
    // The old content is longer than the new, so a match on "n" shows the sink truncates instead
    // of overwriting in place.
    testing::writeWholeFile(path, "previous content");
    {
        FileSink sink(path.c_str());
        sink.put('n');
        sink.flush();
    }
    EXPECT_EQ(readWholeFile(path), "n");
}

TEST(FileSink, CannotCreateInAMissingFolder) {
    TempDir dir;
    // The parent folder does not exist, so the sink cannot open.
    FileSink sink(dir.file("missing/out.bin").c_str());
    EXPECT_FALSE(sink.isOpen());
    // Nothing to write to: the bytes are dropped, never stored past the buffer.
    for (uint32_t i = 0; i < 3 * FileSink::kBufferSize + 5; ++i) sink.put(1);
    EXPECT_LE(sink.buffered(), FileSink::kBufferSize);
    // On an unopened sink, flush empties the buffer and failed() stays false; the open failure
    // shows only through isOpen.
    sink.flush();
    EXPECT_EQ(sink.buffered(), 0u);
    EXPECT_FALSE(sink.failed());
}

TEST(MappedFile, CreateWithSizeZeroMakesNoFile) {
    TempDir dir;
    std::string path = dir.file("empty.log");
    // Size zero is refused before any file is created, so no empty file is left behind.
    MappedFile file(path.c_str(), 0);
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(fileExists(path));
}

TEST(MappedFile, CreatedViewReachesTheFileWithExactSize) {
    TempDir dir;
    std::string path = dir.file("made.bin");
    {
        // The inner scope ends the mapping; writes made through view() must be in the file when it
        // is read back.
        MappedFile file(path.c_str(), 5);
        ASSERT_TRUE(file.isOpen());
        ASSERT_EQ(file.size(), 5u);
        for (uint32_t i = 0; i < 5; ++i) file.view()[i] = static_cast<uint8_t>('a' + i);
    }
    EXPECT_EQ(readWholeFile(path), "abcde");
}

TEST(MappedFile, OpensExistingReadOnlyAndCloses) {
    TempDir dir;
    std::string path = dir.file("in.bin");
    testing::writeWholeFile(path, "payload!");
    MappedFile file;
    ASSERT_TRUE(file.openExisting(path.c_str(), false));
    EXPECT_EQ(file.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.view()), 8), "payload!");
    // close resets the size to 0, and the same object can then try another path and report that it
    // failed.
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), 0u);
    EXPECT_FALSE(file.openExisting(dir.file("absent.bin").c_str(), false));
}

TEST(MappedFile, WritableMappingChangesTheFile) {
    TempDir dir;
    std::string path = dir.file("rw.bin");
    testing::writeWholeFile(path, "xyz");
    {
        MappedFile file;
        ASSERT_TRUE(file.openExisting(path.c_str(), true));
        // Opened writable, a store through the view changes the file once the mapping's scope
        // ends.
        file.view()[1] = 'Y';
    }
    EXPECT_EQ(readWholeFile(path), "xYz");
}

TEST(MappedFile, EmptyFileCannotBeMapped) {
    TempDir dir;
    std::string path = dir.file("zero.bin");
    // A zero-length file cannot be mapped, so openExisting fails and leaves the object closed with
    // size 0.
    testing::writeWholeFile(path, "");
    MappedFile file;
    EXPECT_FALSE(file.openExisting(path.c_str(), false));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), 0u);
}

}  // namespace
}  // namespace saddlebag
