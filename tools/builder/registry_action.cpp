/*
 * Reads a registry action's table into a RegistryValue record. It takes the root word and key path
 * from "registry", the value name, and the type looked up in kValueTypes, then encodes the data as
 * bytes for that type. Failed vocabulary lookups report the accepted names, built by shownNames.
 */
#include "tools/builder/project_reader.h"

#include <cctype>

#include "engine/record_vocabulary.h"

namespace saddlebag::builder {

namespace {

// The names values are shown by, as "A, B or C".
std::string shownNames(const Vocabulary& vocabulary) {
    // Only words isShownName accepts are listed, joined as "A, B or C"; two words give "A or B"
    // and one gives just "A".
    std::vector<const char*> list;
    for (const VocabularyWord& word : vocabulary) {
        if (isShownName(vocabulary, word)) list.push_back(word.name);
    }
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0) out += i + 1 == list.size() ? " or " : ", ";
        out += list[i];
    }
    return out;
}

}  // namespace

void ProjectReader::readRegistry(const Settings& s, ProjectAction& action) {
    s.allowOnly({"registry", "value", "type", "data"});
    ActionRecord& r = action.record;
    r.type = RecordType::RegistryValue;
    std::string path = *s.text("registry");
    // The path splits at the first backslash: "HKLM\Software\Tool\" gives the root "HKLM" and the
    // key "Software\Tool", with trailing backslashes dropped. A path with no backslash gives an
    // empty key.
    size_t slash = path.find('\\');
    std::string root = path.substr(0, slash);
    const VocabularyWord* rootKey = findWord(kRegistryRoots, root.c_str());
    if (rootKey == nullptr) {
        s.fail("registry", "unknown root " + inQuotes(root) + " (expected " +
                               shownNames(kRegistryRoots) +
                               ", followed by a backslash and the key)");
    }
    r.rootKey = rootKey->value;
    std::string key = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    while (!key.empty() && key.back() == '\\') key.pop_back();

    std::optional<std::string> value = s.text("value");
    if (!value) s.fail("value", "missing: the value's name, or \"@\" for the key's default value");
    // "@" maps to an empty name. keyText then joins key and name with one backslash, e.g.
    // "Software\Tool\" for the default value, which is why a name may not contain a backslash.
    std::string valueName = *value == "@" ? std::string() : *value;
    if (valueName.find('\\') != std::string::npos) {
        s.fail("value",
               "a value name cannot hold a backslash: the installer splits the key and "
               "the value name at the last one");
    }
    r.keyText = payloadText(s, "registry", key + "\\" + valueName, true);

    std::optional<std::string> typeName = s.text("type");
    if (!typeName) s.fail("type", "missing: one of " + shownNames(kValueTypes));
    const VocabularyWord* type = findWord(kValueTypes, typeName->c_str());
    if (type == nullptr) {
        s.fail("type", "unknown type " + inQuotes(*typeName) + " (expected " +
                           shownNames(kValueTypes) + ")");
    }
    r.valueType = type->value;

    const toml::node* data = s.node("data");
    if (data == nullptr) s.fail("data", "missing: the value's data");
    switch (r.valueType) {
        case ValueType::String:
        case ValueType::ExpandString:
            if (!data->is_string()) s.fail("data", "expected a text for " + *typeName);
            // String data gets one terminating NUL after conversion.
            r.data = payloadText(s, "data", *s.text("data"), true) + std::string(1, '\0');
            break;
        case ValueType::Dword: {
            if (!data->is_integer()) s.fail("data", "expected a whole number for REG_DWORD");
            int64_t n = data->as_integer()->get();
            // Both signed and unsigned 32-bit readings are allowed; the cast wraps negatives, so
            // -1 stores 0xFFFFFFFF.
            if (n < -2147483648LL || n > 4294967295LL) {
                s.fail("data",
                       "expected a number from 0 to 4294967295 (or from -2147483648) for "
                       "REG_DWORD");
            }
            uint32_t v = static_cast<uint32_t>(n);
            // Stored low byte first: 0x12345678 becomes 78 56 34 12.
            r.data = std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                                 static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
            break;
        }
        case ValueType::Binary: {
            if (!data->is_string())
                s.fail("data", "expected hex digits in a text, such as \"01 ff 2a\"");
            std::string digits;
            const std::string hex = *s.text("data");
            for (char c : hex) {
                // Spaces, tabs, commas, colons and newlines are dropped before pairing. So "01
                // ff,2a" gives bytes 01 FF 2A, "0 1" gives the single byte 01, and an empty text
                // gives no data.
                if (c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\n') continue;
                if (!std::isxdigit(static_cast<unsigned char>(c))) {
                    s.fail("data", "expected hex digits in pairs, such as \"01 ff 2a\"; found " +
                                       inQuotes(std::string(1, c)));
                }
                digits += c;
            }
            if (digits.size() % 2 != 0) {
                s.fail("data",
                       "expected hex digits in pairs, such as \"01 ff 2a\"; one digit is "
                       "left over");
            }
            for (size_t i = 0; i < digits.size(); i += 2) {
                r.data += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
            }
            break;
        }
        // Every type other than the three above lands here. Each text is converted and
        // NUL-terminated, and one more NUL ends the list: ["a", "b"] gives a\0b\0\0, and an empty
        // list gives a lone NUL.
        default: {  // REG_MULTI_SZ
            if (!data->is_array()) s.fail("data", "expected a list of texts for REG_MULTI_SZ");
            for (const toml::node& item : *data->as_array()) {
                // Item errors point at the item itself rather than at the array.
                if (!item.is_string()) fail(&item, s.setting("data"), "expected a list of texts");
                std::string text(item.as_string()->get());
                if (text.empty()) {
                    fail(&item, s.setting("data"),
                         "an empty text would end the list early (REG_MULTI_SZ ends at an empty "
                         "string)");
                }
                r.data += payloadText(s, "data", text, true) + std::string(1, '\0');
            }
            r.data.push_back('\0');
            break;
        }
    }
}

}  // namespace saddlebag::builder
