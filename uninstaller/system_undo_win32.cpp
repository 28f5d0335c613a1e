/*
 * Carries out undo steps on the real system. perform sends each step to a file, folder, library,
 * type-library or registry handler, which reports an UndoOutcome. A file or folder that cannot go
 * now is either deferred or scheduled for deletion at the next restart. Deferral covers the
 * running uninstaller and folders that hold only deferred entries. deferredOrder_ keeps deferred
 * paths in step order, so finishDeferred, called after the undo, removes contents before the
 * folder that held them. scheduled_ lets a folder be scheduled only when something inside it
 * already was.
 */
#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "uninstaller/log_acceptance.h"
#include "uninstaller/system_undo.h"

namespace saddlebag {

namespace {

// Maps the log's root numbers to predefined keys; any other number gives null.
HKEY rootHandle(uint32_t root) {
    switch (root) {
        case kRootClasses:
            return HKEY_CLASSES_ROOT;
        case kRootCurrentUser:
            return HKEY_CURRENT_USER;
        case kRootLocalMachine:
            return HKEY_LOCAL_MACHINE;
        case kRootCurrentConfig:
            return HKEY_CURRENT_CONFIG;
        default:
            return nullptr;
    }
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool scheduleForRestart(const Text& path) {
    // A null target with MOVEFILE_DELAY_UNTIL_REBOOT asks Windows to delete the path at the next
    // restart; the result is false when that cannot be registered.
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

// Whether `path` lies inside `folder`.
bool isInside(const Text& path, const Text& folder) {
    // The separator check rules out a sibling with a longer name: for folder "C:\A", "C:\A\x.dll"
    // is inside, but "C:\AB\x.dll" and "C:\A" itself are not.
    return path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
           isSamePath(path.substr(0, folder.size()), folder);
}

bool containsPath(const std::vector<Text>& paths, const Text& path) {
    for (const Text& candidate : paths) {
        if (isSamePath(candidate, path)) return true;
    }
    return false;
}

// The path a type library's registration names: TypeLib\{guid}\version\lcid\win32 or win64.
Text registeredTypeLibraryPath(HKEY lcidKey, const char* platform) {
    char path[MAX_PATH * 2];
    // RegQueryValueA reads the default value of the subkey named by platform, and size is in
    // bytes. A missing subkey gives empty text, which the caller skips.
    LONG size = sizeof path;
    if (RegQueryValueA(lcidKey, platform, path, &size) != ERROR_SUCCESS) return Text();
    return path;
}

bool readHex(const char* text, const char* end, unsigned long* value) {
    // Parses [text, end) as hex in either case. An empty range or any other character fails, so
    // "1.a" gives 1 and 10, and "FLAGS" is rejected.
    if (text == end) return false;
    *value = 0;
    for (; text != end; ++text) {
        char c = *text;
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        *value = *value * 16 + digit;
    }
    return true;
}

// One registration: the version, locale and platform that UnRegisterTypeLib needs, and the file
// that registration names.
struct TypeLibraryVersion {
    WORD major;
    WORD minor;
    LCID lcid;
    SYSKIND platform;
    Text path;
};

// Every registration under TypeLib\{guid}: version, locale and platform.
std::vector<TypeLibraryVersion> registeredVersions(HKEY guidKey) {
    std::vector<TypeLibraryVersion> versions;
    char versionName[64];
    for (DWORD i = 0; RegEnumKeyA(guidKey, i, versionName, sizeof versionName) == ERROR_SUCCESS;
         ++i) {
        // Version keys are "major.minor" in hex; a name without a dot, or with a non-hex part, is
        // skipped.
        const char* dot = strchr(versionName, '.');
        unsigned long major, minor;
        if (dot == nullptr || !readHex(versionName, dot, &major) ||
            !readHex(dot + 1, versionName + strlen(versionName), &minor))
            continue;
        HKEY versionKey;
        if (RegOpenKeyExA(guidKey, versionName, 0, KEY_READ, &versionKey) != ERROR_SUCCESS)
            continue;
        char lcidName[64];
        for (DWORD j = 0; RegEnumKeyA(versionKey, j, lcidName, sizeof lcidName) == ERROR_SUCCESS;
             ++j) {
            unsigned long lcid;
            if (!readHex(lcidName, lcidName + strlen(lcidName), &lcid)) continue;  // FLAGS, HELPDIR
            HKEY lcidKey;
            if (RegOpenKeyExA(versionKey, lcidName, 0, KEY_READ, &lcidKey) != ERROR_SUCCESS)
                continue;
            static const struct {
                const char* name;
                SYSKIND kind;
            } kPlatforms[] = {{"win32", SYS_WIN32}, {"win64", SYS_WIN64}};
            // One locale can hold both platforms, which gives two entries with the same version.
            for (const auto& platform : kPlatforms) {
                Text path = registeredTypeLibraryPath(lcidKey, platform.name);
                if (path.empty()) continue;
                versions.push_back(
                    TypeLibraryVersion{static_cast<WORD>(major), static_cast<WORD>(minor),
                                       static_cast<LCID>(lcid), platform.kind, path});
            }
            RegCloseKey(lcidKey);
        }
        RegCloseKey(versionKey);
    }
    return versions;
}

}  // namespace

SystemUndoOperations::SystemUndoOperations(std::vector<Text> loggedFiles, Text runningProgram)
    : loggedFiles_(std::move(loggedFiles)), runningProgram_(std::move(runningProgram)) {}

UndoOutcome SystemUndoOperations::perform(const UndoStep& step) {
    switch (step.action) {
        case UndoAction::DeleteFile:
            return deleteFile(step.path);
        case UndoAction::RemoveFolder:
            return removeFolder(step.path);
        case UndoAction::UnregisterLibrary:
            return unregisterLibrary(step.path);
        case UndoAction::UnregisterTypeLibrary:
            return unregisterTypeLibrary(step.path);
        case UndoAction::DeleteKey:
            return deleteKey(step.root, step.path);
        case UndoAction::DeleteValue:
            return deleteValue(step.root, step.path, step.valueName);
        case UndoAction::NotUnderstood:
        default:
            // Steps the plan could not read, and any unknown action, are reported without touching
            // the system.
            return UndoOutcome::NotUnderstood;
    }
}

bool SystemUndoOperations::isDeferred(const Text& path) const {
    return containsPath(deferredFiles_, path) || containsPath(deferredFolders_, path);
}

UndoOutcome SystemUndoOperations::deleteFile(const Text& path) {
    // The path is compared with isSamePath, so differences in case and slashes still match. It
    // goes into both lists so that finishDeferred keeps its place in the order.
    if (!runningProgram_.empty() && isSamePath(path, runningProgram_)) {
        deferredFiles_.push_back(path);
        deferredOrder_.push_back(path);
        return UndoOutcome::Deferred;
    }
    if (DeleteFileA(path.c_str())) return UndoOutcome::Removed;
    DWORD error = GetLastError();
    if (isMissing(error)) return UndoOutcome::AlreadyGone;
    // If the attributes cannot be read after a failed delete, the file went in the meantime.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return UndoOutcome::AlreadyGone;
    // A folder where the log names a file was not made by the installation.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return UndoOutcome::Failed;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        // The read-only flag blocks deletion, so it is cleared and the delete is tried once more.
        SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
        if (DeleteFileA(path.c_str())) return UndoOutcome::Removed;
    }
    // In use: it goes when the computer restarts.
    if (scheduleForRestart(path)) {
        scheduled_.push_back(path);
        return UndoOutcome::ScheduledForRestart;
    }
    return UndoOutcome::Failed;
}

bool SystemUndoOperations::holdsOnlyDeferred(const Text& folder) const {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    // A folder that cannot be listed does not count as holding only deferred entries.
    if (search == INVALID_HANDLE_VALUE) return false;
    bool onlyDeferred = true;
    do {
        if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0) continue;
        if (!isDeferred(folder + "\\" + entry.cFileName)) onlyDeferred = false;
    } while (onlyDeferred && FindNextFileA(search, &entry));
    FindClose(search);
    return onlyDeferred;
}

bool SystemUndoOperations::holdsScheduled(const Text& folder) const {
    for (const Text& path : scheduled_) {
        if (isInside(path, folder)) return true;
    }
    return false;
}

UndoOutcome SystemUndoOperations::removeFolder(const Text& path) {
    if (RemoveDirectoryA(path.c_str())) return UndoOutcome::Removed;
    DWORD error = GetLastError();
    if (isMissing(error)) return UndoOutcome::AlreadyGone;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return UndoOutcome::AlreadyGone;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return UndoOutcome::Failed;
    // The listing is skipped when nothing has been deferred. Nested folders chain: once an inner
    // folder is deferred, an outer folder holding only that folder is deferred too.
    if (!deferredOrder_.empty() && holdsOnlyDeferred(path)) {
        deferredFolders_.push_back(path);
        deferredOrder_.push_back(path);
        return UndoOutcome::Deferred;
    }
    // Emptied at the restart, after the files scheduled before it.
    if (holdsScheduled(path) && scheduleForRestart(path)) {
        scheduled_.push_back(path);
        return UndoOutcome::ScheduledForRestart;
    }
    // A folder that still holds other things is kept; any other error is a failure.
    return error == ERROR_DIR_NOT_EMPTY ? UndoOutcome::Kept : UndoOutcome::Failed;
}

UndoOutcome SystemUndoOperations::unregisterLibrary(const Text& path) {
    // Its own folder is searched for the libraries it needs.
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) return UndoOutcome::Failed;
    using UnregisterServer = HRESULT(WINAPI*)();
    auto unregisterServer = reinterpret_cast<UnregisterServer>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DllUnregisterServer")));
    // A library without the export counts as a failure, as does a failing HRESULT.
    HRESULT result = unregisterServer != nullptr ? unregisterServer() : E_FAIL;
    FreeLibrary(library);
    return SUCCEEDED(result) ? UndoOutcome::Removed : UndoOutcome::Failed;
}

// The versions unregistered are those whose registered file the log names;
// when the GUID holds a single registration, that one. Other versions belong
// to another installation and stay.
UndoOutcome SystemUndoOperations::unregisterTypeLibrary(const Text& guidText) {
    wchar_t wideGuid[40];
    // A braced GUID is 38 characters plus the terminator, so 40 wide characters hold it;
    // IIDFromString then rejects text that is not a GUID.
    MultiByteToWideChar(CP_ACP, 0, guidText.c_str(), -1, wideGuid, 40);
    GUID guid;
    if (FAILED(IIDFromString(wideGuid, &guid))) return UndoOutcome::Failed;
    HKEY guidKey;
    Text keyPath = "TypeLib\\" + guidText;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &guidKey) != ERROR_SUCCESS)
        return UndoOutcome::AlreadyGone;
    std::vector<TypeLibraryVersion> versions = registeredVersions(guidKey);
    RegCloseKey(guidKey);
    // A GUID key with no readable registration counts as already gone.
    if (versions.empty()) return UndoOutcome::AlreadyGone;

    bool any = false, failed = false;
    for (const TypeLibraryVersion& version : versions) {
        // Example: with versions 1.0 and 2.0 registered and only 2.0's file in the log, just 2.0
        // is unregistered.
        if (versions.size() > 1 && !containsPath(loggedFiles_, version.path)) continue;
        any = true;
        if (FAILED(UnRegisterTypeLib(guid, version.major, version.minor, version.lcid,
                                     version.platform)))
            failed = true;
    }
    // Nothing matched the log, so every registration stays.
    if (!any) return UndoOutcome::Kept;
    return failed ? UndoOutcome::Failed : UndoOutcome::Removed;
}

UndoOutcome SystemUndoOperations::deleteKey(uint32_t root, const Text& path) {
    HKEY key;
    // The key is opened only to count its contents; the handle is closed before RegDeleteKeyA,
    // which removes just this key.
    LONG opened = RegOpenKeyExA(rootHandle(root), path.c_str(), 0, KEY_READ, &key);
    if (isMissing(static_cast<DWORD>(opened))) return UndoOutcome::AlreadyGone;
    if (opened != ERROR_SUCCESS) return UndoOutcome::Failed;
    DWORD subkeys = 0, values = 0;
    LONG queried = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                    &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (queried != ERROR_SUCCESS) return UndoOutcome::Failed;
    // A key that still holds subkeys or values is kept rather than emptied.
    if (subkeys != 0 || values != 0) return UndoOutcome::Kept;
    return RegDeleteKeyA(rootHandle(root), path.c_str()) == ERROR_SUCCESS ? UndoOutcome::Removed
                                                                          : UndoOutcome::Failed;
}

UndoOutcome SystemUndoOperations::deleteValue(uint32_t root, const Text& path, const Text& name) {
    HKEY key;
    LONG opened = RegOpenKeyExA(rootHandle(root), path.c_str(), 0, KEY_SET_VALUE, &key);
    if (isMissing(static_cast<DWORD>(opened))) return UndoOutcome::AlreadyGone;
    if (opened != ERROR_SUCCESS) return UndoOutcome::Failed;
    LONG deleted = RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
    if (deleted == ERROR_SUCCESS) return UndoOutcome::Removed;
    return isMissing(static_cast<DWORD>(deleted)) ? UndoOutcome::AlreadyGone : UndoOutcome::Failed;
}

void SystemUndoOperations::finishDeferred() {
    for (const Text& path : deferredOrder_) {
        bool isFolder = containsPath(deferredFolders_, path);
        // Whether a path is a folder comes from deferredFolders_, not from the file system.
        bool gone = isFolder ? RemoveDirectoryA(path.c_str()) != 0 : DeleteFileA(path.c_str()) != 0;
        // Anything still in the way is left to the restart; the result of scheduling is not
        // checked.
        if (!gone && !isMissing(GetLastError())) scheduleForRestart(path);
    }
    // The list is cleared, so a second call does nothing.
    deferredOrder_.clear();
}

bool readWholeFile(const Text& path, Text* content) {
    // The file is shared for reading only: the open fails while another handle writes the file,
    // and no one may write it while this handle is open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Files of 2^30 bytes or more are refused, which also keeps the size within the DWORD that
    // ReadFile takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    if (ok) {
        content->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file reads as empty text without calling ReadFile; a short read is a failure.
        ok = content->empty() ||
             (ReadFile(file, &(*content)[0], static_cast<DWORD>(content->size()), &read, nullptr) &&
              read == content->size());
    }
    CloseHandle(file);
    return ok;
}

}  // namespace saddlebag
