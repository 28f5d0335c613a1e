// hello.exe, the example product's program: prints a greeting read from the
// runtime component's data file. With --first-run (the installer starts it
// that way once, after it has finished) it leaves first-run.txt beside itself
// instead, so that a silent installation shows that the deferred run happened.
// Plain C library and Win32 calls only: the program stays small.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The folder of this program, without a trailing backslash.
void programFolder(char* folder, size_t size) {
    DWORD n = GetModuleFileNameA(nullptr, folder, static_cast<DWORD>(size));
    if (n == 0 || n >= size) {
        std::strcpy(folder, ".");
        return;
    }
    char* slash = std::strrchr(folder, '\\');
    if (slash != nullptr) *slash = '\0';
}

// The first line of `path` into `line`, or `fallback`.
void firstLine(const char* path, const char* fallback, char* line, size_t size) {
    std::FILE* file = std::fopen(path, "rb");
    bool ok = file != nullptr && std::fgets(line, static_cast<int>(size), file) != nullptr;
    if (file != nullptr) std::fclose(file);
    if (!ok) {
        std::snprintf(line, size, "%s", fallback);
        return;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    char folder[MAX_PATH];
    programFolder(folder, sizeof folder);
    char path[MAX_PATH + 32];
    char greeting[256];
    std::snprintf(path, sizeof path, "%s\\runtime\\greetings.dat", folder);
    firstLine(path, "Hello", greeting, sizeof greeting);
    if (argc > 1 && std::strcmp(argv[1], "--first-run") == 0) {
        std::snprintf(path, sizeof path, "%s\\first-run.txt", folder);
        std::FILE* file = std::fopen(path, "wb");
        if (file == nullptr) return 1;
        std::fprintf(file, "%s! Hello Saddlebag was installed in %s\r\n", greeting, folder);
        return std::fclose(file) == 0 ? 0 : 1;
    }
    std::printf("%s, %s!\n", greeting, argc > 1 ? argv[1] : "world");
    return 0;
}
