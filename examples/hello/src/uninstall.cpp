// uninstall.exe, the example product's uninstaller: the installer places it as
// Uninst.exe and registers it with the path of Uninst.log on its command line.
// The log lists every change newest first, so undoing the lines in order
// removes files before their folders and values before their keys.
//
//   1 text for the uninstaller      printed
//   2 folder created                removed (when empty)
//   3 file written                  deleted
//   4 library self-registered       DllUnregisterServer called
//   5 registry key created          deleted (when it has no subkeys)
//   6 registry value set            deleted
//   7 type library registered       left alone (its GUID alone cannot name it)
//
// What cannot go now (this program itself, the folder it runs from) is left
// for the next restart. Plain C library and Win32 calls only: the program
// stays small.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The log's path: the whole command line after the program's name, with or
// without quotes, since the path itself may hold spaces.
void logPathArgument(char* path, size_t size) {
    const char* line = GetCommandLineA();
    if (*line == '"') {
        const char* end = std::strchr(line + 1, '"');
        line = end != nullptr ? end + 1 : line + std::strlen(line);
    } else {
        while (*line != '\0' && *line != ' ') ++line;
    }
    while (*line == ' ') ++line;
    std::snprintf(path, size, "%s", line);
    size_t n = std::strlen(path);
    while (n > 0 && path[n - 1] == ' ') path[--n] = '\0';
    if (n >= 2 && path[0] == '"' && path[n - 1] == '"') {
        std::memmove(path, path + 1, n - 2);
        path[n - 2] = '\0';
    }
}

// Splits a text such as HKLM\SOFTWARE\Key into its root and the path after
// the root's prefix.
bool splitRegistryText(const char* text, HKEY* root, const char** path) {
    static const struct {
        const char* prefix;
        HKEY root;
    } kRoots[] = {{"HKLM\\", HKEY_LOCAL_MACHINE},
                  {"HKCU\\", HKEY_CURRENT_USER},
                  {"HKCR\\", HKEY_CLASSES_ROOT},
                  {"HKCC\\", HKEY_CURRENT_CONFIG}};
    for (const auto& r : kRoots) {
        if (std::strncmp(text, r.prefix, 5) == 0) {
            *root = r.root;
            *path = text + 5;
            return true;
        }
    }
    return false;
}

bool undo(int code, char* text) {
    switch (code) {
        case 1:
            std::printf("%s\n", text);
            return true;
        case 2:
            if (RemoveDirectoryA(text)) return true;
            return MoveFileExA(text, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
        case 3:
            if (DeleteFileA(text) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
            return MoveFileExA(text, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
        case 4: {
            HMODULE library = LoadLibraryA(text);
            if (library == nullptr) return false;
            using Entry = HRESULT(__stdcall*)();
            auto entry = reinterpret_cast<Entry>(
                reinterpret_cast<void*>(GetProcAddress(library, "DllUnregisterServer")));
            bool ok = entry != nullptr && SUCCEEDED(entry());
            FreeLibrary(library);
            return ok;
        }
        case 5: {
            HKEY root;
            const char* path;
            return splitRegistryText(text, &root, &path) &&
                   RegDeleteKeyA(root, path) == ERROR_SUCCESS;
        }
        case 6: {
            HKEY root;
            const char* path;
            if (!splitRegistryText(text, &root, &path)) return false;
            char* slash = std::strrchr(text, '\\');
            if (slash == nullptr || slash < path) return false;
            *slash = '\0';  // key path | value name
            HKEY key;
            bool opened = RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS;
            *slash = '\\';
            if (!opened) return false;
            LONG result = RegDeleteValueA(key, slash + 1);
            RegCloseKey(key);
            return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
        }
        default:
            return false;
    }
}

}  // namespace

int main() {
    char logPath[MAX_PATH * 2];
    logPathArgument(logPath, sizeof logPath);
    if (logPath[0] == '\0') {
        std::fprintf(stderr, "usage: uninstall.exe PATH-OF-Uninst.log\n");
        return 2;
    }
    std::FILE* file = std::fopen(logPath, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot open\n", logPath);
        return 1;
    }
    size_t size = 0, capacity = 1 << 16;
    char* log = static_cast<char*>(std::malloc(capacity + 1));
    size_t n;
    while (log != nullptr && (n = std::fread(log + size, 1, capacity - size, file)) > 0) {
        size += n;
        if (size == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(log, capacity + 1));
            if (grown == nullptr) std::free(log);
            log = grown;
        }
    }
    std::fclose(file);
    if (log == nullptr) return 1;
    log[size] = '\0';

    // Lines end with CR LF; the first is the product's name.
    int failed = 0;
    bool first = true;
    for (char* line = log; line < log + size;) {
        char* end = std::strstr(line, "\r\n");
        if (end == nullptr) end = log + size;
        *end = '\0';
        if (first) {
            std::printf("Removing %s\n", line);
            first = false;
        } else {
            // A line that does not start with a code continues a code 1 text
            // that held line breaks.
            char* space = std::strchr(line, ' ');
            if (space != nullptr && *line >= '0' && *line <= '9') {
                *space = '\0';
                int code = std::atoi(line);
                if (!undo(code, space + 1)) {
                    std::printf("  not undone: %d %s\n", code, space + 1);
                    ++failed;
                }
            }
        }
        line = end + 2;
    }
    std::free(log);
    std::printf("%s\n", failed == 0 ? "Done." : "Done; some changes remain (see above).");
    return failed == 0 ? 0 : 1;
}
