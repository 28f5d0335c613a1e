/*
 * Builds entry names by appending text and decimal numbers to an EntryKey in a chain, so that each
 * helper below spells one structured name: actionFileKey(2, 5) gives 2\5.f and controlTextKey(0,
 * 201, 3) gives l\0\201.3.
 */
#include "payload/entry_keys.h"

#include "io/decimal.h"

namespace saddlebag {

// Copying stops when the text ends or only the terminator's byte is left, so a key holds at most
// 63 characters and a longer name is cut silently.
EntryKey& EntryKey::text(const char* s) {
    while (*s != '\0' && length_ + 1 < kCapacity) text_[length_++] = *s++;
    text_[length_] = '\0';
    return *this;
}

EntryKey& EntryKey::number(int32_t n) {
    // Eleven bytes fit the longest 32-bit value, a sign and ten digits; the returned count, not a
    // terminator, bounds the copy.
    char digits[11];
    int count = formatDecimal(n, digits);
    for (int i = 0; i < count && length_ + 1 < kCapacity; ++i) text_[length_++] = digits[i];
    text_[length_] = '\0';
    return *this;
}

EntryKey componentFlagsKey(int c) {
    return EntryKey().number(c).text("\\flags");
}
EntryKey componentNameKey(int c) {
    return EntryKey().number(c).text("\\name");
}
EntryKey componentDescriptionKey(int c) {
    return EntryKey().number(c).text("\\descr");
}
EntryKey actionRecordKey(int c, int a) {
    return EntryKey().number(c).text("\\").number(a);
}
EntryKey actionFileKey(int c, int a) {
    return actionRecordKey(c, a).text(keys::kFileContentSuffix);
}
EntryKey languageNameKey(int l) {
    return EntryKey().text("l\\").number(l).text("\\name");
}
EntryKey languageIdKey(int l) {
    return EntryKey().text("l\\").number(l).text("\\id");
}
EntryKey languageMessageKey(int l, int m) {
    return EntryKey().text("l\\").number(l).text("\\_").number(m);
}
EntryKey controlTextKey(int l, int d, int c) {
    return EntryKey().text("l\\").number(l).text("\\").number(d).text(".").number(c);
}

}  // namespace saddlebag
