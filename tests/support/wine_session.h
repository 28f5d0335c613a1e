#pragma once
// Runs Windows programs under wine from a native test, in a prefix of the
// test's own made once per test program. The runner is a script with the
// interface of scripts/wine.sh: wine.sh (wine64) or wine32.sh (32-bit wine
// under qemu-i386).
#include <string>

namespace saddlebag::testing {

class WineSession {
public:
    // Makes a fresh prefix below `folder` with wine.sh (about ten seconds).
    explicit WineSession(const std::string& folder);
    // The same with `runner`, a shell command that takes wine.sh's arguments
    // (a script path, perhaps after environment assignments).
    WineSession(const std::string& folder, const std::string& runner);
    ~WineSession();  // stops the prefix's server
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    bool ready() const { return ready_; }
    // Runs `program` (a host path) with `arguments`; the program's exit code,
    // or -1 when it could not be run.
    int run(const std::string& program, const std::string& arguments = std::string());
    // What the program printed on standard output during the last run.
    const std::string& lastOutput() const { return lastOutput_; }
    // The host path of a Windows path on drive C:.
    std::string hostPath(const std::string& windowsPath) const;
    const std::string& prefix() const { return prefix_; }

private:
    std::string prefix_;
    std::string runner_;
    std::string lastOutput_;
    bool ready_ = false;
};

}  // namespace saddlebag::testing
