/*
 * Turns the raw numbers and bytes of action records into the words that `info` prints. Names come
 * from the vocabulary tables, and a value without a name falls back to its number in hex or
 * decimal. The text and JSON printers both call these functions, so the two forms spell values the
 * same way.
 */
#include "tools/saddlebag/info_words.h"

#include <cstdio>

#include "engine/record_vocabulary.h"

namespace saddlebag::commands {

const char* valueTypeName(uint32_t type) {
    return nameOf(kValueTypes, type);
}

std::string rootName(uint32_t root) {
    // A root without a name is printed as eight hex digits, so 42 gives "0x0000002A".
    if (const char* name = nameOf(kRegistryRoots, root)) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", root);
    return text;
}

std::string showName(int32_t show) {
    // An unknown state is printed as a signed decimal, so -1 stays "-1".
    const char* name = nameOf(kShowCommands, static_cast<uint32_t>(show));
    return name != nullptr ? std::string(name) : std::to_string(show);
}

std::string hotkeyText(uint16_t hotkey) {
    if (hotkey == 0) return "";
    std::string text;
    // The high byte holds the modifier bits and the low byte the key. Each set modifier with a
    // shown name adds "Name+" in table order.
    uint8_t modifiers = static_cast<uint8_t>(hotkey >> 8);
    for (const VocabularyWord& modifier : kHotkeyModifiers) {
        if ((modifiers & modifier.value) != 0 && isShownName(kHotkeyModifiers, modifier)) {
            text += std::string(modifier.name) + "+";
        }
    }
    uint8_t key = static_cast<uint8_t>(hotkey);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        text += static_cast<char>(key);
    } else if (key >= 0x70 && key <= 0x87) {
        text += "F" + std::to_string(key - 0x6F);
    } else if (key >= 0x60 && key <= 0x69) {
        text += "Num" + std::to_string(key - 0x60);
    } else if (const char* name = nameOf(kHotkeyKeys, key)) {
        text += name;
    } else {
        // A key with no name is printed as two hex digits.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", key);
        text += hex;
    }
    return text;
}

std::string attributeWords(uint32_t attributes) {
    std::string out;
    // rest starts with all bits and loses each bit that has a shown name. Any bits left are
    // printed as a single hex number after the names. If only 0x1 and 0x2 had shown names, 0x103
    // would end with "0x100". Zero gives "none".
    uint32_t rest = attributes;
    for (const VocabularyWord& word : kFileAttributes) {
        if ((attributes & word.value) != 0 && isShownName(kFileAttributes, word)) {
            out += std::string(out.empty() ? "" : ", ") + word.name;
            rest &= ~word.value;
        }
    }
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", rest);
        out += std::string(out.empty() ? "" : ", ") + hex;
    }
    return out.empty() ? "none" : out;
}

std::string fileTimeText(FileTimeValue t) {
    // A FILETIME counts 100-nanosecond ticks, 10,000,000 per second. Subtracting 11644473600
    // seconds moves the count from 1601-01-01 to 1970-01-01.
    uint64_t ticks = (static_cast<uint64_t>(t.high) << 32) | t.low;
    int64_t seconds = static_cast<int64_t>(ticks / 10000000) - 11644473600;
    uint32_t fraction = static_cast<uint32_t>(ticks % 10000000);
    // Floor division handles times before 1970: seconds -1 gives days -1 and secondOfDay 86399,
    // which is 23:59:59 on the day before.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    // Civil date from days since 1970-01-01.
    int64_t z = days + 719468;
    // Years are counted from March so that a leap day falls last. Each era is 400 years of 146097
    // days, with floor division for negative counts. Days 0 gives z 719468, era 4, doe 135080, yoe
    // 369, doy 306, mp 10, d 1 and m 1, which is 1970-01-01.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February of the next year; that
    // is why y is raised when m <= 2.
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                  static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                  static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    std::string out = text;
    // The fraction is added as 7 digits only when nonzero; 5,000,000 ticks give ".5000000".
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%07u", fraction);
        out += text;
    }
    return out + "Z";
}

std::string hexBytes(const std::string& data) {
    std::string out;
    for (unsigned char c : data) {
        char hex[4];
        // Four bytes hold a space, two hex digits and the terminating NUL.
        std::snprintf(hex, sizeof hex, "%s%02x", out.empty() ? "" : " ", c);
        out += hex;
    }
    return out;
}

std::vector<std::string> multiStrings(const std::string& data) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        // Stops at the first empty string, so "a\0b\0\0" gives ["a", "b"] and anything after a
        // double NUL is dropped. Data without a NUL gives a single item.
        if (end == start) break;  // the closing empty string
        list.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

}  // namespace saddlebag::commands
