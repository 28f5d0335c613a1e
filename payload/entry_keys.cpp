#include "payload/entry_keys.h"

namespace saddlebag {

EntryKey& EntryKey::text(const char* s) {
    while (*s != '\0' && length_ + 1 < kCapacity) text_[length_++] = *s++;
    text_[length_] = '\0';
    return *this;
}

EntryKey& EntryKey::number(int32_t n) {
    char digits[12];
    int count = 0;
    // Work on the magnitude as unsigned so that INT32_MIN needs no special case.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) digits[count++] = '-';
    while (count > 0 && length_ + 1 < kCapacity) text_[length_++] = digits[--count];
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
