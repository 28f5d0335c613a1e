#pragma once
// Starting the programs an installation runs, now or after it has ended.
#include <windows.h>

#include <string>

namespace saddlebag {

// Starts `program` with `arguments`; when `wait` is set, returns only after it
// ended, dispatching window messages meanwhile. True when it was started.
bool launchProgram(const std::string& program, const std::string& arguments, bool wait);
void waitForProcess(HANDLE process);

}  // namespace saddlebag
