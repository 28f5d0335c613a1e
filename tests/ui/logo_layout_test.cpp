// Bitmap files as the logo reads them: row sizes, bytes copied, and files
// whose parts reach past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/words.h"
#include "ui/logo_layout.h"

namespace saddlebag {
namespace {

struct RowCase {
    int32_t width;
    uint16_t bits;
    uint64_t bytes;
};

// Rows are padded to whole 4-byte words: 3 pixels × 24 bits = 9 bytes → 12, and 33 × 1 bit = 5
// bytes → 8. The last case needs 64 bits, since 0x7FFFFFFF × 4 does not fit in 32.
TEST(LogoRowBytes, RoundedUpToWholeWords) {
    const RowCase cases[] = {
        {3, 24, 12}, {33, 1, 8}, {32, 1, 4}, {1, 1, 4},  {5, 8, 8},
        {7, 4, 4},   {9, 4, 8},  {2, 32, 8}, {3, 16, 8}, {0x7FFFFFFF, 32, uint64_t{0x7FFFFFFF} * 4},
    };
    for (const RowCase& c : cases)
        EXPECT_EQ(logoRowBytes(c.width, c.bits), c.bytes) << c.width << " x " << c.bits;
}

// The defaults describe a valid uncompressed 24-bit 3 × 10 bitmap: a 40-byte info header, no
// palette, and 10 rows of 12 bytes.
struct BitmapShape {
    int32_t width = 3;
    int32_t height = 10;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t imageBytes = 0;
    uint32_t coloursUsed = 0;
    uint32_t headerBytes = 40;
    uint32_t paletteBytes = 0;  // colour table bytes actually written
    uint32_t pixelBytes = 120;  // pixel bytes actually written
    uint32_t cutTo = 0;         // when not 0, the file ends here
    uint32_t pixelsAt = 0;      // when not 0, the pixel-data offset stored
};

using testing::putWord;

// Lays out the 14-byte file header, the info header, the palette and the pixels, and fills in only
// the fields the logo code reads; all other bytes stay zero.
std::string bitmapFile(const BitmapShape& b) {
    uint32_t pixelOffset = 14 + b.headerBytes + b.paletteBytes;
    std::string file(pixelOffset + b.pixelBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putWord(file, 2, static_cast<uint32_t>(file.size()));
    // `pixelsAt` lets a case store an offset different from where the pixels really start.
    putWord(file, 10, b.pixelsAt != 0 ? b.pixelsAt : pixelOffset);
    putWord(file, 14, b.headerBytes);
    putWord(file, 18, static_cast<uint32_t>(b.width));
    putWord(file, 22, static_cast<uint32_t>(b.height));
    // The plane count is set to 1; the bit count is written as one low byte, which holds every
    // value the cases use.
    file[26] = 1;
    file[28] = static_cast<char>(b.bits);
    putWord(file, 30, b.compression);
    putWord(file, 34, b.imageBytes);
    putWord(file, 46, b.coloursUsed);
    // The cut happens after every field is written, so the stored file size and offsets still
    // describe the uncut file.
    if (b.cutTo != 0) file.resize(b.cutTo);
    return file;
}

bool layoutOf(const std::string& file, LogoLayout* layout) {
    return readLogoLayout(reinterpret_cast<const uint8_t*>(file.data()),
                          static_cast<uint32_t>(file.size()), layout);
}

struct AcceptedCase {
    const char* what;
    BitmapShape bitmap;
    uint32_t descriptionBytes;
    uint32_t copyBytes;
};

// A lambda with no captures converts to a function pointer, which lets each case change just the
// defaults it needs.
BitmapShape shape(void (*change)(BitmapShape&)) {
    BitmapShape b;
    change(b);
    return b;
}

// descriptionBytes is the info header plus its colour table: two colours used take 8 bytes (48),
// three 16-bit masks take 12 (52). copyBytes is a nonzero stored image size, such as 50, taken as
// is, otherwise row bytes × |height|, never above that product: 200 stored gives 120.
TEST(LogoLayout, AcceptedFilesAndTheBytesCopied) {
    const AcceptedCase cases[] = {
        {"24-bit 3 x 10, image size 0", BitmapShape{}, 40, 120},
        {"stored image size copied as it is", shape([](BitmapShape& b) { b.imageBytes = 50; }), 40,
         50},
        {"top-down rows", shape([](BitmapShape& b) { b.height = -10; }), 40, 120},
        {"no rows", shape([](BitmapShape& b) { b.height = 0; }), 40, 0},
        {"never more than the bitmap holds", shape([](BitmapShape& b) {
             b.imageBytes = 200;
             b.pixelBytes = 200;
         }),
         40, 120},
        {"1-bit 33 x 2, full palette", shape([](BitmapShape& b) {
             b.width = 33;
             b.height = 2;
             b.bits = 1;
             b.paletteBytes = 8;
             b.pixelBytes = 16;
         }),
         48, 16},
        {"8-bit with two colours used", shape([](BitmapShape& b) {
             b.width = 4;
             b.height = 1;
             b.bits = 8;
             b.coloursUsed = 2;
             b.paletteBytes = 8;
             b.pixelBytes = 4;
         }),
         48, 4},
        {"16-bit with colour masks", shape([](BitmapShape& b) {
             b.width = 2;
             b.height = 2;
             b.bits = 16;
             b.compression = 3;
             b.paletteBytes = 12;
             b.pixelBytes = 8;
         }),
         52, 8},
        {"larger header", shape([](BitmapShape& b) { b.headerBytes = 124; }), 124, 120},
    };
    for (const AcceptedCase& c : cases) {
        std::string file = bitmapFile(c.bitmap);
        LogoLayout layout;
        ASSERT_TRUE(layoutOf(file, &layout)) << c.what;
        EXPECT_EQ(layout.descriptionBytes, c.descriptionBytes) << c.what;
        EXPECT_EQ(layout.copyBytes, c.copyBytes) << c.what;
        // Worked: 14 + 40 + 8 = 62 for the 1-bit case.
        EXPECT_EQ(layout.pixelOffset, 14 + c.bitmap.headerBytes + c.bitmap.paletteBytes) << c.what;
        // A negative height is kept as it is, so top-down rows stay marked.
        EXPECT_EQ(layout.height, c.bitmap.height) << c.what;
    }
}

// Each case breaks one rule. A stored size of 121 is refused even though 200 would be capped,
// because 121 bytes are not in the file; 256 colours × 4 needs 1024 palette bytes, not 1020;
// 0xFFFFFFFF colours × 4 overflows 32 bits.
TEST(LogoLayout, RefusesFilesWhosePartsReachPastTheEnd) {
    const std::pair<const char*, BitmapShape> cases[] = {
        {"pixels one byte short", shape([](BitmapShape& b) { b.pixelBytes = 119; })},
        {"stored image size past the end", shape([](BitmapShape& b) { b.imageBytes = 121; })},
        {"8-bit palette cut short", shape([](BitmapShape& b) {
             b.bits = 8;
             b.width = 4;
             b.height = 1;
             b.paletteBytes = 1020;
             b.pixelBytes = 0;
         })},
        {"colours used past the end", shape([](BitmapShape& b) { b.coloursUsed = 0xFFFFFFFF; })},
        {"header longer than the file", shape([](BitmapShape& b) {
             b.headerBytes = 124;
             b.height = 1;
             // 14 + 124 = 138 bytes of headers against a 137-byte file; the 12 pixel bytes at 54
             // would fit on their own.
             b.pixelsAt = 54;  // the pixels alone would fit
             b.cutTo = 137;
         })},
        {"core header", shape([](BitmapShape& b) { b.headerBytes = 12; })},
        {"no width", shape([](BitmapShape& b) { b.width = 0; })},
        {"negative width", shape([](BitmapShape& b) { b.width = -3; })},
        {"no bit count", shape([](BitmapShape& b) { b.bits = 0; })},
    };
    for (const auto& c : cases) {
        std::string file = bitmapFile(c.second);
        LogoLayout layout;
        EXPECT_FALSE(layoutOf(file, &layout)) << c.first;
    }

    // A valid file with its first signature byte changed.
    std::string file = bitmapFile(BitmapShape{});
    file[0] = 'M';
    LogoLayout layout;
    EXPECT_FALSE(layoutOf(file, &layout)) << "signature";
    // The two headers need 14 + 40 = 54 bytes, one more than the 53 left.
    EXPECT_FALSE(layoutOf(bitmapFile(shape([](BitmapShape& b) { b.cutTo = 53; })), &layout))
        << "shorter than its info header";
}

}  // namespace
}  // namespace saddlebag
