#pragma once
// CRC-32 (reflected, polynomial 0xEDB88320), as the writer stores it in
// reserved1 and the inspector checks it.
#include <cstddef>
#include <cstdint>

namespace saddlebag {

class Crc32 {
public:
    void update(const uint8_t* data, size_t size);
    uint32_t value() const { return ~state_; }

private:
    uint32_t state_ = 0xFFFFFFFFu;
};

uint32_t crc32Of(const uint8_t* data, size_t size);

}  // namespace saddlebag
