/*
 * Converts texts between UTF-8 and a numbered ANSI code page: on Windows through the
 * wide-character API with UTF-16 in between, elsewhere through iconv, which names the page "CP"
 * plus its number. Both directions return pure ASCII input unchanged. kUtf8CodePage is a
 * pass-through once toAnsi has checked that the text is well formed. toAnsi stops at the first
 * character the page cannot hold and reports it through `bad`. fromAnsi retries byte by byte after
 * a failed whole-text pass, so each byte that fails on its own becomes U+FFFD.
 */
#include "tools/builder/ansi_encoding.h"

#include <cstdint>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace saddlebag::builder {

namespace {

// Bytes are read as unsigned, so every byte from 0x80 up counts as non-ASCII; an empty string
// counts as ASCII.
bool isAscii(const std::string& s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

#ifdef _WIN32

// Two passes: the call with a null buffer returns the length in wide characters, and the second
// call fills a string of that size. With MB_ERR_INVALID_CHARS, malformed input makes the first
// call return 0, which is reported through `ok`.
std::wstring wideFrom(const std::string& s, unsigned codePage, DWORD flags, bool* ok) {
    *ok = true;
    // A zero-length conversion would be reported as a failure, so empty input is answered here
    // with success.
    if (s.empty()) return std::wstring();
    int n = MultiByteToWideChar(codePage, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) {
        *ok = false;
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, s.data(), static_cast<int>(s.size()), &wide[0], n);
    return wide;
}

#else

// The UTF-8 character of `s` that starts at `at` (for messages).
std::string characterAt(const std::string& s, size_t at) {
    // Continuation bytes have the form 10xxxxxx; for "é" (C3 A9) the scan takes both bytes.
    size_t end = at + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return s.substr(at, end - at);
}

// One conversion through iconv; false at the first byte it cannot convert,
// whose offset in `in` goes to `failedAt`.
bool convert(const char* to, const char* from, const std::string& in, std::string* out,
             size_t* failedAt) {
    // When iconv does not know either name, the failure is reported at offset 0.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *failedAt = 0;
        return false;
    }
    // iconv advances a non-const input pointer, so the text is copied into a mutable buffer.
    std::vector<char> input(in.begin(), in.end());
    char* inPtr = input.data();
    size_t inLeft = input.size();
    out->clear();
    bool ok = true;
    while (inLeft > 0) {
        char buffer[4096];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // E2BIG only means the 4096-byte buffer is full: its output is kept and the loop continues
        // with a fresh buffer. EILSEQ or EINVAL leave inPtr on the byte that failed.
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out->append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char buffer[64];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // A call with null input makes a stateful encoding write its closing shift sequence.
        ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
        out->append(buffer, static_cast<size_t>(outPtr - buffer));
    }
    *failedAt = static_cast<size_t>(inPtr - input.data());
    iconv_close(cd);
    return ok;
}

// 1252 becomes "CP1252".
std::string iconvName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

#endif

}  // namespace

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
static bool validUtf8(const std::string& text) {
    // Decodes each sequence and checks its value, so that malformed input is rejected here rather
    // than passed on.
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4. A stray continuation byte or F8 to FF gives 0, which is rejected.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        // 0x7F >> n keeps the payload bits of the lead byte: 0x1F for n=2, 0x0F for n=3, 0x07 for
        // n=4.
        uint32_t value = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b >> 6) != 2) return false;
            value = (value << 6) | (b & 0x3F);
        }
        // Values below the smallest for their length are overlong: C0 80 decodes to 0, which is
        // below 0x80, so it is refused.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += n;
    }
    return true;
}

bool codePageSupported(unsigned codePage) {
    if (codePage == kUtf8CodePage) return true;
#ifdef _WIN32
    CPINFO info;
    // GetCPInfo succeeds only for code pages known to this Windows installation.
    return codePage != CP_UTF8 && GetCPInfo(codePage, &info) != 0;
#else
    // Tries to open a converter from UTF-8 under the page's iconv name, then closes it again.
    iconv_t cd = iconv_open(iconvName(codePage).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
#endif
}

std::optional<std::string> toAnsi(const std::string& utf8, unsigned codePage, std::string* bad) {
    // The pages the installer meets all agree with ASCII; skip the work.
    if (isAscii(utf8)) return utf8;
    if (codePage == kUtf8CodePage) {
        if (validUtf8(utf8)) return utf8;
        *bad = "invalid UTF-8";
        return std::nullopt;
    }
#ifdef _WIN32
    bool ok = false;
    // The whole text is decoded strictly first, so that malformed UTF-8 is told apart from a
    // character the page lacks.
    std::wstring wide = wideFrom(utf8, CP_UTF8, MB_ERR_INVALID_CHARS, &ok);
    if (!ok) {
        *bad = "invalid UTF-8";
        return std::nullopt;
    }
    // Character by character, so that the one the page lacks can be named.
    std::string out;
    for (size_t i = 0; i < wide.size();) {
        // A high surrogate is converted together with the unit after it: U+1F600 is D83D DE00, so
        // n is 2.
        size_t n = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size()) ? 2 : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        // Without best-fit mapping, a character the page lacks gets the default character, and
        // usedDefault is set.
        int m = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide[i], static_cast<int>(n),
                                    bytes, sizeof bytes, nullptr, &usedDefault);
        if (m <= 0 || usedDefault) {
            // The same units are converted back to UTF-8, so that `bad` names the character the
            // user wrote.
            int u = WideCharToMultiByte(CP_UTF8, 0, &wide[i], static_cast<int>(n), bytes,
                                        sizeof bytes, nullptr, nullptr);
            *bad = std::string(bytes, static_cast<size_t>(u > 0 ? u : 0));
            return std::nullopt;
        }
        out.append(bytes, static_cast<size_t>(m));
        i += n;
    }
    return out;
#else
    std::string out;
    size_t failedAt = 0;
    if (convert(iconvName(codePage).c_str(), "UTF-8", utf8, &out, &failedAt)) return out;
    std::string probe;
    size_t ignored = 0;
    *bad = convert("UTF-16LE", "UTF-8", utf8, &probe, &ignored) ? characterAt(utf8, failedAt)
                                                                : std::string("invalid UTF-8");
    return std::nullopt;
#endif
}

// Tries the whole text first; only after it fails does the slower byte-by-byte pass run.
std::string fromAnsi(const std::string& ansi, unsigned codePage) {
    if (isAscii(ansi) || codePage == kUtf8CodePage) return ansi;
    std::string out;
#ifdef _WIN32
    bool whole = false;
    std::wstring all = wideFrom(ansi, codePage, MB_ERR_INVALID_CHARS, &whole);
    if (whole) {
        int n = WideCharToMultiByte(CP_UTF8, 0, all.data(), static_cast<int>(all.size()), nullptr,
                                    0, nullptr, nullptr);
        out.resize(static_cast<size_t>(n > 0 ? n : 0));
        if (n > 0) {
            WideCharToMultiByte(CP_UTF8, 0, all.data(), static_cast<int>(all.size()), &out[0], n,
                                nullptr, nullptr);
        }
        return out;
    }
    // A byte that needs a following byte cannot convert alone, so it too becomes U+FFFD.
    for (char c : ansi) {
        bool ok = false;
        std::wstring wide = wideFrom(std::string(1, c), codePage, MB_ERR_INVALID_CHARS, &ok);
        if (!ok || wide.empty()) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        char bytes[8];
        int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes,
                                    sizeof bytes, nullptr, nullptr);
        out.append(bytes, static_cast<size_t>(n > 0 ? n : 0));
    }
#else
    size_t failedAt = 0;
    if (convert("UTF-8", iconvName(codePage).c_str(), ansi, &out, &failedAt)) return out;
    // Byte by byte, so that one undefined byte does not hide the rest.
    out.clear();
    for (char c : ansi) {
        std::string one;
        if (convert("UTF-8", iconvName(codePage).c_str(), std::string(1, c), &one, &failedAt)) {
            out += one;
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
#endif
    return out;
}

}  // namespace saddlebag::builder
