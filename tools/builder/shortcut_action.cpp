/*
 * Reads a shortcut action into a Shortcut record. The shortcut file and target are required, and
 * the optional texts default to empty. The icon index must fit 32 bits, the window state is looked
 * up in kShowCommands, and an optional hotkey is packed by parseHotkey into one 16-bit value.
 */
#include "tools/builder/project_reader.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "engine/record_vocabulary.h"

namespace saddlebag::builder {

namespace {

uint16_t parseHotkey(const Settings& s, const std::string& text) {
    uint16_t modifiers = 0;
    int key = -1;
    std::string part;
    std::vector<std::string> parts;
    std::stringstream stream(text);
    // The text splits at '+' and each part is trimmed of spaces. Every part but the last must be a
    // modifier word, and the last is the key.
    while (std::getline(stream, part, '+')) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        parts.push_back(part);
    }
    const std::string expected =
        " (expected modifiers and one key joined by +, such as \"Ctrl+Alt+E\"; modifiers Ctrl, "
        "Alt, Shift, Ext; keys A-Z, 0-9, F1-F24, Num0-Num9, Space, Home, End, PageUp, PageDown, "
        "Insert, Delete, Left, Right, Up, Down, Tab, Enter, Esc, Backspace, Pause)";
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = lower(parts[i]);
        bool last = i + 1 == parts.size();
        if (!last) {
            const VocabularyWord* m = findWord(kHotkeyModifiers, p.c_str());
            if (m == nullptr) s.fail("hotkey", "unknown modifier " + inQuotes(parts[i]) + expected);
            // Modifiers are lower-cased before lookup, so "CTRL" and "ctrl" read alike, and their
            // values are ORed together.
            modifiers |= static_cast<uint16_t>(m->value);
            continue;
        }
        // A single letter or digit gives its upper-case character, e.g. "e" gives 0x45. "F5" gives
        // 0x6F + 5 = 0x74, for F1 to F24 only, and "Num3" gives 0x60 + 3 = 0x63. Other words come
        // from kHotkeyKeys, and a last part matching none leaves key at -1.
        if (p.size() == 1 && std::isalnum(static_cast<unsigned char>(p[0]))) {
            key = std::toupper(static_cast<unsigned char>(p[0]));
        } else if (p.size() >= 2 && p[0] == 'f' &&
                   std::all_of(
                       p.begin() + 1, p.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
                   p.size() <= 3 && std::stoi(p.substr(1)) >= 1 && std::stoi(p.substr(1)) <= 24) {
            key = 0x6F + std::stoi(p.substr(1));
        } else if (p.size() == 4 && p.rfind("num", 0) == 0 &&
                   std::isdigit(static_cast<unsigned char>(p[3]))) {
            key = 0x60 + (p[3] - '0');
        } else if (const VocabularyWord* v = findWord(kHotkeyKeys, p.c_str())) {
            key = static_cast<int>(v->value);
        }
    }
    if (key < 0) {
        s.fail("hotkey", "no key in " + inQuotes(text) + expected);
    }
    // Modifiers go in the high byte and the key in the low byte.
    return static_cast<uint16_t>(modifiers << 8 | key);
}

}  // namespace

void ProjectReader::readShortcut(const Settings& s, ProjectAction& action) {
    s.allowOnly({"shortcut", "target", "arguments", "description", "icon", "icon_index",
                 "working_directory", "show", "hotkey"});
    ActionRecord& r = action.record;
    r.type = RecordType::Shortcut;
    r.shortcutFile = payloadText(s, "shortcut", *s.text("shortcut"), true);
    if (r.shortcutFile.empty()) s.fail("shortcut", "the shortcut's file is empty");
    std::optional<std::string> target = s.text("target");
    if (!target || target->empty()) s.fail("target", "missing: what the shortcut starts");
    r.target = payloadText(s, "target", *target, true);
    r.arguments = payloadText(s, "arguments", s.text("arguments").value_or(""), true);
    r.description = payloadText(s, "description", s.text("description").value_or(""), true);
    r.iconFile = payloadText(s, "icon", s.text("icon").value_or(""), true);
    int64_t iconIndex = s.number("icon_index").value_or(0);
    // icon_index defaults to 0 and must fit a signed 32-bit value.
    if (iconIndex < INT32_MIN || iconIndex > INT32_MAX) s.fail("icon_index", "out of range");
    r.iconIndex = static_cast<int32_t>(iconIndex);
    r.workingDirectory =
        payloadText(s, "working_directory", s.text("working_directory").value_or(""), true);
    // The window state defaults to "normal", and the lookup uses the text as written, not
    // lower-cased.
    std::string show = s.text("show").value_or("normal");
    const VocabularyWord* showCommand = findWord(kShowCommands, show.c_str());
    if (showCommand == nullptr) {
        s.fail("show", "unknown window state " + inQuotes(show) +
                           " (expected normal, maximised or minimised)");
    }
    r.showCommand = static_cast<int32_t>(showCommand->value);
    // An absent hotkey leaves r.hotkey as it was; an empty one stores 0.
    if (auto hotkey = s.text("hotkey")) r.hotkey = hotkey->empty() ? 0 : parseHotkey(s, *hotkey);
}

}  // namespace saddlebag::builder
