#include "codec/block_transform.h"

#include <divsufsort.h>

#include <cstdlib>
#include <cstring>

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

uint32_t leastRotation(const uint8_t* twice, uint32_t size) {
    // Lyndon factorisation of the block read twice round: the factor that
    // starts inside the first copy and reaches past it begins a least rotation.
    // Linear time.
    const uint32_t n = size;
    const uint32_t end = 2 * n;
    uint32_t i = 0;
    uint32_t answer = 0;
    while (i < n) {
        answer = i;
        uint32_t j = i + 1;
        uint32_t k = i;
        while (j < end && twice[k] <= twice[j]) {
            k = (twice[k] < twice[j]) ? i : k + 1;
            ++j;
        }
        while (i <= k) i += j - k;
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
    uint32_t j = 1;
    uint32_t k = 0;
    while (j < n && t[k] <= t[j]) {
        k = (t[k] < t[j]) ? 0 : k + 1;
        ++j;
    }
    const uint32_t period = j - k;
    if (j != n || n % period != 0) std::abort();  // cannot happen for a least rotation
    const uint32_t copies = n / period;

    int32_t* sa = suffixes_.data();
    if (divsufsort(t, sa, static_cast<int32_t>(period)) != 0) std::abort();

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
