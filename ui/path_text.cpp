/*
 * Shapes paths for the file label and the free-space query, and turns byte counts into Kb.
 */
#include "ui/path_text.h"

#include "engine/ansi_text.h"

namespace saddlebag {

Text abbreviatePath(const Text& text, size_t limit) {
    // Character by character: a trail byte 0x5C is not a backslash.
    size_t first = Text::npos;
    size_t last = Text::npos;
    for (size_t at = 0; at < text.size(); at = nextCharacter(text, at)) {
        if (text[at] != '\\') continue;
        if (first == Text::npos) first = at;
        last = at;
    }
    if (first == Text::npos || last - first < 2 || text.size() < limit) return text;
    // Example, limit 5: "C:\a\b\c.txt" has its first backslash at 2 and its last at 6, giving
    // "C:\...\c.txt".
    return text.substr(0, first + 1) + "..." + text.substr(last);
}

Text freeSpaceRoot(const Text& path) {
    // A UNC path is kept whole, with a single backslash ensured at its end; a multibyte trail byte
    // is not taken for one.
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        bool endsInBackslash = false;
        for (size_t at = 0; at < path.size();) {
            size_t next = nextCharacter(path, at);
            endsInBackslash = next - at == 1 && path[at] == '\\';
            at = next;
        }
        return endsInBackslash ? path : path + "\\";
    }
    // "C:\Tools" gives "C:".
    return path.substr(0, 2);
}

int32_t kbFromBytes(uint64_t bytes) {
    uint64_t kb = bytes >> 10;
    // Clamped to the largest signed count rather than wrapping negative.
    return kb > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(kb);
}

}  // namespace saddlebag
