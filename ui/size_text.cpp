#include "ui/size_text.h"

#include "io/decimal.h"

namespace saddlebag {

namespace {
std::string decimal(uint32_t n) {
    char digits[11];
    // Both callers pass less than 2^31.
    int count = formatDecimal(static_cast<int32_t>(n), digits);
    return std::string(digits, static_cast<size_t>(count));
}
}  // namespace

std::string formatSize(uint32_t kb) {
    if (kb < 101376) return decimal(kb) + " Kb";
    return decimal(kb >> 10) + " Mb";
}

std::string fillSpaceLine(const std::string& format, const std::string& required,
                          const std::string& available) {
    const std::string* arguments[] = {&required, &available};
    size_t used = 0;
    std::string line;
    line.reserve(format.size() + required.size() + available.size());
    for (size_t at = 0; at < format.size(); ++at) {
        char c = format[at];
        if (c == '%' && at + 1 < format.size()) {
            char next = format[at + 1];
            if (next == '%') {
                line += '%';
                ++at;
                continue;
            }
            if (next == 's' && used < 2) {
                line += *arguments[used++];
                ++at;
                continue;
            }
        }
        line += c;
    }
    return line;
}

}  // namespace saddlebag
