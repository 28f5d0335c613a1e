/*
 * Checks an entry name part by part and rebuilds it as a '/'-joined relative path, or refuses it
 * with a reason. safeRelativePath first rejects faults of the whole name (empty, a zero byte, a
 * leading separator, a colon in second place). It then splits on both kinds of slash and checks
 * each part, calling isDeviceName on every part that passes the earlier tests.
 */
#include "tools/cli/entry_path.h"

#include <cctype>
#include <vector>

namespace saddlebag::cli {

namespace {

// A part is a device when the text before its first dot, with trailing spaces dropped and
// upper-cased, is one of the fixed names or COM/LPT plus one digit; e.g. "com1 .txt" gives the
// stem "COM1", so true.
bool isDeviceName(const std::string& part) {
    // Windows reserves these names in every folder, whatever the extension.
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (stem == device) return true;
    }
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
        stem[3] >= '0' && stem[3] <= '9') {
        return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> safeRelativePath(const std::string& name, std::string* why) {
    // The lambda writes the reason only when the caller gave a place for it, and it always yields
    // nothing.
    auto refuse = [why](const char* reason) -> std::optional<std::string> {
        if (why != nullptr) *why = reason;
        return std::nullopt;
    };
    if (name.empty()) return refuse("empty name");
    if (name.find('\0') != std::string::npos) return refuse("name holds a zero byte");
    if (name[0] == '\\' || name[0] == '/') return refuse("absolute path");
    // A colon in second place is refused before splitting, so "C:x" fails as a drive letter rather
    // than as a colon in a part.
    if (name.size() >= 2 && name[1] == ':') return refuse("drive letter");

    std::vector<std::string> parts;
    std::string part;
    // Both separators split, so "a\b/c" gives the parts a, b and c; doubled or trailing separators
    // leave empty parts, which the next loop refuses.
    for (char c : name) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);

    std::string path;
    for (const std::string& p : parts) {
        if (p.empty()) return refuse("empty path part");
        if (p == "." || p == "..") return refuse("\".\" or \"..\" as a path part");
        if (p.find(':') != std::string::npos) return refuse("colon in a path part");
        if (isDeviceName(p)) return refuse("device name");
        if (!path.empty()) path += '/';
        path += p;
    }
    return path;
}

}  // namespace saddlebag::cli
