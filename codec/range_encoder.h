#pragma once
// Arithmetic encoder whose bits the decoder's RangeDecoder reads back: the same
// 26-bit window, the same interval split and the same bit-by-bit
// renormalisation, with carries carried into bits already produced.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/frequency_model.h"
#include "codec/range_decoder.h"

namespace saddlebag {

class RangeEncoder {
public:
    static constexpr uint32_t kStartRange = 0x2000000;
    static constexpr uint32_t kMinRange = 0x1000000;  // a range at or below it is doubled

    // Appends the coded bytes to `out`. A carry may still change the bytes
    // from settledSize() on; the caller may take away the bytes before that.
    explicit RangeEncoder(std::vector<uint8_t>* out) : out_(out) {}

    // Narrows the interval to [cumBelow, cumBelow + frequency) of `total`.
    // `lastSymbol` marks the table's last symbol, which also takes the
    // remainder of range / total.
    void encode(uint32_t cumBelow, uint32_t frequency, uint32_t total, bool lastSymbol) {
        const uint32_t r = divideByTotal(range_, total);  // the decoder's exact quotient
        const uint32_t base = r * cumBelow;
        low_ += base;
        range_ = lastSymbol ? range_ - base : r * frequency;
        if (low_ >= carryBit_) propagateCarry();
        if (range_ <= kMinRange) {
            // The decoder doubles one bit at a time until range > 2^24; the
            // same number of bits leaves the window here in one step.
            const unsigned shift = 24 - (31 - static_cast<unsigned>(__builtin_clz(range_ - 1)));
            range_ <<= shift;
            low_ <<= shift;
            carryBit_ <<= shift;
            extraBits_ += shift;
            if (extraBits_ >= 8) emitBytes();
        }
    }

    // Codes `symbol` with `model` and adapts the model, as the decoder does.
    void encode(FrequencyModel& model, uint32_t symbol) {
        encode(cumulativeBelow(model, symbol), model.frequencies[symbol], model.total,
               symbol == model.symbolCount);
        model.update(symbol);
    }

    // One byte through the uniform "bogus" table (never changes).
    void encodeUniformByte(uint8_t byte) { encode(byte, 1, 256, byte == 255); }

    // Ends the stream with every bit the decoder will read, so that it never
    // reads past the end. Nothing may be encoded afterwards, and every byte is
    // then settled.
    void finish();

    // Bytes of `out` at its front that no later carry can change: all but the
    // last byte below 0xFF and the 0xFF bytes after it. Call between symbols.
    size_t settledSize() const;

    // Sum of the frequencies of the symbols below `symbol`.
    static uint32_t cumulativeBelow(const FrequencyModel& model, uint32_t symbol) {
        const uint32_t group = FrequencyModel::groupOf(symbol);
        uint32_t sum = 0;
        for (uint32_t g = 0; g < group; ++g) sum += model.groupTotals[g];
        for (uint32_t s = (group << FrequencyModel::kGroupShift) + 1; s < symbol; ++s) {
            sum += model.frequencies[s];
        }
        return sum;
    }

private:
    static constexpr unsigned kWindowBits = 26;


    void propagateCarry();
    void emitBytes();

    std::vector<uint8_t>* out_;
    // The decoder's 26-bit window at the bottom, above it `extraBits_` bits
    // (fewer than 8 between symbols) already shifted out of the window but not
    // yet a whole byte of `out`, and above those a carry not yet added to
    // `out`.
    uint64_t low_ = 0;
    uint64_t carryBit_ = uint64_t{1} << kWindowBits;
    unsigned extraBits_ = 0;
    uint32_t range_ = kStartRange;
    bool finished_ = false;
};

}  // namespace saddlebag
