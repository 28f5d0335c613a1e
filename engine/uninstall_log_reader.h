#pragma once
// Reads an uninstall log back into its lines: the uninstaller undoes them and
// a reinstallation merges them with its own. A line is taken only when its
// code and text have the form the installer writes; any other line is kept
// as not understood, so that nothing is ever guessed at.
#include <cstdint>
#include "runtime/text.h"
#include "runtime/vector.h"

namespace saddlebag {

struct LogRecord {
    int32_t code = 0;  // a RecordCode, or 0 when the line is not understood
    Text text;         // the text after the code, or the whole line when not understood
};

struct ReadLog {
    Text productName;
    Vector<LogRecord> records;  // newest first, as in the file
};

// Splits `text` at CR LF (a last line without one counts too). The code 1
// text may itself hold line breaks: lines that are not understood directly
// after it belong to it.
ReadLog readUninstallLog(const Text& text);

// The record for one line; code 0 when the line is not understood. Paths
// (codes 2, 3, 4) must be absolute (a drive and backslash, or a UNC name),
// registry texts (5, 6) must begin with HKLM\, HKCR\, HKCU\ or HKCC\ and name
// a key, and a type library (7) must be a braced GUID.
LogRecord readLogLine(const Text& line);

}  // namespace saddlebag
