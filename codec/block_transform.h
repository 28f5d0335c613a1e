#pragma once
// The encoder's per-block steps before entropy coding: the spot-block change,
// the sort of the block's cyclic rotations, and the digits of the zero-run code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/block_symbols.h"

namespace saddlebag {

// Adds 1 (mod 256) to the bytes that the decoder's spot-block step decrements:
// positions 8000, then +7915 + 17 * d with d running 4, 5, 9, 2, 6, 7, 3, 1, ...,
// all strictly below the block's last index.
void applySpotBlock(uint8_t* block, uint32_t size);

// Sorts the cyclic rotations of a block and keeps their last bytes.
class RotationSorter {
public:
    RotationSorter();
    ~RotationSorter();
    RotationSorter(const RotationSorter&) = delete;
    RotationSorter& operator=(const RotationSorter&) = delete;

    // Writes the last byte of each rotation of block[0, size), in sorted order,
    // to lastColumn[0, size) and returns the row of the unrotated block. Equal
    // rotations may stand in any order: their last bytes are equal too.
    // `block` and `lastColumn` must not overlap; size is at most 900000.
    uint32_t sort(const uint8_t* block, uint32_t size, uint8_t* lastColumn);

private:
    std::vector<int32_t> suffixes_;
    std::vector<uint8_t> twice_;  // the block twice over
};

// A start of the least rotation of a block of `size` bytes, given the block
// twice over in twice[0, 2 * size); 0 for an empty block.
uint32_t leastRotation(const uint8_t* twice, uint32_t size);

// Zero-run code digits: a run of `length` (>= 1) written in bijective base 2,
// most significant digit first, digit 2 as kRunDigitTwo and digit 1 as
// kRunDigitOne. Returns the digit count (at most 32) stored in `symbols`.
unsigned runDigits(uint32_t length, uint32_t symbols[32]);

}  // namespace saddlebag
