#pragma once
// Bits of a ByteSource, most significant bit of each byte first.
#include <cstdint>

#include "io/byte_source.h"

namespace saddlebag {

class BitReader {
public:
    static constexpr unsigned kMaxBitsPerRead = 24;

    BitReader() = default;
    explicit BitReader(ByteSource& source) : source_(&source) {}

    // Starts reading `source` at its current position with no bits pending.
    void attach(ByteSource& source) {
        source_ = &source;
        pending_ = 0;
        bitsLeft_ = 0;
    }

    // The next `count` bits (1 to kMaxBitsPerRead) as a number, the first bit
    // the most significant. A byte is taken from the source only when its first
    // bit is needed, so the source's position and `exhausted` flag move exactly
    // as they would bit by bit; past the end the source supplies 0xFF.
    uint32_t readBits(unsigned count) {
        while (bitsLeft_ < count) {
            // bitsLeft_ < 24 here, so the low bitsLeft_ + 8 bits survive the shift.
            pending_ = (pending_ << 8) | source_->nextByte();
            bitsLeft_ += 8;
        }
        bitsLeft_ -= count;
        return (pending_ >> bitsLeft_) & (0xFFFFFFFFu >> (32 - count));
    }

    uint32_t readBit() { return readBits(1); }
    uint32_t readByte() { return readBits(8); }

    // Bits of the byte last taken that have not been delivered yet (0 to 7).
    unsigned bitsLeft() const { return bitsLeft_; }

private:
    ByteSource* source_ = nullptr;
    // The low bitsLeft_ bits are the undelivered ones; higher bits are stale.
    uint32_t pending_ = 0;
    unsigned bitsLeft_ = 0;
};

}  // namespace saddlebag
