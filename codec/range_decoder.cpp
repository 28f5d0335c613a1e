#include "codec/range_decoder.h"

namespace saddlebag {

ReciprocalTable reciprocalTable;

namespace {

// ceil(2^shift / total), below 2^27 for the totals of the table, by long
// division one bit at a time: 32-bit steps only, so that the 32-bit installer
// needs no 64-bit division routine from the compiler's library.
uint32_t ceilingOfPowerOverTotal(uint32_t shift, uint32_t total) {
    uint32_t quotient = 0, remainder = 0;
    for (uint32_t bit = 0; bit <= shift; ++bit) {  // the dividend: a one, then `shift` zeros
        remainder = (remainder << 1) | (bit == 0 ? 1u : 0u);
        quotient <<= 1;
        if (remainder >= total) {
            remainder -= total;
            quotient |= 1;
        }
    }
    return remainder != 0 ? quotient + 1 : quotient;
}

// Filled when the program starts rather than stored: 8 KiB less in the
// installer for a few microseconds of start-up.
struct ReciprocalFiller {
    ReciprocalFiller() {
        for (uint32_t total = 1; total < kReciprocalCount; ++total) {
            uint32_t log = 0;  // ceil(log2 total)
            while ((1u << log) < total) ++log;
            const uint32_t shift = 26 + log;
            reciprocalTable.entries[total] = {ceilingOfPowerOverTotal(shift, total), shift};
        }
    }
} reciprocalFiller;

}  // namespace

void RangeDecoder::startDecoder() {
    range = kInitialRange;
    code = input.readBits(24);
    code = (code << (kStartBits - 24)) | input.readBits(kStartBits - 24);
}

}  // namespace saddlebag
