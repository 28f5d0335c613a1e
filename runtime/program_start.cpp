// Where the installer programs start, in place of the C runtime's start-up
// code: that code (argument parsing, TLS callbacks, pseudo-relocations, math
// error hooks) is several kilobytes the installers do not use. The C library
// DLL initialises itself, so allocation and the string functions work as they
// are; what is left to do here is to run the static constructors, call
// WinMain and end the process with its result.
#include <windows.h>

// The linker frames the constructors of static objects with -1 and 0.
extern "C" void (*__CTOR_LIST__[])();

namespace {
void runStaticConstructors() {
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    // Last to first, as the compiler's own start-up code runs them.
    for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

// WinMain is given the text after the program's name, as the C runtime gives
// it: the name (in double quotes when it holds spaces) and the blanks after it
// are passed over.
char* argumentsAfterProgramName(char* line) {
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}
}  // namespace

extern "C" void WinMainCRTStartup() {
    runStaticConstructors();
    ExitProcess(
        static_cast<UINT>(WinMain(GetModuleHandleA(nullptr), nullptr,
                                  argumentsAfterProgramName(GetCommandLineA()), SW_SHOWDEFAULT)));
}
