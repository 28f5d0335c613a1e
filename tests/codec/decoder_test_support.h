#pragma once
// Small helpers shared by the decoder tests.
#include <cstdint>
#include <string>
#include <vector>

namespace saddlebag::testing {

// Packs bits, most significant bit of each byte first; the unfinished last
// byte is padded with 1 bits, as the decoder reads past the end.
class BitPacker {
public:
    BitPacker& bits(uint32_t value, unsigned count) {
        for (unsigned i = count; i-- != 0;) bit((value >> i) & 1);
        return *this;
    }
    BitPacker& bit(uint32_t b) {
        if (used_ % 8 == 0) bytes_.push_back(0xFF);
        const unsigned shift = 7 - used_ % 8;
        bytes_.back() = static_cast<uint8_t>((bytes_.back() & ~(1u << shift)) | (b << shift));
        ++used_;
        return *this;
    }
    BitPacker& byte(uint8_t b) { return bits(b, 8); }
    BitPacker& text(const std::string& s) {
        for (char c : s) byte(static_cast<uint8_t>(c));
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    unsigned used_ = 0;
};

// A reproducible source of pseudo-random numbers (xorshift32).
class Random {
public:
    explicit Random(uint32_t seed) : state_((seed * 2654435761u) | 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t below(uint32_t bound) { return next() % bound; }

private:
    uint32_t state_;
};

}  // namespace saddlebag::testing
