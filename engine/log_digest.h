#pragma once
// The uninstall log's integrity: the installer stores the SHA-256 of the log
// text as a value of the product's Uninstall key (under HKLM, which only
// administrators may change), and the uninstaller refuses a log that no
// longer matches it. The value's own log line is part of the digested text,
// so uninstalling removes the value like any other.
#include "runtime/text.h"

namespace saddlebag {

// The key under HKEY_LOCAL_MACHINE that holds the product's uninstall entry,
// followed by the product's name.
constexpr char kUninstallKeyPrefix[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The REG_SZ value beside "UninstallString": 64 lower-case hexadecimal digits.
constexpr char kLogDigestValueName[] = "SaddlebagLogDigest";

// The value's text for a log text.
Text logDigestOf(const Text& logText);

enum class LogDigestCheck { Matches, Differs, NotStored };

// Compares the stored value (empty when there is none) with the log text. Case
// is ignored in the hexadecimal digits; anything else that differs fails.
LogDigestCheck checkLogDigest(const Text& logText, const Text& storedDigest);

}  // namespace saddlebag
