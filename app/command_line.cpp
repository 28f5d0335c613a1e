#include "app/command_line.h"

#include <cstddef>

namespace saddlebag {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` starts at `at` with `name`, compared without case.
bool startsWithName(const Text& text, size_t at, const char* name) {
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (at + i >= text.size() || upper(text[at + i]) != name[i]) return false;
    }
    return true;
}

size_t length(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

}  // namespace

CommandLineOptions parseCommandLine(const Text& arguments) {
    CommandLineOptions options;
    size_t at = 0;
    while (options.valid()) {
        while (at < arguments.size() && isBlank(arguments[at])) ++at;
        if (at >= arguments.size()) break;

        if (startsWithName(arguments, at, "/D=")) {
            // The rest of the line, trailing blanks aside.
            size_t end = arguments.size();
            while (end > at && isBlank(arguments[end - 1])) --end;
            options.destination = arguments.substr(at + 3, end - (at + 3));
            if (options.destination.empty()) {
                options.badSwitch = "/D=";
            } else {
                options.hasDestination = true;
            }
            break;
        }

        // Any other switch is one word; a value may be quoted.
        size_t start = at;
        bool quoted = false;
        while (at < arguments.size() && (quoted || !isBlank(arguments[at]))) {
            if (arguments[at] == '"') quoted = !quoted;
            ++at;
        }
        Text word = arguments.substr(start, at - start);
        // Quotes only keep blanks together, around a value or the whole word.
        Text unquoted;
        for (char c : word) {
            if (c != '"') unquoted += c;
        }
        const char* logSwitch = "/LOG=";
        if (unquoted.size() == 2 && startsWithName(unquoted, 0, "/S")) {
            options.silent = true;
        } else if (startsWithName(unquoted, 0, logSwitch)) {
            Text value = unquoted.substr(length(logSwitch));
            if (value.empty()) {
                options.badSwitch = word;
            } else {
                options.logPath = value;
            }
        } else {
            options.badSwitch = word;
        }
    }
    return options;
}

}  // namespace saddlebag
