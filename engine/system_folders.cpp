/*
 * Resolves the shell's special folders, the system, Windows and temp directories, and the Program
 * Files folder to paths, and stores each under a placeholder in the install state's variable
 * table. specialFolderPath turns a folder ID into a path through an item list that it frees with
 * the shell allocator. folderOr falls back from an all-users folder to the per-user one.
 * programFilesFolder falls back to a registry value and then to a fixed path. buildVariableTable
 * also sets state.tempPath.
 */
#include "engine/system_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "engine/ansi_text.h"

namespace saddlebag {

Text specialFolderPath(int folder) {
    LPITEMIDLIST items = nullptr;
    // On failure no item list was returned, so returning empty here has nothing to free.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items))) return Text();
    char path[1040] = {};
    // The path is read while the list still exists; the list is then freed whether or not a path
    // was found.
    bool found = SHGetPathFromIDListA(items, path) != 0;
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(items);
        allocator->Release();
    }
    return found ? Text(path) : Text();
}

namespace {

// For example, folderOr(CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS) gives the current user's Programs
// folder when the all-users one has no path.
Text folderOr(int first, int second) {
    Text path = specialFolderPath(first);
    return path.empty() ? specialFolderPath(second) : path;
}

Text programFilesFolder() {
    Text path = specialFolderPath(CSIDL_PROGRAM_FILES);
    if (!path.empty()) return path;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        char value[260] = {};
        // One byte less than the zeroed buffer, so the last byte stays a terminator even if the
        // stored string has none.
        DWORD size = sizeof value - 1;
        LONG result = RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (result == ERROR_SUCCESS) return Text(value);
    }
    // Used only when both the shell and the registry give nothing.
    return "C:\\Program Files";
}

Text systemText(UINT(WINAPI* query)(LPSTR, UINT)) {
    char buffer[260] = {};
    UINT n = query(buffer, sizeof buffer);
    // A return of 260 or more means the directory did not fit and reports the size it needs, so
    // the result is empty. A return of 0 means failure and also gives empty text.
    return n < sizeof buffer ? Text(buffer, n) : Text();
}

}  // namespace

void buildVariableTable(InstallState& state) {
    VariableTable& table = state.variableTable;
    // The Common entries prefer the all-users folder, while the User entries below take only the
    // per-user folder.
    table.addVariable("${CommonProgramsMenu}", folderOr(CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS));
    table.addVariable("${CommonStartMenu}", folderOr(CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU));
    table.addVariable("${CommonStartupMenu}", folderOr(CSIDL_COMMON_STARTUP, CSIDL_STARTUP));
    table.addVariable("${UserProgramsMenu}", specialFolderPath(CSIDL_PROGRAMS));
    table.addVariable("${UserStartMenu}", specialFolderPath(CSIDL_STARTMENU));
    table.addVariable("${UserStartupMenu}", specialFolderPath(CSIDL_STARTUP));
    table.addVariable("${DesktopPath}", specialFolderPath(CSIDL_DESKTOPDIRECTORY));
    table.addVariable("${FontsPath}", specialFolderPath(CSIDL_FONTS));
    table.addVariable("${MyDocumentsPath}", specialFolderPath(CSIDL_PERSONAL));
    table.addVariable("${SystemPath}", systemText(GetSystemDirectoryA));
    table.addVariable("${WindowsPath}", systemText(GetWindowsDirectoryA));

    char temp[260] = {};
    // This uses the same fit check as systemText, and the trimmed result is kept in state as well
    // as in the table.
    DWORD n = GetTempPathA(sizeof temp, temp);
    state.tempPath = trimBackslashes(n < sizeof temp ? Text(temp, n) : Text(), false, true);
    table.addVariable("${TempPath}", state.tempPath);

    Text programs = programFilesFolder();
    table.addVariable("${ProgramsPath}", programs);
    // Derived from the Program Files path, so "C:\Program Files" gives "C:\Program Files\Common
    // Files".
    table.addVariable("${CommonFiles}", programs + "\\Common Files");
}

}  // namespace saddlebag
