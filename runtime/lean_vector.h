#pragma once
// The growable array of the installer programs. The standard vector
// instantiates its growth, copy and insertion code once for every element
// type, which costs the programs kilobytes; this one keeps an untyped buffer
// whose growth, copying and release are written once, out of line, and reach
// the element type through two small helpers per type. It offers the part of
// the standard vector's interface the installer code uses, with the same
// meanings, so that code compiles against either (runtime/vector.h).
//
// Growth moves the elements by copying their bytes: an element type must not
// point into itself. The installer's element types (LeanText, records of
// texts and numbers) hold heap pointers only.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace saddlebag {

class LeanVectorBase {
protected:
    // Builds the element at `slot` from `value` (a copy or a move).
    using Place = void (*)(void* slot, void* value);
    // Destroys the element at `slot`.
    using Destroy = void (*)(void* slot);

    LeanVectorBase() noexcept : data_(nullptr), size_(0), capacity_(0) {}
    LeanVectorBase(LeanVectorBase&& other) noexcept;
    void swapWith(LeanVectorBase& other) noexcept;

    // Room for at least `count` elements.
    void reserveBytes(std::size_t count, std::size_t elementSize);
    // One more element, placed from `value`, which may be an element of this
    // array.
    void* append(std::size_t elementSize, void* value, Place place);
    // `count` elements placed from `first` (`elementSize` bytes apart) after
    // the current ones.
    void appendRange(std::size_t elementSize, const void* first, std::size_t count, Place place);
    // Destroys every element (when `destroy` is given); keeps the buffer.
    void destroyAll(std::size_t elementSize, Destroy destroy) noexcept;
    // Destroys every element and releases the buffer.
    void release(std::size_t elementSize, Destroy destroy) noexcept;

    void* data_;
    std::size_t size_;
    std::size_t capacity_;
};

template <class T>
class LeanVector : private LeanVectorBase {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    LeanVector() noexcept = default;
    LeanVector(std::size_t count, const T& value) { assign(count, value); }
    LeanVector(const T* first, const T* last) {
        appendRange(sizeof(T), first, static_cast<std::size_t>(last - first), copyInto);
    }
    LeanVector(const LeanVector& other) : LeanVector(other.begin(), other.end()) {}
    LeanVector(LeanVector&& other) noexcept : LeanVectorBase(std::move(other)) {}
    ~LeanVector() { release(sizeof(T), destroyer()); }

    LeanVector& operator=(const LeanVector& other) {
        LeanVector copy(other);
        swapWith(copy);
        return *this;
    }
    LeanVector& operator=(LeanVector&& other) noexcept {
        LeanVector taken(std::move(other));
        swapWith(taken);
        return *this;
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return static_cast<T*>(data_); }
    const T* data() const { return static_cast<const T*>(data_); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

    void reserve(std::size_t count) { reserveBytes(count, sizeof(T)); }
    void clear() noexcept { destroyAll(sizeof(T), destroyer()); }
    void push_back(const T& value) { append(sizeof(T), const_cast<T*>(&value), copyInto); }
    void push_back(T&& value) { append(sizeof(T), &value, moveInto); }
    // `count` copies of `value` in place of the elements.
    void assign(std::size_t count, T value) {
        clear();
        reserve(count);
        for (std::size_t i = 0; i < count; ++i) push_back(value);
    }

private:
    static void copyInto(void* slot, void* value) { ::new (slot) T(*static_cast<const T*>(value)); }
    static void moveInto(void* slot, void* value) {
        ::new (slot) T(std::move(*static_cast<T*>(value)));
    }
    static void destroyAt(void* slot) { static_cast<T*>(slot)->~T(); }
    static constexpr Destroy destroyer() {
        return std::is_trivially_destructible<T>::value ? nullptr : destroyAt;
    }
};

}  // namespace saddlebag
