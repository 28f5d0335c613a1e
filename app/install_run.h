#pragma once
#include <windows.h>

namespace saddlebag {

// One installation run of the program at `programPath`: reads the payload,
// installs silently or through the dialog, starts the deferred programs.
// 0, or 1 when the installer refused to run because its names need the UTF-8
// code page and the system did not give it.
int runInstallation(HINSTANCE instance, const char* programPath);

}  // namespace saddlebag
