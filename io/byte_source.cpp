/*
 * Implements ByteSource's slower paths: reads that run past the current window, the refill hook a
 * streaming host tool installs, and the share consumed. Past the end, read copies nothing and
 * nextByte yields 0xFF, each setting exhausted.
 */
#include "io/byte_source.h"

#include <cstring>

namespace saddlebag {

// True only when a hook exists, accepts, and leaves at least one byte; an empty new window counts
// as no more input.
bool ByteSource::tryRefill() {
    return refill_ != nullptr && refill_(refillContext_, *this) && position_ < limit_;
}

uint32_t ByteSource::read(void* destination, uint32_t n) {
    if (position_ >= limit_ && !tryRefill()) {
        exhausted_ = true;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    for (;;) {
        uint32_t available = limit_ - position_;
        uint32_t take = n - copied < available ? n - copied : available;
        std::memcpy(out + copied, base_ + position_, take);
        position_ += take;
        copied += take;
        // Only a streaming source goes on past its current window.
        if (copied == n || refill_ == nullptr || !tryRefill()) return copied;
    }
}

uint8_t ByteSource::nextByteSlow() {
    if (tryRefill()) return base_[position_++];
    exhausted_ = true;
    return 0xFF;
}

// An empty source reports 0, so neither formula divides by zero.
unsigned ByteSource::percentDone() const {
    if (limit_ == 0) return 0;
    // Two formulas keep the product inside 32 bits.
    uint32_t percent = limit_ <= 100000 ? position_ * 100 / limit_ : position_ / (limit_ / 100);
    return percent > 100 ? 100 : percent;
}

}  // namespace saddlebag
