#pragma once
// The uninstall log: one line per change, newest first, preceded by the
// product's name. Changes inside the temporary folder are collected for the
// clean-up after each component instead.
#include <cstdint>
#include "runtime/text.h"

#include "engine/install_state.h"
#include "engine/record_vocabulary.h"

namespace saddlebag {

// Whether `path` lies inside `tempPath` (which has no trailing backslash):
// compared with slashes as backslashes and case folded, followed by a
// separator. An empty or drive-only `tempPath` contains nothing.
bool isUnderTempPath(const Text& tempPath, const Text& path);

// The log text of a registry root: HKLM, HKCR, HKCU or HKCC and a backslash,
// or "???" (no backslash) for any other root.
Text rootKeyPrefix(uint32_t rootKey);

// The log line "%d %s\r\n", whole however long the text is.
Text logLine(int32_t code, const Text& text);

// Takes one report of a change: files and directories inside the temporary
// folder go to the clean-up lists; everything else becomes the newest log line.
// True when a log line was added (the caller then shows progress and pumps one
// window message).
bool recordChange(InstallState& state, int32_t code, const Text& text);

}  // namespace saddlebag
