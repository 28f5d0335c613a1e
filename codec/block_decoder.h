#pragma once
// Decoder of the block-sorting stream: a 4-byte header ("BZ0" + '1'..'9' or
// "Res" + 'B'..'J'), then arithmetic-coded blocks of move-to-front symbols over
// a block-sorted, run-length coded block.
#include <cstdint>

#include "codec/block_symbols.h"
#include "codec/frequency_model.h"
#include "codec/range_decoder.h"
#include "io/byte_source.h"
#include "io/file_sink.h"

namespace saddlebag {

// The object on whose behalf a stream is decoded; told before every block.
class DecodeOwner {
public:
    virtual void reportProgress() = 0;

protected:
    ~DecodeOwner() = default;
};

// True for the two accepted stream headers: 'B' 'Z' '0' then '1' ... '9', or
// 'R' 'e' 's' then 'B' ... 'J'. The fourth byte changes nothing in decoding.
bool isStreamHeader(const uint8_t header[4]);

class BlockDecoder {
public:
    static constexpr uint32_t kMaxBlockSize = 900000;
    static constexpr int kMaxBlockSizeFactor = 9;
    static constexpr uint32_t kBytesPerFactor = 100000;

    // Obtains the buffers for factor 9; check hasBuffers().
    explicit BlockDecoder(DecodeOwner* owner);
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    // Releases the buffers and, unless `factor` is 0, obtains buffers for
    // blocks of factor x 100000 bytes. False when they cannot be obtained.
    // The same factor as now changes nothing; a factor outside 0 ... 9 is
    // refused and changes nothing.
    bool setBlockSizeFactor(int factor);
    bool hasBuffers() const { return blockSizeFactor_ != 0; }

    // Decodes one whole stream from the source's current position into
    // [output, output + capacity). `produced` receives the number of bytes
    // written. False for an unknown header, a corrupt stream, output that would
    // pass `capacity`, or a stream that never reaches its last block.
    bool decodeToMemory(ByteSource& source, uint8_t* output, uint32_t capacity, uint32_t* produced);
    // The same, appending every byte to `sink`; `produced` may be null. False
    // too, with nothing written past it, for output that would pass `limit`:
    // a stream of a few kilobytes can expand to gigabytes.
    bool decodeToFile(ByteSource& source, FileSink& sink, uint64_t* produced = nullptr,
                      uint64_t limit = UINT64_MAX);

private:
    template <class Output>
    bool decodeStream(ByteSource& source, Output& out);
    void releaseBuffers();

    RangeDecoder decoder_;
    FrequencyModel bogus_;
    BlockModels blockModels_;
    uint32_t* rankTable_ = nullptr;
    uint8_t* reconstructedBlock_ = nullptr;
    uint8_t* transformedBlock_ = nullptr;
    DecodedBlock block_ = {-1, 0, false};
    DecodeOwner* owner_;
    int blockSizeFactor_ = 0;
};

}  // namespace saddlebag
