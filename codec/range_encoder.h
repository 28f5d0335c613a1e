#pragma once
// Arithmetic encoder whose bits the decoder's RangeDecoder reads back: the same
// 26-bit window, the same interval split and the same bit-by-bit
// renormalisation, with carries carried into bits already produced.
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Sum of the frequencies of the symbols below `symbol`: the group totals
    // below its group plus the cells below it in its group. Both run over 16
    // cells with a mask instead of a loop of varying length, which would end
    // in a mispredicted branch on almost every symbol.
    static uint32_t cumulativeBelow(const FrequencyModel& model, uint32_t symbol) {
        const uint32_t group = FrequencyModel::groupOf(symbol);
        const uint32_t first = (group << FrequencyModel::kGroupShift) + 1;
#if defined(__SSE2__)
        static_assert(FrequencyModel::kGroupCount == 16 && FrequencyModel::kGroupSize == 16,
                      "four vectors of four cells each");
        const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
        const __m128i groupLimit = _mm_set1_epi32(static_cast<int>(group));
        const __m128i cellLimit = _mm_set1_epi32(static_cast<int>(symbol - first));
        __m128i sum = _mm_setzero_si128();
        for (int i = 0; i < 16; i += 4) {
            const __m128i at = _mm_add_epi32(lanes, _mm_set1_epi32(i));
            const __m128i totals =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(model.groupTotals + i));
            const __m128i cells =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(model.frequencies + first + i));
            sum = _mm_add_epi32(sum, _mm_and_si128(totals, _mm_cmplt_epi32(at, groupLimit)));
            sum = _mm_add_epi32(sum, _mm_and_si128(cells, _mm_cmplt_epi32(at, cellLimit)));
        }
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
#else
        uint32_t sum = 0;
        for (uint32_t g = 0; g < group; ++g) sum += model.groupTotals[g];
        for (uint32_t s = first; s < symbol; ++s) sum += model.frequencies[s];
        return sum;
#endif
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
