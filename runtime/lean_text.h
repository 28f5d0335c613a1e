#pragma once
// The byte string of the installer programs. The standard string inlines its
// short-string buffer handling into every construction, copy and destruction,
// which costs the programs kilobytes across their call sites; this one keeps
// one heap buffer and does everything out of line. It offers the part of the
// standard string's interface the installer code uses, with the same
// meanings, so that code compiles against either (runtime/text.h).
#include <cstddef>

namespace saddlebag {

class LeanText {
public:
    using size_type = std::size_t;
    using value_type = char;
    using iterator = char*;
    using const_iterator = const char*;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    LeanText() noexcept;
    LeanText(const char* text);  // NOLINT: converts like the standard string
    LeanText(const char* text, std::size_t length);
    LeanText(const char* first, const char* last);
    LeanText(std::size_t count, char c);
    LeanText(const LeanText& other);
    LeanText(LeanText&& other) noexcept;
    ~LeanText();

    LeanText& operator=(const LeanText& other);
    LeanText& operator=(LeanText&& other) noexcept;
    LeanText& operator=(const char* text);

    std::size_t size() const { return size_; }
    std::size_t length() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const char* c_str() const { return data_; }
    const char* data() const { return data_; }
    char* data() { return data_; }
    char& operator[](std::size_t i) { return data_[i]; }
    const char& operator[](std::size_t i) const { return data_[i]; }
    char& front() { return data_[0]; }
    const char& front() const { return data_[0]; }
    char& back() { return data_[size_ - 1]; }
    const char& back() const { return data_[size_ - 1]; }
    char* begin() { return data_; }
    char* end() { return data_ + size_; }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }

    void clear();
    void reserve(std::size_t capacity);
    void resize(std::size_t size, char c = '\0');
    void push_back(char c);
    void pop_back();
    void swap(LeanText& other) noexcept;

    LeanText& assign(const char* text, std::size_t length);
    LeanText& assign(const char* text);
    LeanText& assign(const LeanText& other);
    LeanText& append(const char* text, std::size_t length);
    LeanText& append(const char* text);
    LeanText& append(const LeanText& other);
    LeanText& append(const LeanText& other, std::size_t pos, std::size_t count = npos);
    LeanText& append(std::size_t count, char c);
    LeanText& operator+=(const LeanText& other) { return append(other); }
    LeanText& operator+=(const char* text) { return append(text); }
    LeanText& operator+=(char c) {
        push_back(c);
        return *this;
    }
    LeanText& insert(std::size_t pos, const char* text, std::size_t length);
    LeanText& insert(std::size_t pos, const char* text);
    LeanText& insert(std::size_t pos, const LeanText& other);
    LeanText& insert(std::size_t pos, std::size_t count, char c);
    char* insert(const char* at, char c);
    LeanText& erase(std::size_t pos = 0, std::size_t count = npos);
    LeanText& replace(std::size_t pos, std::size_t count, const char* text, std::size_t length);
    LeanText& replace(std::size_t pos, std::size_t count, const char* text);
    LeanText& replace(std::size_t pos, std::size_t count, const LeanText& other);

    LeanText substr(std::size_t pos = 0, std::size_t count = npos) const;

    std::size_t find(const char* text, std::size_t pos, std::size_t length) const;
    std::size_t find(const char* text, std::size_t pos = 0) const;
    std::size_t find(const LeanText& other, std::size_t pos = 0) const;
    std::size_t find(char c, std::size_t pos = 0) const;
    std::size_t rfind(const char* text, std::size_t pos, std::size_t length) const;
    std::size_t rfind(const char* text, std::size_t pos = npos) const;
    std::size_t rfind(const LeanText& other, std::size_t pos = npos) const;
    std::size_t rfind(char c, std::size_t pos = npos) const;
    std::size_t find_first_of(const char* set, std::size_t pos = 0) const;
    std::size_t find_first_of(char c, std::size_t pos = 0) const { return find(c, pos); }
    std::size_t find_last_of(const char* set, std::size_t pos = npos) const;
    std::size_t find_last_of(char c, std::size_t pos = npos) const { return rfind(c, pos); }

    // Negative, zero or positive as the standard string's compare.
    int compare(const char* text) const;
    int compare(const LeanText& other) const;
    int compare(std::size_t pos, std::size_t count, const char* text) const;
    int compare(std::size_t pos, std::size_t count, const LeanText& other) const;

private:
    // Every edit: the `count` bytes at `pos` become `length` bytes of `text`
    // (which may lie inside this string). Positions past the end are taken as
    // the end.
    void splice(std::size_t pos, std::size_t count, const char* text, std::size_t length);
    int compareRange(std::size_t pos, std::size_t count, const char* text,
                     std::size_t length) const;

    char* data_;  // never null, always terminated
    std::size_t size_;
    std::size_t capacity_;  // 0: data_ is the shared empty text, not owned
};

LeanText operator+(const LeanText& left, const LeanText& right);
LeanText operator+(const LeanText& left, const char* right);
LeanText operator+(const char* left, const LeanText& right);
LeanText operator+(const LeanText& left, char right);
LeanText operator+(char left, const LeanText& right);
LeanText operator+(LeanText&& left, const LeanText& right);
LeanText operator+(LeanText&& left, const char* right);
LeanText operator+(LeanText&& left, char right);

bool operator==(const LeanText& left, const LeanText& right);
bool operator==(const LeanText& left, const char* right);
inline bool operator==(const char* left, const LeanText& right) {
    return right == left;
}
inline bool operator!=(const LeanText& left, const LeanText& right) {
    return !(left == right);
}
inline bool operator!=(const LeanText& left, const char* right) {
    return !(left == right);
}
inline bool operator!=(const char* left, const LeanText& right) {
    return !(right == left);
}
inline bool operator<(const LeanText& left, const LeanText& right) {
    return left.compare(right) < 0;
}

}  // namespace saddlebag
