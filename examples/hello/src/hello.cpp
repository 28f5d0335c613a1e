// hello.exe, the example product's program: prints a greeting read from the
// runtime component's data file. Every run is counted in the registry value
// "Runs" that the installer creates (with 0); with --first-run (the installer
// starts it that way once, after it has finished) it only counts, so that a
// silent installation shows that the deferred run happened. It leaves nothing
// that the installation did not create, so uninstalling removes everything.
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

// Adds one to HKCU\Software\Saddlebag Authors\Hello Saddlebag "Runs".
bool countRun() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Saddlebag Authors\\Hello Saddlebag", 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD runs = 0;
    DWORD size = sizeof runs;
    DWORD type = 0;
    if (RegQueryValueExA(key, "Runs", nullptr, &type, reinterpret_cast<BYTE*>(&runs), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        runs = 0;
    }
    ++runs;
    bool ok = RegSetValueExA(key, "Runs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&runs),
                             sizeof runs) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool counted = countRun();
    if (argc > 1 && std::strcmp(argv[1], "--first-run") == 0) return counted ? 0 : 1;
    char folder[MAX_PATH];
    programFolder(folder, sizeof folder);
    char path[MAX_PATH + 32];
    char greeting[256];
    std::snprintf(path, sizeof path, "%s\\runtime\\greetings.dat", folder);
    firstLine(path, "Hello", greeting, sizeof greeting);
    std::printf("%s, %s!\n", greeting, argc > 1 ? argv[1] : "world");
    return 0;
}
