#pragma once
// The words of action records and the installation log: registry roots, value
// types, window states, file attributes, hotkey keys and modifiers, and the
// log's record codes. One table per kind serves both directions, so the
// builder reads the same names that `info` and the log write.
#include <cstdint>

namespace saddlebag {

struct VocabularyWord {
    const char* name;
    uint32_t value;
};

// A kind of word. The first word of a value is the name it is shown by; later
// words of the same value are other accepted spellings.
struct Vocabulary {
    const VocabularyWord* first;
    const VocabularyWord* last;  // one past the end
    bool foldCase;               // names are read without regard to case

    const VocabularyWord* begin() const { return first; }
    const VocabularyWord* end() const { return last; }
};

namespace RegistryRoot {
constexpr uint32_t ClassesRoot = 0x80000000;
constexpr uint32_t CurrentUser = 0x80000001;
constexpr uint32_t LocalMachine = 0x80000002;
constexpr uint32_t Users = 0x80000003;
constexpr uint32_t CurrentConfig = 0x80000005;
}  // namespace RegistryRoot

namespace ValueType {
constexpr uint32_t String = 1;
constexpr uint32_t ExpandString = 2;
constexpr uint32_t Binary = 3;
constexpr uint32_t Dword = 4;
constexpr uint32_t MultiString = 7;
}  // namespace ValueType

namespace FileAttribute {
constexpr uint32_t ReadOnly = 0x1;
constexpr uint32_t Hidden = 0x2;
constexpr uint32_t System = 0x4;
constexpr uint32_t Archive = 0x20;
constexpr uint32_t Normal = 0x80;
}  // namespace FileAttribute

// The modifier bits of a hotkey's high byte.
namespace HotkeyModifier {
constexpr uint32_t Shift = 0x01;
constexpr uint32_t Control = 0x02;
constexpr uint32_t Alt = 0x04;
constexpr uint32_t Extended = 0x08;
}  // namespace HotkeyModifier

// The codes of the installation log's lines.
namespace RecordCode {
constexpr int32_t UninstallerText = 1;
constexpr int32_t DirectoryCreated = 2;
constexpr int32_t FileWritten = 3;
constexpr int32_t LibraryRegistered = 4;
constexpr int32_t RegistryKeyCreated = 5;
constexpr int32_t RegistryValueSet = 6;
constexpr int32_t TypeLibraryRegistered = 7;
}  // namespace RecordCode

extern const Vocabulary kRegistryRoots;    // HKCR, HKEY_CLASSES_ROOT, ...
extern const Vocabulary kValueTypes;       // REG_SZ, ... (case as written)
extern const Vocabulary kShowCommands;     // normal, maximised, minimised
extern const Vocabulary kFileAttributes;   // read-only, hidden, ...; shown in this order
extern const Vocabulary kHotkeyModifiers;  // Ctrl, Alt, Shift, Ext; shown in this order
// Hotkey keys by name; letters, digits, F1-F24 and Num0-Num9 are spelt out
// of their codes instead.
extern const Vocabulary kHotkeyKeys;

template <int N>
constexpr Vocabulary vocabularyOf(const VocabularyWord (&words)[N], bool foldCase) {
    return Vocabulary{words, words + N, foldCase};
}

// The name `value` is shown by, or null when it has none.
const char* nameOf(const Vocabulary& vocabulary, uint32_t value);

// The word spelt `name` (ASCII case folded when the vocabulary says so), or
// null.
const VocabularyWord* findWord(const Vocabulary& vocabulary, const char* name);

// Whether `word` is the name its value is shown by rather than another spelling.
bool isShownName(const Vocabulary& vocabulary, const VocabularyWord& word);

}  // namespace saddlebag
