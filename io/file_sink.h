#pragma once
// An output file with one write buffer: bytes are put one at a time and reach
// the file one buffer-sized write at a time. 64 KiB keeps the number of writes
// low (a 40 MB product: about 800 instead of 4000) while the buffer still fits
// comfortably on the installer's stack.
#include <cstdint>

#include "io/crc32.h"
#include "io/os_file.h"

namespace saddlebag {

class FileSink {
public:
    static constexpr uint32_t kBufferSize = 65536;

    FileSink() = default;
    // Creates (or replaces) the file at `path`; check isOpen().
    explicit FileSink(const char* path) : handle_(os::createForWriting(path)) {}
    // Takes over an already open handle (standard output, say) and closes it.
    static FileSink adopt(os::FileHandle handle) {
        FileSink sink;
        sink.handle_ = handle;
        return sink;
    }
    FileSink(FileSink&& other) noexcept;
    ~FileSink() { close(); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    FileSink& operator=(FileSink&&) = delete;

    bool isOpen() const { return os::isValid(handle_); }

    void put(uint8_t byte) {
        if (used_ == kBufferSize) flush();
        buffer_[used_++] = byte;
    }
    // The same as put() for each byte, a buffer's worth at a time.
    void write(const uint8_t* bytes, uint32_t count);
    void repeat(uint8_t byte, uint32_t count);
    // Writes the buffered bytes out. A write that fails is remembered in
    // failed() so that callers can tell a cut-off file from a complete one.
    void flush();
    // Closes the file without flushing.
    void close();

    bool failed() const { return failed_; }
    // Every byte written from now on also goes into `crc`, one buffer at a
    // time, so a content is checked without a second pass over it.
    void trackCrc(Crc32* crc) { crc_ = crc; }
    uint32_t buffered() const { return used_; }

private:
    // Stores `count` bytes made by `fill(destination, n)` in buffer-sized
    // pieces, flushing a full buffer before the next piece as put() does.
    template <class Fill>
    void append(uint32_t count, Fill fill) {
        while (count != 0) {
            if (used_ == kBufferSize) flush();
            uint32_t take = count < kBufferSize - used_ ? count : kBufferSize - used_;
            fill(buffer_ + used_, take);
            used_ += take;
            count -= take;
        }
    }

    os::FileHandle handle_ = os::invalidFile();
    uint32_t used_ = 0;
    bool failed_ = false;
    Crc32* crc_ = nullptr;
    uint8_t buffer_[kBufferSize];
};

}  // namespace saddlebag
