#pragma once
// Where the parts of a bitmap file lie, checked against the file's size
// before any of them is read.
#include <cstdint>

namespace saddlebag {

// The offset of the info header (and of the colour table behind it).
constexpr uint32_t kLogoHeaderOffset = 14;

struct LogoLayout {
    uint32_t descriptionBytes = 0;  // info header and colour table
    uint32_t pixelOffset = 0;
    uint32_t copyBytes = 0;  // pixel bytes that go into the bitmap
    int32_t height = 0;      // negative for top-down rows
};

// Bytes of one pixel row: width × bits per pixel rounded up to 32 bits.
uint64_t logoRowBytes(int32_t width, uint16_t bitsPerPixel);

// False unless `data` is a "BM" file with an info header of 40 bytes or more
// whose colour table and pixel data (offset plus the stored image size, or
// |height| rows when that is 0) lie inside its `size` bytes, with a positive
// width and a bit count. The bytes copied are the image size, but never more
// than the |height| rows the bitmap made from the header holds.
bool readLogoLayout(const uint8_t* data, uint32_t size, LogoLayout* layout);

}  // namespace saddlebag
