// The untyped part of LeanVector: growth, copying and release, shared by
// every element type.
#include "runtime/lean_vector.h"

#include <cstdint>
#include <cstring>

namespace saddlebag {

LeanVectorBase::LeanVectorBase(LeanVectorBase&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
}

void LeanVectorBase::swapWith(LeanVectorBase& other) noexcept {
    LeanVectorBase held(std::move(other));
    other.data_ = data_;
    other.size_ = size_;
    other.capacity_ = capacity_;
    data_ = held.data_;
    size_ = held.size_;
    capacity_ = held.capacity_;
    held.data_ = nullptr;
}

namespace {

// A buffer of `capacity` elements holding the `size` elements of `data`,
// moved by their bytes. The old buffer is the caller's to release.
// A capacity whose bytes do not fit a size_t asks for the largest size, which
// fails like any allocation that cannot be met (the standard vector refuses it
// the same way) instead of wrapping round to a small buffer.
void* moved(const void* data, std::size_t size, std::size_t capacity, std::size_t elementSize) {
    const std::size_t most = static_cast<std::size_t>(-1);
    void* buffer = ::operator new(capacity > most / elementSize ? most : capacity * elementSize);
    if (size != 0) std::memcpy(buffer, data, size * elementSize);
    return buffer;
}

}  // namespace

void LeanVectorBase::reserveBytes(std::size_t count, std::size_t elementSize) {
    if (count <= capacity_) return;
    void* old = data_;
    data_ = moved(old, size_, count, elementSize);
    capacity_ = count;
    ::operator delete(old);
}

void* LeanVectorBase::append(std::size_t elementSize, void* value, Place place) {
    void* old = nullptr;
    if (size_ == capacity_) {
        std::size_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
        old = data_;
        data_ = moved(old, size_, capacity, elementSize);
        capacity_ = capacity;
        // An element of this array is placed from its new place: a move must
        // empty the element that stays, not its old bytes.
        std::uintptr_t from = reinterpret_cast<std::uintptr_t>(value);
        std::uintptr_t start = reinterpret_cast<std::uintptr_t>(old);
        if (from - start < size_ * elementSize) value = static_cast<char*>(data_) + (from - start);
    }
    void* slot = static_cast<char*>(data_) + size_ * elementSize;
    place(slot, value);
    ++size_;
    ::operator delete(old);
    return slot;
}

void LeanVectorBase::appendRange(std::size_t elementSize, const void* first, std::size_t count,
                                 Place place) {
    reserveBytes(size_ + count, elementSize);
    const char* from = static_cast<const char*>(first);
    for (std::size_t i = 0; i < count; ++i, from += elementSize)
        append(elementSize, const_cast<char*>(from), place);
}

void LeanVectorBase::destroyAll(std::size_t elementSize, Destroy destroy) noexcept {
    if (destroy != nullptr) {
        char* at = static_cast<char*>(data_);
        for (std::size_t i = 0; i < size_; ++i, at += elementSize) destroy(at);
    }
    size_ = 0;
}

void LeanVectorBase::release(std::size_t elementSize, Destroy destroy) noexcept {
    destroyAll(elementSize, destroy);
    ::operator delete(data_);
    data_ = nullptr;
    capacity_ = 0;
}

}  // namespace saddlebag
