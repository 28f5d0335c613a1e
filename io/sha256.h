#pragma once
// SHA-256, small and table-free apart from the round constants: the installer
// stores the digest of the uninstall log it writes, and the uninstaller checks
// the log against it before undoing anything.
#include <cstddef>
#include <cstdint>

namespace saddlebag {

class Sha256 {
public:
    static constexpr size_t kDigestSize = 32;
    // Lower-case hexadecimal digits of a digest and their closing NUL.
    static constexpr size_t kHexSize = 2 * kDigestSize + 1;

    Sha256();
    void update(const uint8_t* data, size_t size);
    // Ends the message; the object is spent afterwards.
    void finish(uint8_t digest[kDigestSize]);

private:
    void compressBlock(const uint8_t* block);

    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

// A digest as 64 lower-case hexadecimal digits and a NUL.
void digestToHex(const uint8_t digest[Sha256::kDigestSize], char hex[Sha256::kHexSize]);

// The digest of `size` bytes as 64 lower-case hexadecimal digits and a NUL.
void sha256Hex(const uint8_t* data, size_t size, char hex[Sha256::kHexSize]);

}  // namespace saddlebag
