/*
 * Implements LeanText, a growable byte string that keeps its bytes in one heap buffer with a zero
 * after the last byte, or points at a shared one-byte empty text while it owns nothing. Most edits
 * (assign, append, insert, erase, replace, push_back) go through splice. splice either shifts
 * bytes in place or copies them into a new buffer that is half again as large. Only append(count,
 * c) and reserve allocate on their own. Searches and comparisons work on raw bytes with memcmp,
 * clamping positions past the end or returning npos. The free operators build their results with
 * append and push_back.
 */
#include "runtime/lean_text.h"

#include <cstring>
#include <new>
#include <utility>

namespace saddlebag {

namespace {

// Not const because clear and in-place splices write its terminator; they always write '\0', so
// the shared buffer keeps holding the empty text.
char emptyText[1] = {'\0'};

// Allocation through plain new: a failure ends the installer programs the way
// every other failed allocation does (runtime/lean_runtime.cpp).
char* allocate(std::size_t capacity) {
    // Allocates one byte more for the terminating zero, so capacity counts only the bytes before
    // it.
    return static_cast<char*>(::operator new(capacity + 1));
}

// Gives the number of bytes from pos that count can cover; e.g. size 10, pos 4 and count npos give
// 6, and pos 11 gives 0.
std::size_t clampedCount(std::size_t size, std::size_t pos, std::size_t count) {
    if (pos > size) return 0;
    return count > size - pos ? size - pos : count;
}

}  // namespace

LeanText::LeanText() noexcept : data_(emptyText), size_(0), capacity_(0) {}

LeanText::LeanText(const char* text) : LeanText() {
    append(text);
}

LeanText::LeanText(const char* text, std::size_t length) : LeanText() {
    append(text, length);
}

LeanText::LeanText(const char* first, const char* last) : LeanText() {
    append(first, static_cast<std::size_t>(last - first));
}

LeanText::LeanText(std::size_t count, char c) : LeanText() {
    append(count, c);
}

LeanText::LeanText(const LeanText& other) : LeanText() {
    append(other.data_, other.size_);
}

// Takes other's buffer as it is and leaves other as the unowned empty text, so other's destructor
// frees nothing.
LeanText::LeanText(LeanText&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = emptyText;
    other.size_ = 0;
    other.capacity_ = 0;
}

LeanText::~LeanText() {
    // Capacity 0 marks the shared empty text, which must never be passed to delete.
    if (capacity_ != 0) ::operator delete(data_);
}

LeanText& LeanText::operator=(const LeanText& other) {
    return assign(other.data_, other.size_);
}

LeanText& LeanText::operator=(LeanText&& other) noexcept {
    // After the swap, other owns the old buffer; clear empties it but keeps the buffer, which
    // other's destructor frees later.
    swap(other);
    other.clear();
    return *this;
}

LeanText& LeanText::operator=(const char* text) {
    return assign(text);
}

void LeanText::clear() {
    size_ = 0;
    data_[0] = '\0';  // the shared empty text is written with its own value only
}

void LeanText::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    char* grown = allocate(capacity);
    // Copies size_ + 1 bytes so the terminator comes along and data_ stays terminated.
    std::memcpy(grown, data_, size_ + 1);
    if (capacity_ != 0) ::operator delete(data_);
    data_ = grown;
    capacity_ = capacity;
}

void LeanText::resize(std::size_t size, char c) {
    if (size <= size_) {
        erase(size);
    } else {
        append(size - size_, c);
    }
}

void LeanText::push_back(char c) {
    splice(size_, 0, &c, 1);
}

void LeanText::pop_back() {
    data_[--size_] = '\0';
}

void LeanText::swap(LeanText& other) noexcept {
    char* data = data_;
    std::size_t size = size_, capacity = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = data;
    other.size_ = size;
    other.capacity_ = capacity;
}

LeanText& LeanText::assign(const char* text, std::size_t length) {
    splice(0, size_, text, length);
    return *this;
}

LeanText& LeanText::assign(const char* text) {
    return assign(text, std::strlen(text));
}

LeanText& LeanText::assign(const LeanText& other) {
    return assign(other.data_, other.size_);
}

LeanText& LeanText::append(const char* text, std::size_t length) {
    splice(size_, 0, text, length);
    return *this;
}

LeanText& LeanText::append(const char* text) {
    return append(text, std::strlen(text));
}

LeanText& LeanText::append(const LeanText& other) {
    return append(other.data_, other.size_);
}

LeanText& LeanText::append(const LeanText& other, std::size_t pos, std::size_t count) {
    if (pos > other.size_) return *this;
    return append(other.data_ + pos, clampedCount(other.size_, pos, count));
}

LeanText& LeanText::append(std::size_t count, char c) {
    std::size_t at = size_;
    // Grows to the needed size plus half the current size; e.g. size 4, capacity 4 and count 2
    // give capacity 8. When the bytes fit, reserve is given capacity_ and does nothing. Only c is
    // written, so text inside the string cannot arise here as it can in splice.
    reserve(size_ + count > capacity_ ? size_ + count + size_ / 2 : capacity_);
    std::memset(data_ + at, c, count);
    size_ += count;
    data_[size_] = '\0';
    return *this;
}

LeanText& LeanText::insert(std::size_t pos, const char* text, std::size_t length) {
    splice(pos, 0, text, length);
    return *this;
}

LeanText& LeanText::insert(std::size_t pos, const char* text) {
    return insert(pos, text, std::strlen(text));
}

LeanText& LeanText::insert(std::size_t pos, const LeanText& other) {
    return insert(pos, other.data_, other.size_);
}

LeanText& LeanText::insert(std::size_t pos, std::size_t count, char c) {
    LeanText run(count, c);
    return insert(pos, run.data_, run.size_);
}

char* LeanText::insert(const char* at, char c) {
    // Takes the position before splice, which may move the bytes to a new buffer and leave at
    // dangling; the result is rebuilt from the new data_.
    std::size_t pos = static_cast<std::size_t>(at - data_);
    splice(pos, 0, &c, 1);
    return data_ + pos;
}

LeanText& LeanText::erase(std::size_t pos, std::size_t count) {
    splice(pos, count, nullptr, 0);
    return *this;
}

LeanText& LeanText::replace(std::size_t pos, std::size_t count, const char* text,
                            std::size_t length) {
    splice(pos, count, text, length);
    return *this;
}

LeanText& LeanText::replace(std::size_t pos, std::size_t count, const char* text) {
    return replace(pos, count, text, std::strlen(text));
}

LeanText& LeanText::replace(std::size_t pos, std::size_t count, const LeanText& other) {
    return replace(pos, count, other.data_, other.size_);
}

LeanText LeanText::substr(std::size_t pos, std::size_t count) const {
    if (pos > size_) return LeanText();
    return LeanText(data_ + pos, clampedCount(size_, pos, count));
}

std::size_t LeanText::find(const char* text, std::size_t pos, std::size_t length) const {
    // With length 0, any pos up to size_ matches at pos itself, as the standard string's find
    // does.
    if (pos > size_ || length > size_ - pos) return npos;
    for (std::size_t at = pos; at + length <= size_; ++at)
        if (std::memcmp(data_ + at, text, length) == 0) return at;
    return npos;
}

std::size_t LeanText::find(const char* text, std::size_t pos) const {
    return find(text, pos, std::strlen(text));
}

std::size_t LeanText::find(const LeanText& other, std::size_t pos) const {
    return find(other.data_, pos, other.size_);
}

std::size_t LeanText::find(char c, std::size_t pos) const {
    return find(&c, pos, 1);
}

std::size_t LeanText::rfind(const char* text, std::size_t pos, std::size_t length) const {
    if (length > size_) return npos;
    // The last start is the smaller of size_ - length and pos. The loop walks down toward 0 and
    // checks for 0 before decrementing, so it never wraps.
    std::size_t at = size_ - length;
    if (pos < at) at = pos;
    for (;; --at) {
        if (std::memcmp(data_ + at, text, length) == 0) return at;
        if (at == 0) return npos;
    }
}

std::size_t LeanText::rfind(const char* text, std::size_t pos) const {
    return rfind(text, pos, std::strlen(text));
}

std::size_t LeanText::rfind(const LeanText& other, std::size_t pos) const {
    return rfind(other.data_, pos, other.size_);
}

std::size_t LeanText::rfind(char c, std::size_t pos) const {
    return rfind(&c, pos, 1);
}

std::size_t LeanText::find_first_of(const char* set, std::size_t pos) const {
    for (std::size_t at = pos; at < size_; ++at)
        if (std::strchr(set, data_[at]) != nullptr && data_[at] != '\0') return at;
    return npos;
}

std::size_t LeanText::find_last_of(const char* set, std::size_t pos) const {
    if (size_ == 0) return npos;
    std::size_t at = pos < size_ ? pos : size_ - 1;
    for (;; --at) {
        if (std::strchr(set, data_[at]) != nullptr && data_[at] != '\0') return at;
        if (at == 0) return npos;
    }
}

int LeanText::compareRange(std::size_t pos, std::size_t count, const char* text,
                           std::size_t length) const {
    // Positions past the end compare as an empty range. When the common bytes agree, the shorter
    // side orders first; e.g. "ab" against "abc" gives -1.
    if (pos > size_) pos = size_;
    count = clampedCount(size_, pos, count);
    std::size_t common = count < length ? count : length;
    // Skips memcmp when there are no bytes to compare.
    int order = common == 0 ? 0 : std::memcmp(data_ + pos, text, common);
    if (order != 0) return order;
    return count < length ? -1 : count > length ? 1 : 0;
}

int LeanText::compare(const char* text) const {
    return compareRange(0, size_, text, std::strlen(text));
}

int LeanText::compare(const LeanText& other) const {
    return compareRange(0, size_, other.data_, other.size_);
}

int LeanText::compare(std::size_t pos, std::size_t count, const char* text) const {
    return compareRange(pos, count, text, std::strlen(text));
}

int LeanText::compare(std::size_t pos, std::size_t count, const LeanText& other) const {
    return compareRange(pos, count, other.data_, other.size_);
}

void LeanText::splice(std::size_t pos, std::size_t count, const char* text, std::size_t length) {
    if (pos > size_) pos = size_;
    count = clampedCount(size_, pos, count);
    // kept is the bytes that survive, tail is the bytes after the replaced range that must move,
    // and size is the result; e.g. size 10, pos 2, count 3 and length 5 give kept 7, size 12 and
    // tail 5.
    std::size_t kept = size_ - count;
    std::size_t size = kept + length;
    std::size_t tail = kept - pos;
    bool fits = length <= capacity_ - kept;
    // The range test includes the terminator byte. A zero-length text is never treated as lying
    // inside, since nothing is read from it.
    if (!fits || (text >= data_ && text < data_ + size_ + 1 && length != 0)) {
        // A new buffer: grown by half again so that appending one byte at a
        // time stays linear, and safe when `text` lies inside this string.
        std::size_t capacity = fits ? capacity_ : size + size / 2;
        char* fresh = allocate(capacity);
        std::memcpy(fresh, data_, pos);
        if (length != 0) std::memcpy(fresh + pos, text, length);
        // Copies tail + 1 bytes so the terminator goes to the new buffer as well.
        std::memcpy(fresh + pos + length, data_ + pos + count, tail + 1);
        if (capacity_ != 0) ::operator delete(data_);
        data_ = fresh;
        capacity_ = capacity;
    } else {
        // Uses memmove because the tail's old and new places may overlap, and moves the tail
        // before text is copied into the gap; tail + 1 carries the terminator.
        std::memmove(data_ + pos + length, data_ + pos + count, tail + 1);
        if (length != 0) std::memcpy(data_ + pos, text, length);
    }
    size_ = size;
}

LeanText operator+(const LeanText& left, const LeanText& right) {
    LeanText joined;
    joined.reserve(left.size() + right.size());
    // append returns a reference, so std::move makes the return a move of joined rather than a
    // copy.
    return std::move(joined.append(left).append(right));
}

LeanText operator+(const LeanText& left, const char* right) {
    LeanText joined(left);
    return std::move(joined.append(right));
}

LeanText operator+(const char* left, const LeanText& right) {
    LeanText joined(left);
    return std::move(joined.append(right));
}

LeanText operator+(const LeanText& left, char right) {
    LeanText joined(left);
    joined.push_back(right);
    return joined;
}

LeanText operator+(char left, const LeanText& right) {
    LeanText joined(&left, 1);
    return std::move(joined.append(right));
}

LeanText operator+(LeanText&& left, const LeanText& right) {
    return std::move(left.append(right));
}

LeanText operator+(LeanText&& left, const char* right) {
    return std::move(left.append(right));
}

LeanText operator+(LeanText&& left, char right) {
    left.push_back(right);
    // left is a named reference, so it is moved out explicitly; returning it plainly would copy
    // it.
    return std::move(left);
}

bool operator==(const LeanText& left, const LeanText& right) {
    // Compares sizes first so memcmp only sees buffers of equal length, and zero bytes inside
    // either string count. The char* form below stops at right's terminator instead.
    return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size()) == 0;
}

bool operator==(const LeanText& left, const char* right) {
    return left.compare(right) == 0;
}

}  // namespace saddlebag
