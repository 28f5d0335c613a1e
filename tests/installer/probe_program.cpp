// A program the installer starts in tests: waits the given milliseconds, then
// writes the command line it received into the given file.
//   probe_program OUTPUT_FILE DELAY_MS [ANYTHING...]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    std::fputs(GetCommandLineA(), out);
    std::fclose(out);
    return 0;
}
