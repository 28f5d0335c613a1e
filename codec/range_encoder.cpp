#include "codec/range_encoder.h"

#include <cstdlib>

namespace saddlebag {

void RangeEncoder::propagateCarry() {
    // Adds one to the bytes already written. It stops at the last byte below
    // 0xFF: the interval never reaches past the value its bytes allowed when
    // they were written, so the carry cannot run off the front (see
    // settledSize()).
    low_ -= carryBit_;
    std::vector<uint8_t>& out = *out_;
    size_t i = out.size();
    while (i != 0 && out[i - 1] == 0xFF) out[--i] = 0;
    if (i == 0) std::abort();
    ++out[i - 1];
}

void RangeEncoder::emitBytes() {
    while (extraBits_ >= 8) {
        extraBits_ -= 8;
        const unsigned below = kWindowBits + extraBits_;
        out_->push_back(static_cast<uint8_t>(low_ >> below));
        low_ &= (uint64_t{1} << below) - 1;
    }
    carryBit_ = uint64_t{1} << (kWindowBits + extraBits_);
}

size_t RangeEncoder::settledSize() const {
    // A carry turns trailing 0xFF bytes into 0 and ends in the byte before
    // them. Once that byte is below 0xFF the interval lies under the value at
    // which it would overflow (range is less than one unit of any written
    // byte), so every byte in front of it is final.
    if (finished_) return out_->size();
    size_t i = out_->size();
    while (i != 0 && (*out_)[i - 1] == 0xFF) --i;
    return i == 0 ? 0 : i - 1;
}

void RangeEncoder::finish() {
    // The decoder reads exactly the bits that left the window plus the 26 of
    // its window. All of them are written, with low as the value, so that it
    // never runs past the end of the stream (which it may treat as damage
    // before a block that is not the last). Dropping trailing 1 bits would
    // save at most four bytes a stream. The last byte is padded with 1s.
    unsigned width = kWindowBits + extraBits_;
    uint64_t value = low_;
    while (width >= 8) {
        width -= 8;
        out_->push_back(static_cast<uint8_t>(value >> width));
        value &= (uint64_t{1} << width) - 1;
    }
    if (width != 0) {
        const unsigned pad = 8 - width;
        out_->push_back(static_cast<uint8_t>((value << pad) | ((1u << pad) - 1)));
    }
    finished_ = true;
}

}  // namespace saddlebag
