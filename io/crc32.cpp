#include "io/crc32.h"

namespace saddlebag {

namespace {

struct Table {
    uint32_t cells[256];
    Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            cells[i] = c;
        }
    }
};

const Table& table() {
    static const Table instance;
    return instance;
}

}  // namespace

void Crc32::update(const uint8_t* data, size_t size) {
    const uint32_t* cells = table().cells;
    uint32_t c = state_;
    for (size_t i = 0; i < size; ++i) c = cells[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    state_ = c;
}

uint32_t crc32Of(const uint8_t* data, size_t size) {
    Crc32 crc;
    crc.update(data, size);
    return crc.value();
}

}  // namespace saddlebag
