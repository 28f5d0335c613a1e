/*
 * Builds one ActionRecord per action kind, setting the type and only the fields that kind uses;
 * every other field keeps the ActionRecord default, and callers change further fields on the
 * returned copy.
 */
#include "tests/support/action_records.h"

namespace saddlebag::testing {

ActionRecord fileRecord(const std::string& destination, uint32_t attributes,
                        FileTimeValue written) {
    ActionRecord r;
    r.type = RecordType::File;
    // All three file times get the same value, so a record built without `written` carries zero
    // for each of them.
    r.creationTime = written;
    r.lastAccessTime = written;
    r.lastWriteTime = written;
    r.attributes = attributes;
    r.destination = destination;
    return r;
}

ActionRecord registryRecord(uint32_t root, const std::string& keyText, uint32_t type,
                            const std::string& data) {
    ActionRecord r;
    r.type = RecordType::RegistryValue;
    r.rootKey = root;
    r.keyText = keyText;
    r.valueType = type;
    r.data = data;
    return r;
}

ActionRecord runRecord(const std::string& program, const std::string& arguments,
                       uint32_t deferred) {
    ActionRecord r;
    r.type = RecordType::RunProgram;
    r.program = program;
    r.arguments = arguments;
    r.deferred = deferred;
    return r;
}

ActionRecord shortcutRecord(const std::string& file, const std::string& target) {
    ActionRecord r;
    r.type = RecordType::Shortcut;
    r.target = target;
    r.shortcutFile = file;
    // Show command 1 is the normal window; the build tests read 3 for "maximised" and 7 for
    // "minimised".
    r.showCommand = 1;
    return r;
}

}  // namespace saddlebag::testing
