// The record vocabulary both ways: every name the builder reads leads back to
// the name info and the installation log show, and the log's root prefixes.
#include <gtest/gtest.h>

#include <string>

#include "engine/install_log.h"
#include "engine/record_vocabulary.h"

namespace saddlebag {
namespace {

// Names and values must round-trip. Each word's name looks up to its own value; nameOf that value
// gives the shown name, which may be a different spelling (for example "hkey_local_machine" shows
// as "HKLM"); and the shown name looks up to the same value again.
TEST(RecordVocabulary, EveryNameReadsToAValueThatIsShownByANameOfTheSameValue) {
    const std::pair<const char*, const Vocabulary*> vocabularies[] = {
        {"roots", &kRegistryRoots},        {"value types", &kValueTypes},
        {"show commands", &kShowCommands}, {"attributes", &kFileAttributes},
        {"modifiers", &kHotkeyModifiers},  {"keys", &kHotkeyKeys}};
    for (const auto& [what, vocabulary] : vocabularies) {
        for (const VocabularyWord& word : *vocabulary) {
            const VocabularyWord* read = findWord(*vocabulary, word.name);
            ASSERT_NE(read, nullptr) << what << " " << word.name;
            EXPECT_EQ(read->value, word.value) << what << " " << word.name;
            const char* shown = nameOf(*vocabulary, word.value);
            ASSERT_NE(shown, nullptr) << what << " " << word.name;
            EXPECT_EQ(findWord(*vocabulary, shown)->value, word.value) << what << " " << shown;
        }
    }
}

// Lookup ignores case for registry roots but not for value types: "reg_dword" is not found. A
// trailing backslash or an empty string finds nothing. The shown name is checked only when a word
// was found.
TEST(RecordVocabulary, CaseFoldingAndShownNames) {
    struct Case {
        const Vocabulary* vocabulary;
        const char* written;
        bool found;
        const char* shown;  // when found
    };
    const Case cases[] = {
        {&kRegistryRoots, "hkey_local_machine", true, "HKLM"},
        {&kRegistryRoots, "HKU", true, "HKU"},
        {&kRegistryRoots, "HKLM\\", false, nullptr},
        {&kValueTypes, "REG_DWORD", true, "REG_DWORD"},
        {&kValueTypes, "reg_dword", false, nullptr},
        {&kShowCommands, "Maximized", true, "maximised"},
        {&kFileAttributes, "READONLY", true, "read-only"},
        {&kHotkeyModifiers, "control", true, "Ctrl"},
        {&kHotkeyKeys, "pgdn", true, "PageDown"},
        {&kHotkeyKeys, "return", true, "Enter"},
        {&kHotkeyKeys, "", false, nullptr},
    };
    for (const Case& c : cases) {
        const VocabularyWord* word = findWord(*c.vocabulary, c.written);
        ASSERT_EQ(word != nullptr, c.found) << c.written;
        if (word != nullptr) {
            EXPECT_STREQ(nameOf(*c.vocabulary, word->value), c.shown) << c.written;
        }
    }
    // nameOf returns nullptr for a value that no word in the vocabulary carries.
    EXPECT_EQ(nameOf(kValueTypes, 11), nullptr) << "REG_QWORD has no name here";
}

TEST(RecordVocabulary, TheLogNamesFourRoots) {
    const std::pair<uint32_t, const char*> cases[] = {{RegistryRoot::LocalMachine, "HKLM\\"},
                                                      {RegistryRoot::ClassesRoot, "HKCR\\"},
                                                      {RegistryRoot::CurrentUser, "HKCU\\"},
                                                      {RegistryRoot::CurrentConfig, "HKCC\\"},
                                                      {RegistryRoot::Users, "???"},
                                                      {0x80000004, "???"},
                                                      {0, "???"}};
    for (const auto& [root, prefix] : cases) EXPECT_EQ(rootKeyPrefix(root), prefix) << root;
}

}  // namespace
}  // namespace saddlebag
