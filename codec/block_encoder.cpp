#include "codec/block_encoder.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "codec/block_symbols.h"
#include "codec/block_transform.h"
#include "codec/range_encoder.h"

namespace saddlebag {

namespace {

// A run of equal input bytes becomes groups of four bytes and a count of up
// to 255 further copies.
constexpr uint32_t kLongestGroup = 4 + 255;
// Written at the end of the last block; the decoder drops it.
constexpr uint8_t kLastBlockMark = '*';
constexpr uint8_t kHeader[4] = {'B', 'Z', '0', '9'};

// Moves list[0, position) one place back and puts `front` at list[0], for a
// position below 8.
inline void shiftFront(uint8_t* list, uint32_t position, uint8_t front) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t word;
    std::memcpy(&word, list, 8);
    const uint64_t moved = ~uint64_t{0} >> (8 * (7 - position));  // bytes 0 ... position
    word = (word & ~moved) | ((word << 8) & moved) | front;
    std::memcpy(list, &word, 8);
#else
    std::memmove(list + 1, list, position);
    list[0] = front;
#endif
}

// "basis" symbols.
constexpr uint32_t kBasisDigitTwo = 1;
constexpr uint32_t kBasisDigitOne = 2;
constexpr uint32_t kBasisPositionOne = 3;
constexpr uint32_t kBasisFirstBucket = 4;  // positions 2-3; each next bucket doubles
constexpr uint32_t kBasisEndOfBlock = 11;

}  // namespace

class StreamEncoder::Impl {
public:
    explicit Impl(OutputFn output)
        : output_(std::move(output)),
          block_(kMaxBlockSize),
          lastColumn_(kMaxBlockSize),
          coder_(&pending_) {
        pending_.insert(pending_.end(), std::begin(kHeader), std::end(kHeader));
    }

    bool write(const uint8_t* data, size_t size);
    bool finish();

    uint64_t bytesOut = 0;

private:
    bool flushRun();
    bool append(const uint8_t* bytes, uint32_t count);
    bool emitBlock(bool last);
    void encodeBlockSymbols(uint32_t size);
    void encodeRun(uint32_t length);
    void encodePosition(uint32_t position);
    bool drain();

    OutputFn output_;
    std::vector<uint8_t> block_;
    uint32_t used_ = 0;
    std::vector<uint8_t> lastColumn_;
    RotationSorter sorter_;
    std::vector<uint8_t> pending_;  // coded bytes not yet handed to output_
    RangeEncoder coder_;
    BlockModels models_;
    // The run of equal input bytes not yet written to the block; shorter than
    // kLongestGroup, since full groups are written as soon as they complete.
    uint8_t runByte_ = 0;
    uint32_t runLength_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

bool StreamEncoder::Impl::write(const uint8_t* data, size_t size) {
    if (failed_ || finished_) return false;
    const uint8_t* p = data;
    const uint8_t* const end = data + size;
    while (p < end) {
        const uint8_t c = *p;
        if (runLength_ != 0 && c != runByte_) {
            if (runLength_ < 4 && used_ + runLength_ <= kMaxBlockSize) {
                // The common case: one to three bytes that stay as they are.
                uint8_t* to = block_.data() + used_;
                for (uint32_t i = 0; i < runLength_; ++i) to[i] = runByte_;
                used_ += runLength_;
                runLength_ = 0;
            } else if (!flushRun()) {
                return false;
            }
        }
        runByte_ = c;
        const uint8_t* q = p + 1;
        while (q < end && *q == c) ++q;
        uint64_t length = runLength_ + static_cast<uint64_t>(q - p);
        p = q;
        if (length >= kLongestGroup) {
            const uint8_t group[5] = {c, c, c, c, 255};
            for (; length >= kLongestGroup; length -= kLongestGroup) {
                if (!append(group, 5)) return false;
            }
        }
        runLength_ = static_cast<uint32_t>(length);
    }
    return true;
}

bool StreamEncoder::Impl::flushRun() {
    const uint32_t length = runLength_;
    runLength_ = 0;
    if (length == 0) return true;
    const uint8_t c = runByte_;
    if (length >= 4) {
        const uint8_t group[5] = {c, c, c, c, static_cast<uint8_t>(length - 4)};
        return append(group, 5);
    }
    const uint8_t bytes[3] = {c, c, c};
    return append(bytes, length);
}

bool StreamEncoder::Impl::append(const uint8_t* bytes, uint32_t count) {
    // A group and its count byte never straddle two blocks: the decoder expands
    // every block by itself.
    if (used_ + count > kMaxBlockSize && !emitBlock(false)) return false;
    std::memcpy(block_.data() + used_, bytes, count);
    used_ += count;
    return true;
}

bool StreamEncoder::Impl::finish() {
    if (failed_ || finished_) return false;
    finished_ = true;
    if (!flushRun()) return false;
    // The mark is part of the last block. A full block is sent as it is and
    // the mark goes alone into one more block.
    if (used_ == kMaxBlockSize && !emitBlock(false)) return false;
    block_[used_++] = kLastBlockMark;
    if (!emitBlock(true)) return false;
    coder_.finish();
    return drain();
}

bool StreamEncoder::Impl::emitBlock(bool last) {
    const uint32_t size = used_;
    used_ = 0;
    applySpotBlock(block_.data(), size);
    const uint32_t origin = sorter_.sort(block_.data(), size, lastColumn_.data());
    // The stored value's magnitude is origin + 1; a negative value ends the stream.
    const uint32_t stored = last ? ~origin : origin + 1;
    for (int shift = 24; shift >= 0; shift -= 8) {
        coder_.encodeUniformByte(static_cast<uint8_t>(stored >> shift));
    }
    encodeBlockSymbols(size);
    return drain();
}

void StreamEncoder::Impl::encodeBlockSymbols(uint32_t size) {
    models_.init();

    uint8_t list[256];
    for (int i = 0; i < 256; ++i) list[i] = static_cast<uint8_t>(i);
    const uint8_t* column = lastColumn_.data();
    uint32_t zeros = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const uint8_t c = column[i];
        if (list[0] == c) {
            ++zeros;
            continue;
        }
        if (zeros != 0) {
            encodeRun(zeros);
            zeros = 0;
        }
        // Move c to the front, shifting the entries before it back by one.
        // Most positions are small: those are found by a plain loop and
        // shifted inside one 64-bit word.
        uint32_t position = 1;
        while (position < 8 && list[position] != c) ++position;
        if (position < 8) {
            shiftFront(list, position, c);
        } else {
            position = static_cast<uint32_t>(
                static_cast<const uint8_t*>(std::memchr(list + 8, c, 248)) - list);
            std::memmove(list + 1, list, position);
            list[0] = c;
        }
        encodePosition(position);
    }
    if (zeros != 0) encodeRun(zeros);
    coder_.encode(models_.basis, kBasisEndOfBlock);
}

void StreamEncoder::Impl::encodeRun(uint32_t length) {
    uint32_t digits[32];
    const unsigned count = runDigits(length, digits);
    for (unsigned i = 0; i < count; ++i) {
        coder_.encode(models_.basis, digits[i] == kRunDigitTwo ? kBasisDigitTwo : kBasisDigitOne);
    }
}

void StreamEncoder::Impl::encodePosition(uint32_t position) {
    if (position == 1) {
        coder_.encode(models_.basis, kBasisPositionOne);
        return;
    }
    // Bucket b (1..7) holds positions 2^b ... 2^(b+1) - 1 as symbols 1 ... 2^b.
    const uint32_t bucket = 31 - static_cast<uint32_t>(__builtin_clz(position));
    coder_.encode(models_.basis, kBasisFirstBucket + bucket - 1);
    coder_.encode(models_.buckets[bucket - 1], position - ((1u << bucket) - 1));
}

bool StreamEncoder::Impl::drain() {
    // Bytes that a carry may still change stay behind.
    const size_t settled = coder_.settledSize();
    if (settled == 0) return true;
    if (!output_(pending_.data(), settled)) {
        failed_ = true;
        return false;
    }
    bytesOut += settled;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(settled));
    return true;
}

StreamEncoder::StreamEncoder(OutputFn output) : impl_(std::make_unique<Impl>(std::move(output))) {}

StreamEncoder::~StreamEncoder() = default;

bool StreamEncoder::write(const uint8_t* data, size_t size) {
    const bool ok = impl_->write(data, size);
    if (ok) bytesIn_ += size;
    bytesOut_ = impl_->bytesOut;
    return ok;
}

bool StreamEncoder::finish() {
    const bool ok = impl_->finish();
    bytesOut_ = impl_->bytesOut;
    return ok;
}

std::vector<uint8_t> compressBuffer(const uint8_t* data, size_t size) {
    std::vector<uint8_t> result;
    StreamEncoder encoder([&result](const uint8_t* bytes, size_t count) {
        result.insert(result.end(), bytes, bytes + count);
        return true;
    });
    encoder.write(data, size);
    encoder.finish();
    return result;
}

}  // namespace saddlebag
