#pragma once
#include <windows.h>

#include "app/command_line.h"

namespace saddlebag {

// One installation run of the program at `programPath`: reads the payload,
// checks it, installs silently or through the dialog as the payload and
// `options` say, starts the deferred programs. Returns the process exit code:
// 0 complete or cancelled, 1603 when something could not be installed, 1620
// for a missing or damaged payload, 87 for a switch not understood, 1 when it
// refused to run because its names need the UTF-8 code page and the system
// did not give it.
int runInstallation(HINSTANCE instance, const char* programPath, const CommandLineOptions& options);

}  // namespace saddlebag
