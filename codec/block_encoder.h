#pragma once
// Encoder of the block-sorting stream that BlockDecoder reads: a "BZ09"
// header, then arithmetic-coded blocks. Host tools only; never linked into
// the installer.
//
// The input is cut into blocks of at most 900000 bytes after the first-stage
// run-length code, so memory stays bounded whatever the input size: one
// encoder holds about 8 MB. Compressed bytes leave through the output as each
// block is coded (the last few may wait for the next block, since a carry can
// still change them). The same input always gives the same bytes, however it
// is split into write() calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace saddlebag {

class StreamEncoder {
public:
    // Receives the compressed bytes in order; false stops the encoder, and
    // write()/finish() then answer false.
    using OutputFn = std::function<bool(const uint8_t* data, size_t size)>;

    static constexpr uint32_t kMaxBlockSize = 900000;

    explicit StreamEncoder(OutputFn output);
    ~StreamEncoder();
    StreamEncoder(const StreamEncoder&) = delete;
    StreamEncoder& operator=(const StreamEncoder&) = delete;

    // Feeds more input. Full blocks are coded and handed to the output as they
    // complete. False once the output has refused bytes or after finish().
    bool write(const uint8_t* data, size_t size);
    // Codes the last block, ends the stream and hands out every remaining
    // byte. Must be called exactly once; false if the output refused bytes.
    bool finish();

    uint64_t bytesIn() const { return bytesIn_; }
    // Bytes handed to the output so far (all of them once finish() returned).
    uint64_t bytesOut() const { return bytesOut_; }

private:
    class Impl;

    std::unique_ptr<Impl> impl_;
    uint64_t bytesIn_ = 0;
    uint64_t bytesOut_ = 0;
};

// Compresses a whole buffer into one stream.
std::vector<uint8_t> compressBuffer(const uint8_t* data, size_t size);

}  // namespace saddlebag
