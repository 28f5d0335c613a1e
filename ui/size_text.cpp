/*
 * Turns kilobyte counts into short size text, and fills a line format's "%s" slots with two given
 * texts while copying every other character as it stands.
 */
#include "ui/size_text.h"

#include "io/decimal.h"

namespace saddlebag {

namespace {
Text decimal(uint32_t n) {
    char digits[11];
    // Both callers pass less than 2^31.
    int count = formatDecimal(static_cast<int32_t>(n), digits);
    return Text(digits, static_cast<size_t>(count));
}
}  // namespace

Text formatSize(uint32_t kb) {
    // Example: 101375 gives "101375 Kb", while 101376 shifts right by 10 to 99 and gives "99 Mb";
    // the shift drops any remainder.
    if (kb < 101376) return decimal(kb) + " Kb";
    return decimal(kb >> 10) + " Mb";
}

Text fillSpaceLine(const Text& format, const Text& required, const Text& available) {
    const Text* arguments[] = {&required, &available};
    size_t used = 0;
    Text line;
    // This is enough for any result, since each argument replaces two format characters and is
    // used at most once.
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
