#pragma once
// One block's symbols: the origin pointer, then move-to-front positions, zero
// runs in a two-digit run code and the end-of-block symbol, decoded into the
// block's bytes in transformed order.
#include <cstdint>
#include <cstring>

#include "codec/frequency_model.h"
#include "codec/range_decoder.h"

namespace saddlebag {

// Block symbol values besides the move-to-front positions 1 ... 255.
inline constexpr uint32_t kRunDigitTwo = 257;  // run digit of weight 2
inline constexpr uint32_t kRunDigitOne = 258;  // run digit of weight 1
inline constexpr uint32_t kEndOfBlock = 259;

// The eight models that start afresh with every block.
struct BlockModels {
    static constexpr uint32_t kBucketCount = 7;
    FrequencyModel basis;
    FrequencyModel buckets[kBucketCount];

    void init();
};

// The stored origin value: four bytes through the "bogus" model, the first the
// most significant, taken as signed.
int32_t readOrigin(RangeDecoder& decoder, FrequencyModel& bogus);

struct BlockOrigin {
    int32_t origin;  // -1 only for a stored 0, which fits no non-empty block
    bool last;
};
// A negative stored value marks the last block; either way the value's
// magnitude is origin + 1.
inline BlockOrigin originFromStored(int32_t stored) {
    if (stored < 0) return {~stored, true};
    return {stored - 1, false};
}

// One block symbol: a position 1 ... 255, kRunDigitTwo, kRunDigitOne or
// kEndOfBlock. Decodes a "basis" symbol and, for the buckets, a second symbol,
// updating each model it used. Always inlined, like decodeSymbol(), so that
// the decoder's registers stay in registers across the block's loop.
__attribute__((always_inline)) inline uint32_t nextBlockSymbol(RangeDecoder& decoder,
                                                               BlockModels& models) {
    const uint32_t s = decoder.decodeSymbol(models.basis);
    models.basis.update(s);
    if (s <= 2) return kRunDigitTwo - 1 + s;
    if (s == 3) return 1;
    if (s == 11) return kEndOfBlock;
    // "basis" 4 ... 10 name the buckets whose bases are 1, 3, 7, ..., 127.
    FrequencyModel& bucket = models.buckets[s - 4];
    const uint32_t t = decoder.decodeSymbol(bucket);
    bucket.update(t);
    return t + (1u << (s - 3)) - 1;
}

// Turns block symbols, taken from `next` until kEndOfBlock, into bytes at
// block[0 ...]: a position brings that entry of the move-to-front list to the
// front and writes it; a run of digits writes its length in copies of the
// front entry. `next` must only yield the values above.
// *lastIndex receives the index of the last byte written (-1 for none). False
// when the block would pass `capacity` bytes; a run length is refused as soon
// as it passes the room left, which also keeps it far from signed overflow.
template <class NextSymbol>
bool collectBlockSymbols(NextSymbol&& next, uint8_t* block, uint32_t capacity, int32_t* lastIndex) {
    uint8_t list[256];
    for (uint32_t i = 0; i < 256; ++i) list[i] = static_cast<uint8_t>(i);
    uint32_t size = 0;
    uint32_t run = 0;  // the length of the run whose digits came so far
    bool fits = true;
    // `next` is called in one place only: inlined, it is the decoder's whole
    // symbol step, and one copy of it is enough.
    for (;;) {
        const uint32_t sym = next();
        if (sym == kRunDigitTwo || sym == kRunDigitOne) {
            // Bijective base 2, most significant digit first: 257 is 2, 258 is 1.
            run = run * 2 + (kEndOfBlock - sym);
            if (run > capacity - size) {
                fits = false;
                break;
            }
            continue;
        }
        if (run != 0) {
            std::memset(block + size, list[0], run);
            size += run;
            run = 0;
        }
        if (sym == kEndOfBlock) break;
        if (size == capacity) {
            fits = false;
            break;
        }
        const uint8_t byte = list[sym];
        if (sym < 16) {
            for (uint32_t k = sym; k != 0; --k) list[k] = list[k - 1];
        } else {
            std::memmove(list + 1, list, sym);
        }
        list[0] = byte;
        block[size++] = byte;
    }
    *lastIndex = static_cast<int32_t>(size) - 1;
    return fits;
}

struct DecodedBlock {
    int32_t lastIndex;  // -1 for an empty block
    int32_t origin;
    bool last;
};

// Decodes one block into block[0 ... capacity): origin, fresh block models,
// symbols up to the end of block. False for a block that would pass
// `capacity` bytes or whose origin lies outside it (an empty block accepts any
// origin). `capacity` is at most 2^31 - 1.
bool decodeBlockSymbols(RangeDecoder& decoder, FrequencyModel& bogus, BlockModels& models,
                        uint8_t* block, uint32_t capacity, DecodedBlock* result);

}  // namespace saddlebag
