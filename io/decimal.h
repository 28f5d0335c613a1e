#pragma once
// Decimal text of a signed 32-bit number, without the C library's formatted
// output (which would weigh more than the rest of the installer).
#include <cstdint>

namespace saddlebag {

// Writes the digits (and a leading '-') into `out`, which must hold 11 bytes,
// and returns their count. No terminating zero is written.
inline int formatDecimal(int32_t n, char* out) {
    char digits[11];
    int count = 0;
    // The magnitude as unsigned, so that INT32_MIN needs no special case.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (n < 0) out[length++] = '-';
    while (count > 0) out[length++] = digits[--count];
    return length;
}

}  // namespace saddlebag
