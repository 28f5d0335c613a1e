#pragma once
// The licence text handed to the rich-edit control piece by piece.
#include <cstdint>
#include <string>

namespace saddlebag {

// What is left of the text to stream.
struct LicenseCursor {
    const char* next = nullptr;
    size_t remaining = 0;
};

// Moves up to `requested` bytes from the front of the cursor's text into
// `buffer` and answers how many; 0 once the text is used up.
int32_t takeLicenseChunk(LicenseCursor& cursor, uint8_t* buffer, int32_t requested);

}  // namespace saddlebag
