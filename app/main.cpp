// setup.exe: installs the product carried in its own payload.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "app/install_run.h"
#include "engine/library_loading.h"

namespace {

// The list-view and progress-bar classes of the dialog. The common controls
// are not among the libraries Windows always takes from its system folder, so
// they are loaded here, after the search path was restricted, rather than
// imported. They are loaded by name: the manifest's dependency redirects the
// name to version 6 in the side-by-side store before any folder is searched
// (a full path would bypass that and give version 5).
void initCommonControls() {
    HMODULE controls = LoadLibraryA("COMCTL32.DLL");
    if (controls == nullptr) return;
    using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto initEx = reinterpret_cast<InitEx>(
        reinterpret_cast<void (*)()>(GetProcAddress(controls, "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    if (initEx != nullptr) initEx(&classes);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    // Before anything is loaded on demand: the installer usually runs from a
    // downloads folder that anyone can put a DLL into.
    saddlebag::restrictLibrarySearch();
    OleInitialize(nullptr);
    initCommonControls();
    // The licence control's window class.
    saddlebag::loadSystemLibrary("RICHED32.DLL");

    char programPath[520] = {};
    GetModuleFileNameA(instance, programPath, sizeof programPath);
    saddlebag::CommandLineOptions options = saddlebag::parseCommandLine(arguments);
    int exitCode = saddlebag::runInstallation(instance, programPath, options);

    OleUninitialize();
    return exitCode;
}
