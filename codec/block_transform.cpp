#include "codec/block_transform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/suffix_sort.h"

namespace saddlebag {

namespace {
constexpr uint32_t kMaxBlock = 900000;
}  // namespace

void applySpotBlock(uint8_t* block, uint32_t size) {
    // The step after d: the decoder walks the same cycle 4, 5, 9, 2, 6, 7, 3, 1.
    static constexpr uint8_t kNext[10] = {0, 4, 6, 1, 5, 9, 7, 3, 8, 2};
    if (size == 0) return;
    const uint32_t lastIndex = size - 1;
    uint32_t d = 1;
    for (uint32_t pos = 8000; pos < lastIndex;) {
        block[pos] = static_cast<uint8_t>(block[pos] + 1);
        d = kNext[d];
        pos += 7915 + 17 * d;
    }
}

namespace {

// Length of the common prefix of a[0, limit) and b[0, limit).
uint32_t commonPrefix(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (n + 8 <= limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y)) / 8;
        n += 8;
    }
#endif
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

struct LyndonScan {
    uint32_t j;  // where the scan stopped: end, or a byte below its counterpart
    uint32_t k;  // j - k is the length of the Lyndon word that s[i, j) repeats
};

// The inner step of Duval's factorisation from i: s[i, j) is the longest
// prefix of s[i, end) that is a prefix of some power of a Lyndon word.
// `minByte` is the least byte of s[i, end); it lets a run of bytes above the
// word's first byte be passed with memchr.
LyndonScan lyndonScan(const uint8_t* s, uint32_t i, uint32_t end, uint8_t minByte) {
    uint32_t j = i + 1;
    uint32_t k = i;
    while (j < end) {
        const uint8_t a = s[k];
        const uint8_t b = s[j];
        if (a > b) break;
        if (a == b) {
            // Equal stretches advance k and j together.
            const uint32_t same = 1 + commonPrefix(s + k + 1, s + j + 1, end - j - 1);
            k += same;
            j += same;
            continue;
        }
        k = i;
        ++j;
        if (s[i] == minByte) {
            // Only a byte equal to s[i] can stop the next steps.
            const void* next = std::memchr(s + j, minByte, end - j);
            j = next != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(next) - s)
                                : end;
        }
    }
    return {j, k};
}

}  // namespace

uint32_t leastRotation(const uint8_t* twice, uint32_t size) {
    // Lyndon factorisation of the block read twice round: the factor that
    // starts inside the first copy and reaches past it begins a least rotation.
    // Linear time.
    const uint32_t n = size;
    if (n == 0) return 0;
    const uint8_t minByte = *std::min_element(twice, twice + n);
    uint32_t i = 0;
    uint32_t answer = 0;
    while (i < n) {
        answer = i;
        const LyndonScan scan = lyndonScan(twice, i, 2 * n, minByte);
        while (i <= scan.k) i += scan.j - scan.k;
    }
    return answer;
}

RotationSorter::RotationSorter() : suffixes_(kMaxBlock), twice_(2 * kMaxBlock) {}
RotationSorter::~RotationSorter() = default;

uint32_t RotationSorter::sort(const uint8_t* block, uint32_t size, uint8_t* lastColumn) {
    if (size == 0) return 0;
    if (size > kMaxBlock) std::abort();

    // Rotated to its least rotation the block is L^m with L a Lyndon word. For
    // a Lyndon word the order of the rotations is the order of the suffixes, so
    // a plain suffix sort of L (no doubling, no sentinel) gives the rotation
    // order; each rotation of L stands for m equal rotations of the block.
    const uint32_t n = size;
    std::memcpy(twice_.data(), block, n);
    std::memcpy(twice_.data() + n, block, n);
    const uint32_t start = leastRotation(twice_.data(), n);
    const uint8_t* t = twice_.data() + start;

    // Length of L: the first Lyndon factor of t, which repeats to the end.
    const LyndonScan scan = lyndonScan(t, 0, n, t[0]);
    const uint32_t period = scan.j - scan.k;
    if (scan.j != n || n % period != 0) std::abort();  // cannot happen for a least rotation
    const uint32_t copies = n / period;

    int32_t* sa = suffixes_.data();
    suffixSort(t, sa, static_cast<int32_t>(period));

    // The unrotated block is the rotation of t that starts at n - start.
    const uint32_t blockStart = (n - start) % n % period;
    uint32_t origin = 0;
    if (copies == 1) {
        for (uint32_t row = 0; row < n; ++row) {
            const uint32_t s = static_cast<uint32_t>(sa[row]);
            if (s == 0) {
                lastColumn[row] = t[n - 1];
            } else {
                lastColumn[row] = t[s - 1];
            }
            if (s == blockStart) origin = row;
        }
    } else {
        for (uint32_t row = 0; row < period; ++row) {
            const uint32_t s = static_cast<uint32_t>(sa[row]);
            std::memset(lastColumn + static_cast<size_t>(row) * copies,
                        t[s == 0 ? period - 1 : s - 1], copies);
            if (s == blockStart) origin = row * copies;
        }
    }
    return origin;
}

unsigned runDigits(uint32_t length, uint32_t symbols[32]) {
    uint32_t reversed[32];
    unsigned count = 0;
    while (length != 0) {
        if (length & 1) {
            reversed[count++] = kRunDigitOne;
            length = (length - 1) / 2;
        } else {
            reversed[count++] = kRunDigitTwo;
            length = (length - 2) / 2;
        }
    }
    for (unsigned i = 0; i < count; ++i) symbols[i] = reversed[count - 1 - i];
    return count;
}

}  // namespace saddlebag
