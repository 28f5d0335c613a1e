/*
 * Drives a wine prefix through a runner script using POSIX system(). The constructor runs "setup",
 * each run() call runs one program, and the destructor runs "stop". Every command gets WINEPREFIX
 * set to the same prefix folder. Standard output from each run goes to a file next to the prefix,
 * and that file is read back into lastOutput_.
 */
#include "tests/support/wine_session.h"

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace saddlebag::testing {

namespace {

// Wraps the text in single quotes for the shell. Each embedded quote closes the quoting, adds an
// escaped quote and reopens it, so `it's` becomes `'it'\''s'`.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    // Returns -1 when system() fails or the child did not exit normally. Otherwise it returns the
    // exit code, which is 0 to 255.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

WineSession::WineSession(const std::string& folder) : WineSession(folder, SADDLEBAG_WINE_SCRIPT) {}

WineSession::WineSession(const std::string& folder, const std::string& runner)
    : prefix_(folder + "/wineprefix"), runner_(runner) {
    // ready_ is true only when setup exits with 0. A failed setup still leaves the session usable
    // for the destructor's stop.
    ready_ = shell("WINEPREFIX=" + quoted(prefix_) + " " + runner_ + " setup >/dev/null") == 0;
}

WineSession::~WineSession() {
    shell("WINEPREFIX=" + quoted(prefix_) + " " + runner_ + " stop >/dev/null");
}

int WineSession::run(const std::string& program, const std::string& arguments) {
    std::string output = prefix_ + "-output.txt";
    // `arguments` is passed without quoting, so one string can carry several shell words. The
    // caller must quote them.
    int code = shell("WINEPREFIX=" + quoted(prefix_) + " " + runner_ + " run " + quoted(program) +
                     " " + arguments + " >" + quoted(output) + " 2>/dev/null");
    lastOutput_ = readWholeFile(output);
    return code;
}

std::string WineSession::hostPath(const std::string& windowsPath) const {
    std::string path = prefix_ + "/drive_c";
    // The first two characters, the drive letter and colon, are skipped. For example, `C:\a\b`
    // becomes `<prefix>/drive_c/a/b`.
    for (size_t i = 2; i < windowsPath.size(); ++i)
        path += windowsPath[i] == '\\' ? '/' : windowsPath[i];
    return path;
}

}  // namespace saddlebag::testing
