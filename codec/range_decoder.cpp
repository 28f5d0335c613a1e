#include "codec/range_decoder.h"

namespace saddlebag {

ReciprocalTable reciprocalTable;

namespace {

// Filled when the program starts rather than stored: 8 KiB less in the
// installer for a few microseconds of start-up.
struct ReciprocalFiller {
    ReciprocalFiller() {
        for (uint32_t total = 1; total < kReciprocalCount; ++total) {
            uint32_t log = 0;  // ceil(log2 total)
            while ((1u << log) < total) ++log;
            const uint32_t shift = 26 + log;
            const uint64_t multiplier = ((uint64_t{1} << shift) + total - 1) / total;
            reciprocalTable.entries[total] = {static_cast<uint32_t>(multiplier), shift};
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
