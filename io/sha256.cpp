/*
 * SHA-256 over data that arrives in pieces. update gathers bytes into a 64-byte pending block and
 * compresses each full block into the eight-word state. finish feeds the padding and bit length
 * through update itself, then reads the state out big-endian. update may be called any number of
 * times, then finish once.
 */
#include "io/sha256.h"

#include <cstring>

namespace saddlebag {

namespace {
// One constant per round, added in round i of compressBlock.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Callers pass n from 2 to 25 only; an n of 0 would shift by 32 bits.
uint32_t rotateRight(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}
}  // namespace

// A named constant, copied: the compiler keeps an initialiser list in writable
// data, which takes a section of its own in the installer programs.
constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

Sha256::Sha256() {
    for (int i = 0; i < 8; ++i) state_[i] = kInitialState[i];
}

void Sha256::compressBlock(const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // The first 16 schedule words are the block read as big-endian words.
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
               uint32_t{block[4 * i + 2]} << 8 | uint32_t{block[4 * i + 3]};
    }
    // Each later word mixes four earlier ones, expanding 16 words into the 64 the rounds need.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    std::memcpy(v, state_, sizeof v);
    for (int i = 0; i < 64; ++i) {
        uint32_t s1 = rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
        uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32_t t1 = v[7] + s1 + choice + kRoundConstants[i] + w[i];
        uint32_t s0 = rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
        uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        uint32_t t2 = s0 + majority;
        v[7] = v[6];
        v[6] = v[5];
        v[5] = v[4];
        v[4] = v[3] + t1;
        v[3] = v[2];
        v[2] = v[1];
        v[1] = v[0];
        v[0] = t1 + t2;
    }
    // The working values are added into the state rather than replacing it, so each block builds
    // on all earlier ones.
    for (int i = 0; i < 8; ++i) state_[i] += v[i];
}

void Sha256::update(const uint8_t* data, size_t size) {
    // Counted up front; finish reads the total before its own padding goes through update.
    totalBytes_ += size;
    while (size > 0) {
        size_t take = sizeof pending_ - pendingSize_;
        if (take > size) take = size;
        std::memcpy(pending_ + pendingSize_, data, take);
        pendingSize_ += take;
        data += take;
        size -= take;
        // A full block is compressed at once, so pending_ never holds 64 bytes between calls.
        if (pendingSize_ == sizeof pending_) {
            compressBlock(pending_);
            pendingSize_ = 0;
        }
    }
}

void Sha256::finish(uint8_t digest[kDigestSize]) {
    // Taken before the padding goes to update, which adds the padding's bytes to totalBytes_.
    uint64_t bits = totalBytes_ * 8;
    uint8_t padding[72] = {0x80};
    // One 0x80 byte, zeros up to 56 bytes into a block, then the length.
    size_t padSize = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    for (int i = 0; i < 8; ++i) padding[padSize + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    update(padding, padSize + 8);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<uint8_t>(state_[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(state_[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(state_[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(state_[i]);
    }
}

void digestToHex(const uint8_t digest[Sha256::kDigestSize], char hex[Sha256::kHexSize]) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < Sha256::kDigestSize; ++i) {
        // High nibble first, so the byte 0x3c becomes '3' then 'c'.
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    hex[2 * Sha256::kDigestSize] = '\0';
}

void sha256Hex(const uint8_t* data, size_t size, char hex[Sha256::kHexSize]) {
    Sha256 hash;
    hash.update(data, size);
    uint8_t digest[Sha256::kDigestSize];
    hash.finish(digest);
    digestToHex(digest, hex);
}

}  // namespace saddlebag
