#pragma once
// The uninstaller's command line: the program, switches, then the log's path,
// each path quoted or not ("UninstallString" has been written both ways, and
// an unquoted path may hold spaces).
#include <cstdint>
#include "runtime/text.h"

namespace saddlebag {

struct UninstallCommand {
    bool valid = false;   // false: no log path, or a switch that is not known
    bool silent = false;  // /S: no window at all
    Text logPath;
    // Given only to the copy that does the work (/RELAY:process:pipe): the
    // first process's handle to wait for, and the pipe that takes the exit code.
    uint64_t relayProcess = 0;
    uint64_t relayPipe = 0;
};

// Parses the whole command line as GetCommandLine gives it. An unquoted
// program ends after the first ".exe" that a blank or the end follows, so that
// C:\Program Files\P\Uninst.exe reads as one path. Switches (case ignored)
// come before the log path; the log path runs to the end of the line.
UninstallCommand parseUninstallCommand(const Text& commandLine);

// The command line that starts the working copy `program` for `command`.
Text relayCommandLine(const Text& program, const UninstallCommand& command, uint64_t process,
                      uint64_t pipe);

}  // namespace saddlebag
