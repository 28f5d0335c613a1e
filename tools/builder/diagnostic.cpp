/*
 * Formats a Diagnostic as one line; the position, kind and setting are each left out when zero or
 * empty.
 */
#include "tools/builder/diagnostic.h"

namespace saddlebag::builder {

std::string Diagnostic::text(const std::string& kind) const {
    std::string out = file;
    if (line != 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
    out += ": ";
    if (!kind.empty()) out += kind + ": ";
    if (!setting.empty()) out += setting + ": ";
    return out + message;
}

}  // namespace saddlebag::builder
