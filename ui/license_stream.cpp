/*
 * Copies the next piece of the licence into the rich-edit control's buffer and advances the
 * cursor. A zero or negative request moves nothing.
 */
#include "ui/license_stream.h"

#include <cstring>

namespace saddlebag {

int32_t takeLicenseChunk(LicenseCursor& cursor, uint8_t* buffer, int32_t requested) {
    size_t n = requested > 0 ? static_cast<size_t>(requested) : 0;
    if (n > cursor.remaining) n = cursor.remaining;
    if (n != 0) std::memcpy(buffer, cursor.next, n);
    cursor.next += n;
    cursor.remaining -= n;
    return static_cast<int32_t>(n);
}

}  // namespace saddlebag
