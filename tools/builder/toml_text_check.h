#pragma once
// A project file's text checked before the TOML parser sees it. Debian's
// toml++ 3.3 reaches an assertion and an "unreachable" point (undefined
// behaviour in every build) on some invalid inputs: a table header whose name
// does not begin like a key ("[!"), and characters other than ASCII where the
// parser tests for whitespace (outside strings and comments, or right after a
// backslash in a string), and a date-time whose "T" is not followed by a
// digit. Those inputs are refused here with the place of the fault; every
// valid TOML file passes, except one whose multi-line string continues after
// a line-ending backslash with a character other than ASCII, and an inline
// table's bare key shaped like a date followed by "T" and no digit.
#include <string>

namespace saddlebag::builder {

// Throws ProjectError naming `file`, line and column when `content` is not
// UTF-8 or holds one of the constructs above.
void checkTomlText(const std::string& content, const std::string& file);

}  // namespace saddlebag::builder
