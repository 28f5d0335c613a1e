/*
 * Feeds a ByteSource from a file or standard input one 1 MiB chunk at a time. The constructor
 * opens the input and installs refill as the source's hook. refill then reads each next chunk into
 * the one buffer and adds the bytes already passed through to a running count. Read errors are
 * stored rather than thrown and surface only through checkReadError.
 */
#include "tools/cli/input_bytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/cli/command_error.h"

namespace saddlebag::cli {

namespace {
constexpr size_t kChunkSize = 1 << 20;
}

InputBytes::InputBytes(const std::string& path) : path_(path), chunk_(kChunkSize) {
    if (path == "-") {
        file_ = stdin;
    } else {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) throw CommandError(path + ": is a folder");
        file_ = std::fopen(path.c_str(), "rb");
        if (file_ == nullptr) throw CommandError(path + ": cannot open: " + std::strerror(errno));
        // Only a regular file has a size worth reporting; pipes and devices leave knownSize_ at 0.
        if (std::filesystem::is_regular_file(path, error)) {
            knownSize_ = std::filesystem::file_size(path, error);
        }
    }
    source_.setRefill(&InputBytes::refill, this);
}

InputBytes::~InputBytes() {
    if (file_ != nullptr && file_ != stdin) std::fclose(file_);
}

void InputBytes::checkReadError() const {
    if (readErrno_ != 0) throw CommandError(path_ + ": read failed: " + std::strerror(readErrno_));
}

bool InputBytes::refill(void* context, ByteSource& source) {
    auto* self = static_cast<InputBytes*>(context);
    // The bytes consumed from the old window are added before the window is replaced, which is
    // what consumed() relies on.
    self->streamedBefore_ += source.position();
    size_t n = std::fread(self->chunk_.data(), 1, self->chunk_.size(), self->file_);
    // It falls back to EIO when errno is zero, so that checkReadError still throws.
    if (n == 0 && std::ferror(self->file_)) self->readErrno_ = errno != 0 ? errno : EIO;
    source.setWindow(self->chunk_.data(), static_cast<uint32_t>(n));
    // Returning false on zero bytes tells the source the input ended, whether at end of file or by
    // error.
    return n != 0;
}

}  // namespace saddlebag::cli
