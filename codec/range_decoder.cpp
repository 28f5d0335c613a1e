#include "codec/range_decoder.h"

namespace saddlebag {
namespace {

constexpr ReciprocalTable buildReciprocals() {
    ReciprocalTable table{};
    for (uint32_t total = 1; total < kReciprocalCount; ++total) {
        uint32_t log = 0;  // ceil(log2 total)
        while ((1u << log) < total) ++log;
        const uint32_t shift = 26 + log;
        const uint64_t multiplier = ((uint64_t{1} << shift) + total - 1) / total;
        table.entries[total] = {static_cast<uint32_t>(multiplier), shift};
    }
    return table;
}

}  // namespace

constexpr ReciprocalTable kReciprocals = buildReciprocals();

void RangeDecoder::startDecoder() {
    range = kInitialRange;
    code = input.readBits(24);
    code = (code << (kStartBits - 24)) | input.readBits(kStartBits - 24);
}

}  // namespace saddlebag
