#pragma once
// Runs Windows programs under wine64 from a native test, in a prefix of the
// test's own made once per test program.
#include <string>

namespace saddlebag::testing {

class WineSession {
public:
    // Makes a fresh prefix below `folder` (about ten seconds).
    explicit WineSession(const std::string& folder);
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
    std::string lastOutput_;
    bool ready_ = false;
};

}  // namespace saddlebag::testing
