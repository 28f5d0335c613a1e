#pragma once
// What the dialog tests run in: an X server of their own (Xvfb), a wine
// prefix that shows its windows there, setup.exe started in the background,
// and our driver program that works the dialog from another process. The
// driver and the hold program must have setup.exe's bitness, so each build
// under test brings its own, with the wine runner that runs them.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"

namespace saddlebag::testing {

// Xvfb on the first free display from :91 up, stopped by the destructor.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return pid_ > 0; }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// One build of setup.exe with the programs that work its dialog.
struct DialogBuild {
    std::string setup;                           // setup.exe, a host path
    std::string driver;                          // dialog_driver.exe of the same bitness
    std::string hold;                            // dialog_hold.exe of the same bitness
    std::string runner;                          // wine.sh or wine32.sh
    std::vector<std::string> runnerEnvironment;  // NAME=VALUE entries the runner needs
};

// The x86_64 build in out/win64, run by wine64.
DialogBuild x86_64Build();

class DialogSession {
public:
    explicit DialogSession(const DialogBuild& build = x86_64Build());
    ~DialogSession();
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    bool ready() const { return display_.ready() && wine_ && wine_->ready(); }
    const VirtualDisplay& display() const { return display_; }
    const DialogBuild& build() const { return build_; }
    WineSession& wine() { return *wine_; }
    TempDir& folder() { return folder_; }

    // Starts `program` (a host path) with `arguments` under wine without
    // waiting for it; `environment` adds NAME=VALUE entries for it alone.
    void start(const std::string& program, const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& environment = {});
    // Waits for the started program: its exit code; -1 when none was
    // running, or when it had not ended after two minutes and was stopped.
    int finish();
    // Ends a started program that is still running (after a failed check)
    // by stopping the prefix's server; the next program starts a new one.
    void abandon();

    // Runs the driver with `commands`; one line of output per command.
    std::vector<std::string> drive(const std::vector<std::string>& commands);
    // The one line of a single driver command.
    std::string ask(const std::vector<std::string>& command);

    // dialog_hold.exe as a Windows path, for run records that hold an
    // installation on its page: its argument names a file of the prefix.
    std::string holdProgram() const;
    // Waits until the hold program started with `windowsPath` runs: true
    // when it did within a minute.
    bool waitUntilHeld(const std::string& windowsPath);
    // Lets the hold program started with `windowsPath` end.
    void release(const std::string& windowsPath);

    // Saves the screen's part given as left top right bottom (screen
    // coordinates, from the driver's "window") as a PNG.
    bool screenshot(const std::string& rectangle, const std::string& pngPath);

private:
    // The runner's environment with the prefix added, and `added`.
    std::vector<std::string> runnerEnvironment(const std::vector<std::string>& added = {}) const;

    DialogBuild build_;
    TempDir folder_;
    VirtualDisplay display_;
    std::unique_ptr<WineSession> wine_;
    pid_t running_ = -1;
};

}  // namespace saddlebag::testing
