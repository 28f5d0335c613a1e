/*
 * Feeds the uninstall log and the temporary clean-up lists. recordChange uses isUnderTempPath to
 * send each reported change either to the temp lists or to the front of the log text, formatted by
 * logLine. rootKeyPrefix supplies the text that opens registry paths.
 */
#include "engine/install_log.h"

#include "engine/ansi_text.h"
#include "io/decimal.h"

namespace saddlebag {

namespace {
uint8_t foldForPath(char c) {
    // Slashes become backslashes and each byte is upper-cased on its own, so "c:/temp" matches
    // "C:\TEMP".
    return c == '/' ? static_cast<uint8_t>('\\') : upperCaseByte(static_cast<uint8_t>(c));
}
}  // namespace

bool isUnderTempPath(const Text& tempPath, const Text& path) {
    // A drive-only temp path such as "C:" would otherwise contain every path on that drive.
    if (tempPath.empty() || (tempPath.size() == 2 && tempPath[1] == ':')) return false;
    if (path.size() <= tempPath.size()) return false;
    for (size_t i = 0; i < tempPath.size(); ++i) {
        if (foldForPath(tempPath[i]) != foldForPath(path[i])) return false;
    }
    // The byte after the prefix must be a separator, so C:\Temp2\x is not under C:\Temp.
    char next = path[tempPath.size()];
    return next == '\\' || next == '/';
}

Text rootKeyPrefix(uint32_t rootKey) {
    // The log has no word for HKEY_USERS: its changes are logged under "???".
    const char* name = rootKey == RegistryRoot::Users ? nullptr : nameOf(kRegistryRoots, rootKey);
    if (name == nullptr) return "???";
    Text prefix = name;
    prefix += '\\';
    return prefix;
}

Text logLine(int32_t code, const Text& text) {
    char digits[11];
    Text line(digits, static_cast<size_t>(formatDecimal(code, digits)));
    line += ' ';
    line += text;
    line += "\r\n";
    return line;
}

bool recordChange(InstallState& state, int32_t code, const Text& text) {
    if (code == RecordCode::FileWritten && isUnderTempPath(state.tempPath, text)) {
        state.tempFiles.push_back(text);
        return false;
    }
    if (code == RecordCode::DirectoryCreated && isUnderTempPath(state.tempPath, text)) {
        state.tempDirs.push_back(text);
        return false;
    }
    // Prepending puts each new line ahead of the older ones; temporary items returned above never
    // reach the log.
    state.logText.prepend(logLine(code, text));
    return true;
}

}  // namespace saddlebag
