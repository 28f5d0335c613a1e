#pragma once
// Whether a log may be undone. The log lies in the product's folder, which
// ordinary users may be able to change, while the uninstaller runs with an
// administrator's rights: an edited log could make it delete any file. So the
// log must be the one the product's Uninstall key (under HKLM) names in its
// "UninstallString", and must match the digest stored there. A log without a
// stored digest (written by an installer that stored none) is accepted with a
// warning.
#include "runtime/text.h"

namespace saddlebag {

enum class LogAcceptance {
    Accepted,
    AcceptedWithoutDigest,
    Changed,        // the stored digest differs
    NotRegistered,  // no Uninstall key names this log
};

// `uninstallString` and `storedDigest` are the values of the key named by the
// log's first line, empty when missing. `logPath` is the full path the log was
// read from.
LogAcceptance acceptLog(const Text& logText, const Text& logPath, const Text& uninstallString,
                        const Text& storedDigest);

// Windows paths compare without regard to ASCII case, slashes taken as
// backslashes.
bool isSamePath(const Text& a, const Text& b);

}  // namespace saddlebag
