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
// for the next restart.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The log's path: the whole command line after the program's name, with or
// without quotes, since the path itself may hold spaces.
std::string logPathArgument() {
    std::string line = GetCommandLineA();
    size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        at = line.find('"', 1);
        at = at == std::string::npos ? line.size() : at + 1;
    } else {
        at = line.find(' ');
        if (at == std::string::npos) at = line.size();
    }
    std::string rest = line.substr(at);
    while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return rest;
}

bool splitRegistryText(const std::string& text, HKEY* root, std::string* path) {
    static const struct {
        const char* prefix;
        HKEY root;
    } kRoots[] = {{"HKLM\\", HKEY_LOCAL_MACHINE},
                  {"HKCU\\", HKEY_CURRENT_USER},
                  {"HKCR\\", HKEY_CLASSES_ROOT},
                  {"HKCC\\", HKEY_CURRENT_CONFIG}};
    for (const auto& r : kRoots) {
        if (text.compare(0, 5, r.prefix) == 0) {
            *root = r.root;
            *path = text.substr(5);
            return true;
        }
    }
    return false;
}

bool undo(int code, const std::string& text) {
    switch (code) {
        case 1:
            std::printf("%s\n", text.c_str());
            return true;
        case 2:
            if (RemoveDirectoryA(text.c_str())) return true;
            return MoveFileExA(text.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
        case 3:
            if (DeleteFileA(text.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
            return MoveFileExA(text.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
        case 4: {
            HMODULE library = LoadLibraryA(text.c_str());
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
            std::string path;
            return splitRegistryText(text, &root, &path) &&
                   RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
        }
        case 6: {
            HKEY root;
            std::string path;
            if (!splitRegistryText(text, &root, &path)) return false;
            size_t slash = path.rfind('\\');
            if (slash == std::string::npos) return false;
            HKEY key;
            if (RegOpenKeyExA(root, path.substr(0, slash).c_str(), 0, KEY_SET_VALUE, &key) !=
                ERROR_SUCCESS) {
                return false;
            }
            LONG result = RegDeleteValueA(key, path.substr(slash + 1).c_str());
            RegCloseKey(key);
            return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
        }
        default:
            return false;
    }
}

}  // namespace

int main() {
    std::string logPath = logPathArgument();
    if (logPath.empty()) {
        std::fprintf(stderr, "usage: uninstall.exe PATH-OF-Uninst.log\n");
        return 2;
    }
    std::FILE* file = std::fopen(logPath.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot open\n", logPath.c_str());
        return 1;
    }
    std::string log;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) log.append(chunk, n);
    std::fclose(file);

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty()) return 1;
    std::printf("Removing %s\n", lines[0].c_str());
    int failed = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        int code = std::atoi(line.substr(0, space).c_str());
        std::string text = line.substr(space + 1);
        if (!undo(code, text)) {
            std::printf("  not undone: %s\n", line.c_str());
            ++failed;
        }
    }
    std::printf("%s\n", failed == 0 ? "Done." : "Done; some changes remain (see above).");
    return failed == 0 ? 0 : 1;
}
