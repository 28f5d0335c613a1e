// The words and the name lookup only the host tools use; kept out of
// record_vocabulary.cpp so that the installer, which links that file for its
// log, does not carry them.
#include "engine/record_vocabulary.h"

namespace saddlebag {

namespace {

// Value type names are matched case-sensitively, and each value has exactly one name.
const VocabularyWord kValueTypeWords[] = {{"REG_SZ", ValueType::String},
                                          {"REG_EXPAND_SZ", ValueType::ExpandString},
                                          {"REG_BINARY", ValueType::Binary},
                                          {"REG_DWORD", ValueType::Dword},
                                          {"REG_MULTI_SZ", ValueType::MultiString}};

// The "-ised" spellings come first, so nameOf shows them and the "-ized" ones are only accepted.
const VocabularyWord kShowWords[] = {
    {"normal", 1}, {"maximised", 3}, {"maximized", 3}, {"minimised", 7}, {"minimized", 7}};

// "read-only" precedes "readonly", so it is the shown name.
const VocabularyWord kAttributeWords[] = {
    {"read-only", FileAttribute::ReadOnly}, {"readonly", FileAttribute::ReadOnly},
    {"hidden", FileAttribute::Hidden},      {"system", FileAttribute::System},
    {"archive", FileAttribute::Archive},    {"normal", FileAttribute::Normal}};

// "Ctrl" precedes "Control", so it is the shown name.
const VocabularyWord kModifierWords[] = {{"Ctrl", HotkeyModifier::Control},
                                         {"Control", HotkeyModifier::Control},
                                         {"Alt", HotkeyModifier::Alt},
                                         {"Shift", HotkeyModifier::Shift},
                                         {"Ext", HotkeyModifier::Extended}};

// Virtual-key codes.
const VocabularyWord kKeyWords[] = {
    {"Space", 0x20},     {"PageUp", 0x21}, {"PgUp", 0x21},   {"PageDown", 0x22}, {"PgDn", 0x22},
    {"End", 0x23},       {"Home", 0x24},   {"Left", 0x25},   {"Up", 0x26},       {"Right", 0x27},
    {"Down", 0x28},      {"Insert", 0x2D}, {"Ins", 0x2D},    {"Delete", 0x2E},   {"Del", 0x2E},
    {"Tab", 0x09},       {"Enter", 0x0D},  {"Return", 0x0D}, {"Esc", 0x1B},      {"Escape", 0x1B},
    {"Backspace", 0x08}, {"Pause", 0x13}};

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Walks both strings until either ends and matches only when both end together, so "Del" does not
// match "Delete". With foldCase, only ASCII A to Z are folded.
bool sameName(const char* a, const char* b, bool foldCase) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (foldCase ? foldAscii(*a) != foldAscii(*b) : *a != *b) return false;
    }
    return *a == *b;
}

}  // namespace

// Only the value types are read case-sensitively; every other vocabulary here folds case.
const Vocabulary kValueTypes = vocabularyOf(kValueTypeWords, false);
const Vocabulary kShowCommands = vocabularyOf(kShowWords, true);
const Vocabulary kFileAttributes = vocabularyOf(kAttributeWords, true);
const Vocabulary kHotkeyModifiers = vocabularyOf(kModifierWords, true);
const Vocabulary kHotkeyKeys = vocabularyOf(kKeyWords, true);

// Linear search that returns the first match. For example, "pgup" in kHotkeyKeys finds the "PgUp"
// entry.
const VocabularyWord* findWord(const Vocabulary& vocabulary, const char* name) {
    for (const VocabularyWord& word : vocabulary) {
        if (sameName(word.name, name, vocabulary.foldCase)) return &word;
    }
    return nullptr;
}

// Compares name pointers, so only the first entry of a value counts as shown. "PgUp" gives false
// because nameOf returns "PageUp".
bool isShownName(const Vocabulary& vocabulary, const VocabularyWord& word) {
    return nameOf(vocabulary, word.value) == word.name;
}

}  // namespace saddlebag
