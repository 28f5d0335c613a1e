#pragma once
// The arithmetic decoder: two 32-bit registers fed one bit at a time from a
// BitReader, decoding symbols against a FrequencyModel.
#include <cstdint>

#include "codec/bit_reader.h"
#include "codec/frequency_model.h"

namespace saddlebag {

// range / total without a hardware division: floor(n * multiplier >> shift)
// with multiplier = ceil(2^shift / total) and shift = 26 + ceil(log2 total),
// which is exact for every n below kExactNumeratorBound. Totals of the decoder
// never exceed 1000; larger ones fall back to the division.
struct Reciprocal {
    uint32_t multiplier;
    uint32_t shift;
};
inline constexpr uint32_t kReciprocalCount = 1024;
inline constexpr uint32_t kExactNumeratorBound = 1u << 26;
struct ReciprocalTable {
    Reciprocal entries[kReciprocalCount];  // entry 0 unused
};
// Filled before main() runs and only read after.
extern ReciprocalTable reciprocalTable;

inline uint32_t divideByTotal(uint32_t numerator, uint32_t total) {
    if (total < kReciprocalCount) {
        const Reciprocal q = reciprocalTable.entries[total];
        return static_cast<uint32_t>((static_cast<uint64_t>(numerator) * q.multiplier) >> q.shift);
    }
    return numerator / total;
}

class RangeDecoder {
public:
    static constexpr uint32_t kInitialRange = 0x2000000;
    // After every symbol, range lies in (kRangeFloor, kInitialRange].
    static constexpr uint32_t kRangeFloor = 0x1000000;
    static constexpr unsigned kStartBits = 26;

    // Registers; wrapping unsigned arithmetic throughout.
    uint32_t range = 0;
    uint32_t code = 0;
    BitReader input;

    // range = 2^25, code = the next 26 bits.
    void startDecoder();

    // One symbol (1 ... symbolCount) of `model`, which is left unchanged; the
    // caller updates it. Expects range within (kRangeFloor, kInitialRange]
    // and a model total of at most 2^14 (the decoder's stay within 1000), so
    // that no renormalisation needs more than 24 bits. Always inlined: at -O2
    // the compiler keeps it out of line for its several callers, and the
    // registers then go through memory for every symbol.
    __attribute__((always_inline)) uint32_t decodeSymbol(const FrequencyModel& model) {
        const uint32_t r = divideByTotal(range, model.total);
        const uint32_t n = model.symbolCount;
        // The symbol is the first s with t < cum(s) for t = code / r clamped
        // to total - 1. Since floor(code / r) < C exactly when code < r * C,
        // that is the first s with code < r * cum(s), or the last symbol when
        // there is none, and needs no division; r * cum(s) <= range, so no
        // product overflows.
        uint32_t cum = 0;
        const uint32_t lastGroup = FrequencyModel::groupOf(n);
        uint32_t group = 0;
        while (group < lastGroup && code >= r * (cum + model.groupTotals[group])) {
            cum += model.groupTotals[group];
            ++group;
        }
        uint32_t s = (group << FrequencyModel::kGroupShift) + 1;
        // Within a group that is not the last the answer is known to lie at or
        // before the group's end; in the last group, at or before symbol n.
        const uint32_t end = group < lastGroup ? s + FrequencyModel::kGroupSize - 1 : n;
        const uint32_t* f = model.frequencies;
        while (s < end && code >= r * (cum + f[s])) {
            cum += f[s];
            ++s;
        }
        code -= r * cum;
        // The last symbol also takes the remainder of the division.
        range = s < n ? r * f[s] : range - r * cum;
        normalize();
        return s;
    }

    // One byte through the uniform "bogus" model: its symbol minus 1.
    uint32_t decodeModelByte(FrequencyModel& bogus) {
        const uint32_t s = decodeSymbol(bogus);
        bogus.update(s);
        return s - 1;
    }

private:
    // Doubles range until it passes kRangeFloor, shifting one input bit into
    // code per doubling. All doublings are done at once: range in
    // (2^(24-k), 2^(25-k)] needs exactly k of them, k = clz(range - 1) - 7.
    void normalize() {
        if (range > kRangeFloor) return;
        const unsigned k = static_cast<unsigned>(__builtin_clz(range - 1)) - 7;
        range <<= k;
        code = (code << k) | input.readBits(k);
    }
};

}  // namespace saddlebag
