#pragma once
// A command's input, file or standard input ("-"), read in chunks through a
// ByteSource refill hook: any size works and memory stays bounded.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/byte_source.h"

namespace saddlebag::cli {

class InputBytes {
public:
    // Throws CommandError when the file cannot be opened.
    explicit InputBytes(const std::string& path);
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    ByteSource& source() { return source_; }
    const std::string& displayName() const { return path_; }
    // Total size when known (a regular file), else 0.
    uint64_t knownSize() const { return knownSize_; }
    // Bytes consumed from the source so far.
    uint64_t consumed() const { return streamedBefore_ + source_.position(); }
    // Throws CommandError when reading failed (rather than ended).
    void checkReadError() const;

private:
    static bool refill(void* context, ByteSource& source);

    std::string path_;
    std::FILE* file_ = nullptr;
    ByteSource source_;
    std::vector<uint8_t> chunk_;
    uint64_t knownSize_ = 0;
    uint64_t streamedBefore_ = 0;
    int readErrno_ = 0;
};

}  // namespace saddlebag::cli
