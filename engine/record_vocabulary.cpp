// The registry roots and the lookup of a value's name: the installer's log
// needs them, so they are kept apart from the words and the name lookup only
// the host tools use (record_vocabulary_words.cpp), which the installer then
// does not link.
#include "engine/record_vocabulary.h"

namespace saddlebag {

namespace {

const VocabularyWord kRootWords[] = {
    {"HKCR", RegistryRoot::ClassesRoot},   {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKCU", RegistryRoot::CurrentUser},   {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKLM", RegistryRoot::LocalMachine},  {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKU", RegistryRoot::Users},          {"HKEY_USERS", RegistryRoot::Users},
    {"HKCC", RegistryRoot::CurrentConfig}, {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig}};

}  // namespace

const Vocabulary kRegistryRoots = vocabularyOf(kRootWords, true);

const char* nameOf(const Vocabulary& vocabulary, uint32_t value) {
    for (const VocabularyWord& word : vocabulary) {
        if (word.value == value) return word.name;
    }
    return nullptr;
}

}  // namespace saddlebag
