#pragma once
// The suffix sort under the encoder's rotation sort. A string's suffix array
// is unique, so every correct sorter gives the same array and the encoder the
// same bytes: libdivsufsort where the host has it, otherwise (the Windows
// build of the host tools) the induced sort below.
#include <cstdint>

namespace saddlebag {

// sa[0, n) := the start positions of the suffixes of t[0, n) in ascending
// order (a suffix that is a prefix of another sorts first).
void suffixSort(const uint8_t* t, int32_t* sa, int32_t n);

// The portable sorter: suffix sorting by induced sorting of the leftmost
// S-type suffixes, linear time, about 2n bytes beside the array.
void inducedSuffixSort(const uint8_t* t, int32_t* sa, int32_t n);

}  // namespace saddlebag
