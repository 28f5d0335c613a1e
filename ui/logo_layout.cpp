/*
 * Checks a bitmap file's headers against its size before any part is copied. It works out the byte
 * count of the header and colour table and how many pixel bytes fit the section those headers
 * describe.
 */
#include "ui/logo_layout.h"

#include "io/byte_order.h"

namespace saddlebag {

namespace {
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
}  // namespace

uint64_t logoRowBytes(int32_t width, uint16_t bitsPerPixel) {
    // Example: width 10 at 24 bits is 240 bits; plus 31 is 271, over 32 is 8, times 4 gives 32
    // bytes per row.
    return (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

bool readLogoLayout(const uint8_t* data, uint32_t size, LogoLayout* layout) {
    // The smallest acceptable file is 14 + 40 = 54 bytes, so every field read below lies inside
    // it.
    if (size < kLogoHeaderOffset + kInfoHeaderBytes || data[0] != 'B' || data[1] != 'M')
        return false;
    uint32_t pixelOffset = loadLe32(data + 10);
    uint32_t headerBytes = loadLe32(data + 14);
    auto width = static_cast<int32_t>(loadLe32(data + 18));
    auto height = static_cast<int32_t>(loadLe32(data + 22));
    uint16_t bitsPerPixel = loadLe16(data + 28);
    uint32_t compression = loadLe32(data + 30);
    uint32_t storedImageBytes = loadLe32(data + 34);
    uint32_t coloursUsed = loadLe32(data + 46);
    if (headerBytes < kInfoHeaderBytes || width <= 0 || bitsPerPixel == 0) return false;

    // The platform reads the masks behind a plain info header, then the
    // colours: as many as are said to be used, else a full palette.
    uint64_t description = headerBytes;
    // Compression 3 adds three 4-byte masks and compression 6 four; larger headers already contain
    // their masks.
    if (headerBytes == kInfoHeaderBytes && compression == kBitFields) description += 12;
    if (headerBytes == kInfoHeaderBytes && compression == kAlphaBitFields) description += 16;
    uint64_t colours = coloursUsed;
    // An 8-bit bitmap that says 0 colours gets 256 entries, 1024 bytes of table.
    if (colours == 0 && bitsPerPixel <= 8) colours = uint64_t{1} << bitsPerPixel;
    description += colours * 4;
    if (kLogoHeaderOffset + description > size) return false;

    // A negative height means top-down rows; negating in 64 bits keeps INT32_MIN from overflowing.
    uint64_t rows = height < 0 ? 0 - static_cast<int64_t>(height) : height;
    uint64_t sectionBytes = rows * logoRowBytes(width, bitsPerPixel);
    // The stored image size may be 0 for uncompressed bitmaps, in which case the computed section
    // size stands in.
    uint64_t imageBytes = storedImageBytes != 0 ? storedImageBytes : sectionBytes;
    if (uint64_t{pixelOffset} + imageBytes > size) return false;

    layout->descriptionBytes = static_cast<uint32_t>(description);
    layout->pixelOffset = pixelOffset;
    // The smaller count is copied, so memcpy never writes past the section CreateDIBSection made
    // from these headers.
    layout->copyBytes =
        static_cast<uint32_t>(imageBytes < sectionBytes ? imageBytes : sectionBytes);
    layout->height = height;
    return true;
}

}  // namespace saddlebag
