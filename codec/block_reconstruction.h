#pragma once
// The steps that turn a block in transformed order back into output bytes:
// the inverse block-sorting transform, the undoing of the spot-block
// perturbation, and the expansion of the first-stage run-length code.
#include <cstdint>
#include <cstring>

#include "io/file_sink.h"

namespace saddlebag {

inline constexpr uint32_t kMaxTransformSize = (1u << 20) - 1;

// Rebuilds the block whose sorted rotations end in transformed[0 ... lastIndex]
// and whose own rotation stands at row `origin` into
// reconstructed[0 ... lastIndex]: from row `origin`, the byte of each row is
// the block's next byte from the end, and the next row is the one of the
// same byte's occurrence among the first bytes of the sorted rotations.
// `links` (lastIndex + 1 cells) is scratch. False, writing nothing, when
// `origin` lies outside a non-empty block or the block is larger than
// kMaxTransformSize.
bool inverseTransform(const uint8_t* transformed, int32_t lastIndex, int32_t origin,
                      uint32_t* links, uint8_t* reconstructed);

// Decrements (modulo 256) the bytes at 8000, 15983, 23983, ... that lie
// strictly before lastIndex.
void undoSpotBlock(uint8_t* block, int32_t lastIndex);

// Output of expandRuns into caller memory that must not be passed.
struct MemoryOutput {
    uint8_t* position;
    uint8_t* end;

    bool write(const uint8_t* bytes, uint32_t count) {
        if (count > static_cast<size_t>(end - position)) return false;
        if (count != 0) std::memcpy(position, bytes, count);
        position += count;
        return true;
    }
    bool repeat(uint8_t byte, uint32_t count) {
        if (count > static_cast<size_t>(end - position)) return false;
        if (count != 0) std::memset(position, byte, count);
        position += count;
        return true;
    }
};

// Output of expandRuns through a FileSink, which writes it out a buffer's
// worth at a time, refusing bytes past `limit`.
struct SinkOutput {
    FileSink* sink;
    uint64_t produced;
    uint64_t limit = UINT64_MAX;

    bool write(const uint8_t* bytes, uint32_t count) {
        if (count > limit - produced) return false;
        sink->write(bytes, count);
        produced += count;
        return true;
    }
    bool repeat(uint8_t byte, uint32_t count) {
        if (count > limit - produced) return false;
        sink->repeat(byte, count);
        produced += count;
        return true;
    }
};

// Expands block[0 ... lastIndex] to `out`: every four equal bytes in a row are
// followed by a count byte of further copies; after it a new group starts.
// The last block's final byte is not part of the output, though a group whose
// fourth byte comes just before it takes it as its count. False when `out`
// refuses bytes, or when a block that is not the last ends with a complete
// group, whose count byte would lie past the block.
template <class Output>
bool expandRuns(const uint8_t* block, int32_t lastIndex, bool last, Output& out) {
    const uint32_t size = lastIndex < 0 ? 0 : static_cast<uint32_t>(lastIndex) + 1;
    const uint32_t end = last ? (size == 0 ? 0 : size - 1) : size;
    uint32_t i = 0;
    uint32_t previous = 256;  // equal to no byte
    uint32_t count = 0;
    while (i < end) {
        // Bytes up to and including the fourth of a group go out as one span.
        const uint32_t spanStart = i;
        while (i < end) {
            const uint32_t c = block[i++];
            if (c != previous) {
                count = 1;
                previous = c;
            } else if (++count == 4) {
                break;
            }
        }
        if (!out.write(block + spanStart, i - spanStart)) return false;
        if (count == 4) {
            if (i >= size) return false;
            if (!out.repeat(static_cast<uint8_t>(previous), block[i++])) return false;
            count = 0;
        }
    }
    return true;
}

}  // namespace saddlebag
