#include "io/file_sink.h"

#include <cstring>

namespace saddlebag {

FileSink::FileSink(FileSink&& other) noexcept
    : handle_(other.handle_), used_(other.used_), failed_(other.failed_), crc_(other.crc_) {
    std::memcpy(buffer_, other.buffer_, used_);
    other.handle_ = os::invalidFile();
    other.used_ = 0;
}

void FileSink::write(const uint8_t* bytes, uint32_t count) {
    append(count, [&bytes](uint8_t* to, uint32_t n) {
        std::memcpy(to, bytes, n);
        bytes += n;
    });
}

void FileSink::repeat(uint8_t byte, uint32_t count) {
    append(count, [byte](uint8_t* to, uint32_t n) { std::memset(to, byte, n); });
}

void FileSink::flush() {
    // Without a file the bytes are dropped, but the buffer is emptied all the
    // same so that further puts stay inside it.
    if (crc_ != nullptr) crc_->update(buffer_, used_);
    if (os::isValid(handle_) && used_ != 0 && !os::writeAll(handle_, buffer_, used_))
        failed_ = true;
    used_ = 0;
}

void FileSink::close() {
    os::closeFile(handle_);
    handle_ = os::invalidFile();
}

}  // namespace saddlebag
