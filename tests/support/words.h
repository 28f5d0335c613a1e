#pragma once
// Payload entries and bitmap headers hold integers as little-endian 32-bit
// words; tests spell them byte by byte here, apart from the byte-order code
// they test.
#include <cstddef>
#include <cstdint>
#include <string>

namespace saddlebag::testing {

// `v` as the four bytes of a little-endian word.
inline std::string word(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Overwrites the four bytes of `bytes` at `at` with `v` as a little-endian
// word.
inline void putWord(std::string& bytes, size_t at, uint32_t v) {
    bytes.replace(at, 4, word(v));
}

}  // namespace saddlebag::testing
