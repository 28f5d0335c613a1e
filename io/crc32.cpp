#include "io/crc32.h"

namespace saddlebag {

namespace {

// cells[0] is the usual byte table; cells[k][b] is the CRC of byte b followed
// by k zero bytes, so that eight bytes are folded in with eight independent
// lookups instead of a chain of eight dependent ones.
struct Tables {
    uint32_t cells[8][256];
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            cells[0][i] = c;
        }
        for (int k = 1; k < 8; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                const uint32_t previous = cells[k - 1][i];
                cells[k][i] = cells[0][previous & 0xFF] ^ (previous >> 8);
            }
        }
    }
};

// Built on first use, and at the latest while static objects are constructed,
// before any thread starts: the Windows builds have no thread-safe statics and
// the builder checks contents on worker threads, while a static object of
// another file may need a CRC before this file's statics are built.
const Tables& tables() {
    static const Tables instance;
    return instance;
}
const Tables& builtBeforeThreads = tables();

uint32_t littleEndianWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void Crc32::update(const uint8_t* data, size_t size) {
    const uint32_t(*cells)[256] = tables().cells;
    uint32_t c = state_;
    for (; size >= 8; size -= 8, data += 8) {
        const uint32_t low = c ^ littleEndianWord(data);
        const uint32_t high = littleEndianWord(data + 4);
        c = cells[7][low & 0xFF] ^ cells[6][(low >> 8) & 0xFF] ^ cells[5][(low >> 16) & 0xFF] ^
            cells[4][low >> 24] ^ cells[3][high & 0xFF] ^ cells[2][(high >> 8) & 0xFF] ^
            cells[1][(high >> 16) & 0xFF] ^ cells[0][high >> 24];
    }
    for (; size != 0; --size) c = cells[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    state_ = c;
}

uint32_t crc32Of(const uint8_t* data, size_t size) {
    Crc32 crc;
    crc.update(data, size);
    return crc.value();
}

}  // namespace saddlebag
