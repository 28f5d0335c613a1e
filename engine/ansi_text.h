#pragma once
// Text in the system's ANSI code page: bytes, possibly with double-byte
// characters, searched character by character.
#include <cstddef>
#include <cstdint>
#include "runtime/text.h"

namespace saddlebag {

// Whether `byte` begins a double-byte character. On Windows the code page
// decides; host builds see single-byte text only.
bool isLeadByte(uint8_t byte);

// Index of the character after the one starting at `at`.
inline size_t nextCharacter(const Text& text, size_t at) {
    return at + ((isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size()) ? 2 : 1);
}

// `byte` upper-cased as a character of the code page on its own.
uint8_t upperCaseByte(uint8_t byte);

// The text without every leading (then every trailing) backslash, stepping
// character by character so that a trail byte 0x5C is never taken for one.
Text trimBackslashes(const Text& text, bool leading, bool trailing);

}  // namespace saddlebag
