// The logo bitmap and the licence text, as the dialog takes them from the
// payload: the bitmap's layout checked before anything is copied, and the
// licence handed to the rich-edit control chunk by chunk.
//
// Properties: every part of the bitmap that is copied lies inside the file and
// the pixels fit the rows the header describes; the chunks give back the whole
// text, each no larger than asked for.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "io/byte_order.h"
#include "ui/license_stream.h"
#include "ui/logo_layout.h"

using namespace saddlebag;

namespace {

void checkLogo(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return;
    LogoLayout layout;
    if (!readLogoLayout(data, static_cast<uint32_t>(size), &layout)) return;
    FUZZ_CHECK(uint64_t{kLogoHeaderOffset} + layout.descriptionBytes <= size);
    FUZZ_CHECK(uint64_t{layout.pixelOffset} + layout.copyBytes <= size);
    int32_t width = static_cast<int32_t>(loadLe32(data + kLogoHeaderOffset + 4));
    uint16_t bits = loadLe16(data + kLogoHeaderOffset + 14);
    uint64_t rows = static_cast<uint64_t>(std::llabs(int64_t{layout.height}));
    FUZZ_CHECK(layout.copyBytes <= logoRowBytes(width, bits) * rows);
    // The copies the dialog makes, so that the sanitizer sees every byte read.
    std::vector<uint8_t> description(data + kLogoHeaderOffset,
                                     data + kLogoHeaderOffset + layout.descriptionBytes);
    std::vector<uint8_t> pixels(data + layout.pixelOffset,
                                data + layout.pixelOffset + layout.copyBytes);
    FUZZ_CHECK(description.size() + pixels.size() <= 2 * size);
}

void checkLicence(const uint8_t* data, size_t size) {
    LicenseCursor cursor;
    cursor.next = reinterpret_cast<const char*>(data);
    cursor.remaining = size;
    // Chunk sizes as the control asks, varied by the input's first bytes.
    int32_t requested = size > 0 ? 1 + data[0] * 17 : 4096;
    std::vector<uint8_t> buffer(static_cast<size_t>(requested));
    std::string streamed;
    for (;;) {
        int32_t taken = takeLicenseChunk(cursor, buffer.data(), requested);
        FUZZ_CHECK(taken >= 0 && taken <= requested);
        if (taken == 0) break;
        streamed.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(taken));
    }
    FUZZ_CHECK(streamed.size() == size);
    FUZZ_CHECK(size == 0 || std::memcmp(streamed.data(), data, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkLogo(data, size);
    checkLicence(data, size);
    return 0;
}
