#pragma once
// The dialog texts Saddlebag ships, so that a project that only names a
// language gets a finished dialog. UTF-8; converted to the project's code
// page by the builder.
#include <map>
#include <string>

namespace saddlebag::builder {

struct BuiltinLanguage {
    int id;  // Windows language identifier
    std::string name;
    std::map<int, std::string> strings;   // localised strings 4 to 12
    std::map<int, std::string> controls;  // control id of dialog 201 -> text
};

// The built-in texts of `id` (1033 English, 1031 German), or null.
const BuiltinLanguage* builtinLanguage(int id);

// The localised strings every language must have, and what each is for.
struct StringUse {
    int number;
    const char* use;
};
extern const StringUse kUsedStrings[4];

// The controls of dialog 201, for telling a misspelt id from a real one.
bool isDialogControl(int id);

}  // namespace saddlebag::builder
