#pragma once
// Decoder of the block-sorting stream: a 4-byte header ("BZ0" + '1'..'9' or
// "Res" + 'B'..'J'), then arithmetic-coded blocks of move-to-front symbols over
// a block-sorted, run-length coded block.
#include <cstdint>

#include "codec/frequency_model.h"
#include "codec/range_decoder.h"
#include "payload/byte_source.h"
#include "payload/file_sink.h"

namespace saddlebag {

// The object on whose behalf a stream is decoded; told before every block.
class DecodeOwner {
public:
    virtual void reportProgress() = 0;

protected:
    ~DecodeOwner() = default;
};

class BlockDecoder {
public:
    static constexpr uint32_t kMaxBlockSize = 900000;

    // Obtains the buffers for factor 9; check hasBuffers().
    explicit BlockDecoder(DecodeOwner* owner);
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    // Releases the buffers and, unless `factor` is 0, obtains buffers for
    // blocks of factor x 100000 bytes. False when they cannot be obtained.
    bool setBlockSizeFactor(int factor);
    bool hasBuffers() const { return blockSizeFactor_ != 0; }

    // Decodes one whole stream from the source's current position into
    // [output, output + capacity). `produced` receives the number of bytes
    // written. False for an unknown header, a corrupt stream, output that would
    // pass `capacity`, or a stream that never reaches its last block.
    bool decodeToMemory(ByteSource& source, uint8_t* output, uint32_t capacity,
                        uint32_t* produced);
    // The same, appending every byte to `sink`; `produced` may be null.
    bool decodeToFile(ByteSource& source, FileSink& sink, uint64_t* produced = nullptr);

private:
    // ... filled in by the implementation
    DecodeOwner* owner_;
    int blockSizeFactor_ = 0;
};

}  // namespace saddlebag
