#pragma once
// How the installer loads libraries. It usually runs from a downloads folder
// into which anyone may have put a DLL named like a system library, so the
// DLL search path is restricted to the system folder before anything is
// loaded on demand, and every other library is loaded by its full path.
#include <windows.h>

namespace saddlebag {

// Restricts the search path of the whole process to the system folder:
// SetDefaultDllDirectories where Windows has it (Windows 8, and Windows 7 with
// its 2011 loader update), otherwise at least the current folder goes from the
// search path. To be called first thing in the program.
void restrictLibrarySearch();

// A library of the system folder, loaded by its full path there.
HMODULE loadSystemLibrary(const char* fileName);

// A library of the product, by the full path `path`; the libraries it imports
// are looked for beside it and in the system folder. A path that is not full
// (drive and root, or a UNC path) is not loaded: it would be searched for.
HMODULE loadLibraryByFullPath(const char* path);

// True for "X:\..." and "\\server\...".
bool isFullPath(const char* path);

}  // namespace saddlebag
