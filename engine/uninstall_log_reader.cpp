/*
 * Parses uninstall log text back into records. readUninstallLog cuts the text at CR LF and keeps
 * the first line as the product name. It passes every other line to readLogLine, which accepts a
 * line only when its one-digit code and the text after it pass textFitsCode's checks for that
 * code. Lines that are not understood and directly follow a code 1 record are joined onto that
 * record's text, with the CR LF put back.
 */
#include "engine/uninstall_log_reader.h"

#include "engine/install_log.h"

namespace saddlebag {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAbsolutePath(const Text& path) {
    // Drive form, as in "C:\dir".
    bool drive = path.size() >= 3 &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                 path[1] == ':' && path[2] == '\\';
    // UNC form, as in "\\server"; a third backslash is refused.
    bool unc = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || unc;
}

bool isRegistryText(const Text& text) {
    static const char* const kRoots[] = {"HKLM\\", "HKCR\\", "HKCU\\", "HKCC\\"};
    for (const char* root : kRoots) {
        // A key name must follow the root: "HKLM\SOFTWARE" passes, while "HKLM\" and "HKLM\\x"
        // fail.
        if (text.compare(0, 5, root) == 0) return text.size() > 5 && text[5] != '\\';
    }
    return false;
}

// {8-4-4-4-12 hexadecimal digits}
bool isBracedGuid(const Text& text) {
    // 38 characters are two braces around 36, with dashes at 9, 14, 19 and 24 splitting the hex
    // digits 8-4-4-4-12.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !isHexDigit(text[i])) return false;
    }
    return true;
}

bool textFitsCode(int32_t code, const Text& text) {
    switch (code) {
        case RecordCode::UninstallerText:
            return !text.empty();
        case RecordCode::DirectoryCreated:
        case RecordCode::FileWritten:
        case RecordCode::LibraryRegistered:
            return isAbsolutePath(text);
        case RecordCode::RegistryKeyCreated:
            // A key path ending in a backslash would name an empty level, so it is refused.
            return isRegistryText(text) && text.back() != '\\';
        case RecordCode::RegistryValueSet:
            // The default value's line ends in the backslash before its empty name.
            return isRegistryText(text) && text.find('\\', 5) != Text::npos;
        case RecordCode::TypeLibraryRegistered:
            return isBracedGuid(text);
        default:
            return false;
    }
}

}  // namespace

LogRecord readLogLine(const Text& line) {
    LogRecord record;
    record.text = line;
    // One digit: the codes run from 1 to 7.
    if (line.size() < 3 || line[0] < '1' || line[0] > '7' || line[1] != ' ') return record;
    int32_t code = line[0] - '0';
    // For example, "3 C:\a.txt" gives code 3 and text "C:\a.txt". Any failed check leaves code 0
    // and the whole line.
    Text text = line.substr(2);
    if (!textFitsCode(code, text)) return record;
    record.code = code;
    record.text = text;
    return record;
}

ReadLog readUninstallLog(const Text& text) {
    ReadLog log;
    size_t at = 0;
    bool first = true;
    bool inUninstallerText = false;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        // next is taken before end is clamped, so a last line without CR LF still moves at to the
        // end and stops the loop.
        size_t next = end == Text::npos ? text.size() : end + 2;
        if (end == Text::npos) end = text.size();
        Text line = text.substr(at, end - at);
        at = next;
        if (first) {
            log.productName = line;
            first = false;
            continue;
        }
        LogRecord record = readLogLine(line);
        // records.back() exists here because inUninstallerText only becomes true after a code 1
        // record has been pushed.
        if (record.code == 0 && inUninstallerText) {
            log.records.back().text += "\r\n" + line;
            continue;
        }
        // Any understood line ends a code 1 text. So does a line that is not understood and does
        // not follow one; it is kept as its own code 0 record.
        inUninstallerText = record.code == RecordCode::UninstallerText;
        log.records.push_back(record);
    }
    return log;
}

}  // namespace saddlebag
