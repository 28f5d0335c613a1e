// CRC-32 folds eight bytes at a time with a byte-at-a-time tail: every length,
// alignment and split must give the bit-by-bit definition's value.
#include "io/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/random_bytes.h"

namespace saddlebag {
namespace {

// Reference CRC with no folding: start from all ones, XOR each byte into the low bits, shift it
// out one bit at a time (XORing the polynomial when the dropped bit was 1), and invert at the end.
uint32_t bitByBit(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Turns the support helper's noise string into the byte vector that both CRC functions take.
std::vector<uint8_t> noise(size_t size) {
    const std::string bytes = testing::noise(size, 1);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(Crc32, KnownValues) {
    const char* check = "123456789";
    EXPECT_EQ(crc32Of(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    // With no bytes the all-ones start is just inverted, so the result is 0, even through a null
    // pointer.
    EXPECT_EQ(crc32Of(nullptr, 0), 0u);
    const uint8_t zeros[32] = {};
    EXPECT_EQ(crc32Of(zeros, 32), 0x190A55ADu);
}

TEST(Crc32, EveryLengthAndAlignmentMatchesTheDefinition) {
    const std::vector<uint8_t> bytes = noise(300);
    for (size_t start = 0; start < 8; ++start) {
        // Sizes step by one up to 40, so every tail length meets several eight-byte folds, then
        // jump by 37 (40, 77, 114, …) to reach 300 cheaply; start 0..7 tries each size at every
        // alignment modulo 8.
        for (size_t size = 0; start + size <= bytes.size(); size += size < 40 ? 1 : 37) {
            EXPECT_EQ(crc32Of(bytes.data() + start, size), bitByBit(bytes.data() + start, size))
                << "start " << start << ", size " << size;
        }
    }
}

TEST(Crc32, PiecesGiveTheWholesValue) {
    const std::vector<uint8_t> bytes = noise(100);
    const uint32_t whole = crc32Of(bytes.data(), bytes.size());
    // cut runs from 0 to the full size, so an empty first update and an empty second update are
    // both tried; the running state must match the one-shot value.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        Crc32 crc;
        crc.update(bytes.data(), cut);
        crc.update(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(crc.value(), whole) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace saddlebag
