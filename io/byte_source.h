#pragma once
// A bounded forward reader over bytes in memory. It never owns the bytes.
// Reading past the end never fails: it copies nothing (or yields 0xFF from
// nextByte) and sets `exhausted`, which callers may inspect.
#include <cstdint>

namespace saddlebag {

class ByteSource {
public:
    // Host tools that stream their input (standard input, say) install a refill
    // hook: when the bytes run out it may point the source at the next chunk
    // (setWindow) and answer true. The installer never sets one.
    using Refill = bool (*)(void* context, ByteSource& source);

    ByteSource() = default;
    ByteSource(const uint8_t* base, uint32_t limit)
        : base_(base), limit_(limit), exhausted_(limit == 0) {}

    // Copies min(n, limit - position) bytes; a read that starts at or past the
    // end copies nothing and sets `exhausted`. Returns the count copied.
    uint32_t read(void* destination, uint32_t n);

    uint8_t nextByte() {
        if (position_ < limit_) return base_[position_++];
        return nextByteSlow();
    }

    // Share of the input consumed, 0 to 100.
    unsigned percentDone() const;

    const uint8_t* base() const { return base_; }
    uint32_t limit() const { return limit_; }
    uint32_t position() const { return position_; }
    uint32_t remaining() const { return limit_ - position_; }
    bool exhausted() const { return exhausted_; }
    // Marks every byte as consumed, for input that was decoded elsewhere.
    void skipToEnd() { position_ = limit_; }

    void setRefill(Refill refill, void* context) {
        refill_ = refill;
        refillContext_ = context;
        exhausted_ = false;  // until the hook has nothing more
    }
    // Used by a refill hook: the next bytes to read.
    void setWindow(const uint8_t* base, uint32_t limit) {
        base_ = base;
        limit_ = limit;
        position_ = 0;
    }

private:
    uint8_t nextByteSlow();
    bool tryRefill();

    const uint8_t* base_ = nullptr;
    uint32_t limit_ = 0;
    uint32_t position_ = 0;
    bool exhausted_ = true;
    Refill refill_ = nullptr;
    void* refillContext_ = nullptr;
};

}  // namespace saddlebag
