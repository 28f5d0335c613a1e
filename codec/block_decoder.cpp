/*
 * Turns a stream back into bytes. The header is checked through the bit reader; then each block
 * passes through symbol decoding, the inverse transform, undoSpotBlock and run expansion, until
 * the block marked last. The buffers sized by the block-size factor serve every block and any
 * later stream. decodeToMemory and decodeToFile differ only in the output object they hand to the
 * one template.
 */
#include "codec/block_decoder.h"

#include <new>

#include "codec/block_reconstruction.h"

namespace saddlebag {

bool isStreamHeader(const uint8_t header[4]) {
    if (header[0] == 'B' && header[1] == 'Z' && header[2] == '0')
        return header[3] >= '1' && header[3] <= '9';
    if (header[0] == 'R' && header[1] == 'e' && header[2] == 's')
        return header[3] >= 'B' && header[3] <= 'J';
    return false;
}

BlockDecoder::BlockDecoder(DecodeOwner* owner) : owner_(owner) {
    setBlockSizeFactor(kMaxBlockSizeFactor);
}

BlockDecoder::~BlockDecoder() {
    releaseBuffers();
}

void BlockDecoder::releaseBuffers() {
    delete[] rankTable_;
    delete[] reconstructedBlock_;
    delete[] transformedBlock_;
    rankTable_ = nullptr;
    reconstructedBlock_ = nullptr;
    transformedBlock_ = nullptr;
}

bool BlockDecoder::setBlockSizeFactor(int factor) {
    if (factor < 0 || factor > kMaxBlockSizeFactor) return false;
    if (factor == blockSizeFactor_) return true;
    releaseBuffers();
    // The factor is zeroed before allocating, so if any allocation fails, hasBuffers() is false
    // rather than naming buffers that are gone.
    blockSizeFactor_ = 0;
    if (factor == 0) return true;
    // Factor 9 gives 900,000 cells: 3,600,000 bytes of rank table and two byte blocks of 900,000.
    // nothrow turns a shortage into a false result instead of an exception.
    const uint32_t cells = static_cast<uint32_t>(factor) * kBytesPerFactor;
    rankTable_ = new (std::nothrow) uint32_t[cells];
    reconstructedBlock_ = new (std::nothrow) uint8_t[cells];
    transformedBlock_ = new (std::nothrow) uint8_t[cells];
    if (rankTable_ == nullptr || reconstructedBlock_ == nullptr || transformedBlock_ == nullptr) {
        releaseBuffers();
        return false;
    }
    blockSizeFactor_ = factor;
    return true;
}

template <class Output>
bool BlockDecoder::decodeStream(ByteSource& source, Output& out) {
    if (!hasBuffers()) return false;
    decoder_.input.attach(source);
    uint8_t header[4];
    // The four header bytes are taken through the bit reader, so block decoding continues from
    // exactly where they end.
    for (uint8_t& byte : header) byte = static_cast<uint8_t>(decoder_.input.readByte());
    if (!isStreamHeader(header)) return false;
    bogus_.init(kBogusModel);
    decoder_.startDecoder();

    // Every block must fit the buffers of the current factor, e.g. 900,000 bytes for factor 9.
    const uint32_t capacity = static_cast<uint32_t>(blockSizeFactor_) * kBytesPerFactor;
    for (;;) {
        // Past the end of the input every bit is 1 and blocks could go on for
        // ever; a block begun there must be the last. A well-formed stream
        // never needs that for any other block: the decoder reads only 26
        // bits ahead, and the last block alone holds 32 bits of origin.
        const bool beganExhausted = source.exhausted();
        // Told before each block, the first included.
        if (owner_ != nullptr) owner_->reportProgress();
        if (!decodeBlockSymbols(decoder_, bogus_, blockModels_, transformedBlock_, capacity,
                                &block_))
            return false;
        if (beganExhausted && !block_.last) return false;
        if (!inverseTransform(transformedBlock_, block_.lastIndex, block_.origin, rankTable_,
                              reconstructedBlock_))
            return false;
        undoSpotBlock(reconstructedBlock_, block_.lastIndex);
        if (!expandRuns(reconstructedBlock_, block_.lastIndex, block_.last, out)) return false;
        if (block_.last) return true;
    }
}

bool BlockDecoder::decodeToMemory(ByteSource& source, uint8_t* output, uint32_t capacity,
                                  uint32_t* produced) {
    MemoryOutput out = {output, output + capacity};
    const bool ok = decodeStream(source, out);
    // Set on failure too: the count of bytes written before decoding stopped.
    if (produced != nullptr) *produced = static_cast<uint32_t>(out.position - output);
    return ok;
}

bool BlockDecoder::decodeToFile(ByteSource& source, FileSink& sink, uint64_t* produced,
                                uint64_t limit) {
    SinkOutput out = {&sink, 0, limit};
    const bool ok = decodeStream(source, out);
    // Likewise set when decoding fails partway.
    if (produced != nullptr) *produced = out.produced;
    return ok;
}

}  // namespace saddlebag
