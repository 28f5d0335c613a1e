#pragma once
// The one comparison that orders the name index and decides a lookup. Names
// count up to their first zero byte.
#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace saddlebag {

inline int compareNames(const char* a, const char* b) {
#ifdef _WIN32
    // Case-sensitive and locale-aware, as the installers' writers expect.
    return lstrcmpA(a, b);
#else
    // Host tools have no lstrcmpA: there the index is ordered bytewise and a
    // lookup matches the bytes exactly.
    return std::strcmp(a, b);
#endif
}

}  // namespace saddlebag
