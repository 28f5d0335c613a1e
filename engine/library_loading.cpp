#include "engine/library_loading.h"

#include <cstring>

namespace saddlebag {

namespace {

// Not declared by older SDK headers; the values are fixed.
constexpr DWORD kSearchDllLoadDir = 0x00000100;   // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD kSearchSystem32 = 0x00000800;     // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD kAlteredSearchPath = 0x00000008;  // LOAD_WITH_ALTERED_SEARCH_PATH

bool searchFlagsSupported = false;

}  // namespace

void restrictLibrarySearch() {
    // Looked up rather than imported, so that the program still starts where
    // the function is missing.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDirectories>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault != nullptr && setDefault(kSearchSystem32)) {
        searchFlagsSupported = true;
        return;
    }
    // The current folder leaves the search path; the program's own folder
    // stays, which is why everything below is loaded by full path.
    SetDllDirectoryA("");
}

HMODULE loadSystemLibrary(const char* fileName) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    size_t nameLength = std::strlen(fileName);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, fileName, nameLength + 1);
    return LoadLibraryExA(path, nullptr, searchFlagsSupported ? kSearchSystem32 : 0);
}

bool isFullPath(const char* path) {
    bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                 path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    bool unc = path[0] == '\\' && path[1] == '\\';
    return drive || unc;
}

HMODULE loadLibraryByFullPath(const char* path) {
    if (!isFullPath(path)) return nullptr;
    if (searchFlagsSupported) {
        return LoadLibraryExA(path, nullptr, kSearchDllLoadDir | kSearchSystem32);
    }
    // The library's own folder first for its imports, then the usual order.
    return LoadLibraryExA(path, nullptr, kAlteredSearchPath);
}

}  // namespace saddlebag
