/*
 * Provides the names and contents that the reader fixtures hold, so that the tests reading the
 * fixtures can compare against the same values.
 */
#include <string>
#include <vector>

#include "tests/support/reader_fixtures.h"

namespace saddlebag::testing {

std::vector<FixtureEntry> mixedCaseEntries() {
    // Names whose order differs between a bytewise and a locale-aware
    // comparison: case, punctuation, digits and backslashes.
    return {{"ProductName", "Fixture Product"},
            {"productname", "lower case twin"},
            {"B", "upper B"},
            {"a", "lower a"},
            {"b", "lower b"},
            {"_under", "underscore"},
            {"0\\1", "record 0 1"},
            {"0\\10", "record 0 10"},
            {"0\\2", "record 0 2"},
            {"10\\0", "record 10 0"},
            {"l\\0\\201.1", "control text"},
            {"l\\0\\_4", "message"},
            {"Z-last", "dash"},
            {"zz", "double z"}};
}

std::string compressedFileContent() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the file\r\n";
    return text;
}

}  // namespace saddlebag::testing
