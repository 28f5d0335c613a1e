#pragma once
// Uninst.exe cannot delete itself while it runs. So the program that was
// started copies itself into a fresh private folder under the temporary
// folder and lets the copy do the work; the copy hands back the exit code,
// waits for the first process to end, removes what was left for then, and is
// removed itself at the next restart.
#include "runtime/text.h"

#include "uninstaller/uninstall_command.h"

namespace saddlebag {

// In the first process: starts the working copy and waits for its exit code.
// False when no copy could be started; the caller then works in place.
bool runWorkingCopy(const UninstallCommand& command, int* exitCode);

// In the working copy: the path of the program that started it.
Text firstProcessProgram(const UninstallCommand& command);

// In the working copy: gives the exit code to the first process and waits
// until that has ended.
void reportToFirstProcess(const UninstallCommand& command, int exitCode);

// The working copy and its folder go at the next restart.
void scheduleOwnRemoval();

// This program's own path.
Text ownProgramPath();

}  // namespace saddlebag
