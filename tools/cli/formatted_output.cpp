/*
 * Formats printf-style arguments into a string whose size a first measuring pass finds, then
 * writes that string to the given stream.
 */
#include "tools/cli/formatted_output.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace saddlebag::cli {

void printTo(std::ostream& out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    // This pass uses up `arguments`, so the copy made before it feeds the real pass; the extra
    // byte holds the terminating zero, dropped afterwards.
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, again);
        text.pop_back();
        out << text;
    }
    va_end(again);
}

}  // namespace saddlebag::cli
