/*
 * Decides whether a log may be undone. Its path must equal, by Windows path rules, the log that
 * the registered uninstall command names, and only then is its digest checked.
 */
#include "uninstaller/log_acceptance.h"

#include "engine/log_digest.h"
#include "uninstaller/uninstall_command.h"

namespace saddlebag {

namespace {
char foldPathCharacter(char c) {
    if (c == '/') return '\\';
    // Folding is ASCII only: "C:/Prog" and "c:\PROG" fold to the same characters, while non-ASCII
    // letters compare exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool isSamePath(const Text& a, const Text& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldPathCharacter(a[i]) != foldPathCharacter(b[i])) return false;
    }
    return true;
}

LogAcceptance acceptLog(const Text& logText, const Text& logPath, const Text& uninstallString,
                        const Text& storedDigest) {
    UninstallCommand registered = parseUninstallCommand(uninstallString);
    if (!registered.valid || !isSamePath(registered.logPath, logPath))
        return LogAcceptance::NotRegistered;
    switch (checkLogDigest(logText, storedDigest)) {
        case LogDigestCheck::Matches:
            return LogAcceptance::Accepted;
        case LogDigestCheck::NotStored:
            return LogAcceptance::AcceptedWithoutDigest;
        case LogDigestCheck::Differs:
        // Any other check result is treated as a changed log.
        default:
            return LogAcceptance::Changed;
    }
}

}  // namespace saddlebag
