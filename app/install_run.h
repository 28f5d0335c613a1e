#pragma once
#include <windows.h>

namespace saddlebag {

// One installation run of the program at `programPath`: reads the payload,
// installs silently or through the dialog, starts the deferred programs.
// Always 0.
int runInstallation(HINSTANCE instance, const char* programPath);

}  // namespace saddlebag
