// setup.exe: installs the product carried in its own payload.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "app/install_run.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    OleInitialize(nullptr);
    InitCommonControls();
    // The licence control's window class. Only the system folder is searched:
    // the installer usually runs from a downloads folder that anyone can put a
    // DLL into.
    LoadLibraryExA("RICHED32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);

    char programPath[520] = {};
    GetModuleFileNameA(instance, programPath, sizeof programPath);
    saddlebag::CommandLineOptions options = saddlebag::parseCommandLine(arguments);
    int exitCode = saddlebag::runInstallation(instance, programPath, options);

    OleUninitialize();
    return exitCode;
}
