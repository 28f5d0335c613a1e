/*
 * Produces the RTF licence the dialog shows: RTF input is returned unchanged, and plain text
 * becomes a one-font RTF document in the given code page.
 */
#include "tools/builder/license_rtf.h"

#include <cstdio>

namespace saddlebag::builder {

std::string licenseAsRtf(const std::string& content, const std::string& ansi, unsigned codePage) {
    // Content that already begins with "{\rtf" is passed through byte for byte, and ansi is
    // ignored.
    if (content.rfind("{\\rtf", 0) == 0) return content;
    std::string rtf = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage) +
                      "\\deff0{\\fonttbl{\\f0\\fswiss MS Shell Dlg;}}\\f0\\fs16 ";
    for (size_t i = 0; i < ansi.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        // Carriage returns are dropped, so CRLF and LF line ends both become one \par.
        if (c == '\r') continue;
        if (c == '\n') {
            rtf += "\\par\r\n";
        } else if (c == '\\' || c == '{' || c == '}') {
            rtf += '\\';
            rtf += static_cast<char>(c);
        } else if (c >= 0x80) {
            char escaped[8];
            // Bytes from 0x80 up become hex escapes, so 0xE9 is written as \'e9; the \ansicpg
            // header tells the reader which code page they belong to.
            std::snprintf(escaped, sizeof escaped, "\\'%02x", c);
            rtf += escaped;
        } else {
            rtf += static_cast<char>(c);
        }
    }
    return rtf + "}";
}

}  // namespace saddlebag::builder
