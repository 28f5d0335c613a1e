// A program without a window or console that an installation runs to hold it
// on its installation page: it creates the file named on its command line
// followed by ".held", then waits until the named file exists (one minute at
// most).
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    std::string marker = std::string(commandLine) + ".held";
    HANDLE held = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    for (int i = 0; i < 600 && GetFileAttributesA(commandLine) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    return 0;
}
