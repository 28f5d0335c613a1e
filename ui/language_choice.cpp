/*
 * Finds a payload language by its numeric id, comparing each language's id entry with the id
 * written in decimal. The start language falls back to US English and then to language 0.
 */
#include "ui/language_choice.h"

#include "io/decimal.h"
#include "payload/entry_keys.h"

namespace saddlebag {

namespace {
constexpr uint16_t kUsEnglish = 1033;
}

int32_t findLanguageNumber(PayloadArchive& payload, uint16_t languageId) {
    char digits[11];
    // A 16-bit id has at most five digits ("65535"), well within the buffer.
    Text wanted(digits, static_cast<size_t>(formatDecimal(languageId, digits)));
    for (int32_t n = 0;; ++n) {
        Text id = payload.readText(languageIdKey(n).c_str());
        if (id.empty()) return -1;
        if (id == wanted) return n;
    }
}

int32_t startLanguageNumber(PayloadArchive& payload, uint16_t systemLanguageId) {
    int32_t n = findLanguageNumber(payload, systemLanguageId);
    if (n < 0) n = findLanguageNumber(payload, kUsEnglish);
    return n < 0 ? 0 : n;
}

}  // namespace saddlebag
