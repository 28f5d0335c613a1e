#pragma once
// The uninstall log: one line per change, newest first, preceded by the
// product's name. Changes inside the temporary folder are collected for the
// clean-up after each component instead.
#include <cstdint>
#include <string>

#include "engine/install_state.h"

namespace saddlebag {

namespace RecordCode {
constexpr int32_t UninstallerText = 1;
constexpr int32_t DirectoryCreated = 2;
constexpr int32_t FileWritten = 3;
constexpr int32_t LibraryRegistered = 4;
constexpr int32_t RegistryKeyCreated = 5;
constexpr int32_t RegistryValueSet = 6;
constexpr int32_t TypeLibraryRegistered = 7;
}  // namespace RecordCode

// Whether `path` lies inside `tempPath` (which has no trailing backslash):
// compared with slashes as backslashes and case folded, followed by a
// separator. An empty or drive-only `tempPath` contains nothing.
bool isUnderTempPath(const std::string& tempPath, const std::string& path);

// The log text of a registry root: HKLM, HKCR, HKCU or HKCC and a backslash,
// or "???" (no backslash) for any other root.
std::string rootKeyPrefix(uint32_t rootKey);

// The log line "%d %s\r\n", whole however long the text is.
std::string logLine(int32_t code, const std::string& text);

// Takes one report of a change: files and directories inside the temporary
// folder go to the clean-up lists; everything else becomes the newest log line.
// True when a log line was added (the caller then shows progress and pumps one
// window message).
bool recordChange(InstallState& state, int32_t code, const std::string& text);

}  // namespace saddlebag
