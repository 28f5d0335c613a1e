/*
 * Byte helpers for text in the ANSI code page. On Windows the system decides which bytes lead a
 * double-byte character and how a byte is upper-cased; other builds treat text as single-byte
 * ASCII. trimBackslashes uses nextCharacter to step over whole characters.
 */
#include "engine/ansi_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace saddlebag {

#ifdef _WIN32
bool isLeadByte(uint8_t byte) {
    return IsDBCSLeadByte(byte) != 0;
}

uint8_t upperCaseByte(uint8_t byte) {
    // CharUpperA works in place on a NUL-terminated string, so the byte is wrapped in a two-byte
    // buffer.
    char text[2] = {static_cast<char>(byte), '\0'};
    CharUpperA(text);
    return static_cast<uint8_t>(text[0]);
}
#else
bool isLeadByte(uint8_t) {
    return false;
}

uint8_t upperCaseByte(uint8_t byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}
#endif

Text trimBackslashes(const Text& text, bool leading, bool trailing) {
    size_t begin = 0;
    if (leading) {
        while (begin < text.size() && text[begin] == '\\') ++begin;
    }
    // The end of the last character that is not a backslash.
    size_t end = begin;
    for (size_t at = begin; at < text.size();) {
        size_t next = nextCharacter(text, at);
        if (!trailing || text[at] != '\\' || next - at != 1) end = next;
        at = next;
    }
    // Without trailing trimming, the loop's result is dropped and the text runs to its end.
    if (!trailing) end = text.size();
    return text.substr(begin, end - begin);
}

}  // namespace saddlebag
