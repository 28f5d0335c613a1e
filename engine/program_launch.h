#pragma once
// Starting the programs an installation runs, now or after it has ended.
#include <windows.h>

#include "runtime/text.h"

namespace saddlebag {

// Starts `program` with `arguments`; when `wait` is set, returns only after it
// ended, dispatching window messages meanwhile. True when it was started.
bool launchProgram(const Text& program, const Text& arguments, bool wait);
void waitForProcess(HANDLE process);

}  // namespace saddlebag
