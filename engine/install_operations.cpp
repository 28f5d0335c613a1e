/*
 * Carries out the operations that change a Windows machine: folders, payload files, shell
 * shortcuts, registry values, and library and type-library registration. Each success goes to
 * onRecord with a RecordCode and the path or identifier. Each failure goes through reportFailure
 * to onFailure with the system's error text, and the run continues either way. Helpers in the
 * anonymous namespace convert ANSI text to wide strings, turn record root values into handles,
 * probe for missing registry levels and format error codes.
 */
#include "engine/install_operations.h"

#include <windows.h>
#include <oleauto.h>
#include <shlobj.h>

#include "engine/install_log.h"
#include "engine/library_loading.h"
#include "engine/registry_key_levels.h"
#include "runtime/vector.h"

namespace saddlebag {

namespace {

// The three interface identifiers the shortcut needs, defined here so that the
// program does not link the system's table of every identifier.
constexpr CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kShellLinkInterface = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kPersistFileInterface = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A text of the ANSI code page as a wide string.
Vector<wchar_t> toWide(const Text& text) {
    // Because the input length is -1, the first call, made with no buffer, returns the length
    // including the terminating NUL.
    int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    // A failed conversion yields a single NUL, so data() is always a terminated buffer.
    Vector<wchar_t> wide(count > 0 ? static_cast<size_t>(count) : 1, L'\0');
    if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), count);
    return wide;
}

// Opens each level to see whether it exists.
class RegistryRootProbe final : public RegistryKeyProbe {
public:
    explicit RegistryRootProbe(HKEY root) : root_(root) {}
    // Any failure to open the key, whatever its reason, counts as a missing level.
    bool keyExists(const Text& keyPath) const override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root_, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

private:
    HKEY root_;
};

// Record values such as 0x80000002 name the predefined roots; as handles they
// are sign-extended, which matters in the 64-bit build.
HKEY rootKeyHandle(uint32_t rootKey) {
    // Passing through int32_t and LONG_PTR sign-extends the value: 0x80000002 becomes
    // 0xFFFFFFFF80000002 in the 64-bit build.
    return reinterpret_cast<HKEY>(
        static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<int32_t>(rootKey))));
}

// The system's text for a Win32 error code or an HRESULT, without the line
// break it ends with; the number when the system has no text for it.
Text systemErrorText(uint32_t error) {
    char text[512];
    // Language 0 lets the system choose; the text is limited to the 512-byte buffer.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // System messages end with CR LF, sometimes after a space; these are stripped so that the text
    // fits on one log line.
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    if (length > 0) return Text(text, length);
    static const char kDigits[] = "0123456789ABCDEF";
    Text number = "Error 0x";
    // Eight hex digits from the top nibble down: 0x80070005 gives "Error 0x80070005".
    for (int shift = 28; shift >= 0; shift -= 4) number += kDigits[(error >> shift) & 0xF];
    return number;
}

// The parts of a path that are no folder to create: nothing, a bare drive,
// the root "\", and a UNC server or share.
bool isPathRoot(const Text& part) {
    if (part.empty() || part == "\\") return true;
    if (part.size() == 2 && part[1] == ':') return true;
    // For \\server\share, the single backslash after the leading pair marks a root;
    // \\server\share\dir has two and is a folder.
    if (part.size() > 2 && part[0] == '\\' && part[1] == '\\') {
        size_t separators = 0;
        for (size_t i = 2; i < part.size(); ++i) separators += part[i] == '\\' ? 1 : 0;
        return separators <= 1;
    }
    return false;
}

bool isDirectory(const Text& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The numeric error becomes text here, when the failure is reported, so the failure carries its
// message.
void InstallOperations::reportFailure(FailureKind kind, const Text& path, uint32_t error) {
    onFailure(InstallFailure{kind, path, systemErrorText(error)});
}

void InstallOperations::reportFailure(FailureKind kind, const Text& path, const char* text) {
    onFailure(InstallFailure{kind, path, text});
}

// Tries to create each prefix ending before a separator. Creating an existing folder fails, and
// that failure is reported only when the prefix is neither a root nor an existing directory.
void InstallOperations::createParentDirectories(const Text& path) {
    Text copy = path;
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != '\\' && copy[i] != '/') continue;
        Text part = copy.substr(0, i);
        if (CreateDirectoryA(part.c_str(), nullptr)) {
            onRecord(RecordCode::DirectoryCreated, part);
        } else {
            // A folder that exists already is what was wanted.
            DWORD error = GetLastError();
            if (!isPathRoot(part) && !isDirectory(part))
                reportFailure(FailureKind::Folder, part, error);
        }
        // Forward slashes are replaced once passed, so later prefixes and the folders reported use
        // backslashes only.
        copy[i] = '\\';
    }
}

bool InstallOperations::extractEntryToFile(const char* entryName, const Text& destination) {
    createParentDirectories(destination);
    switch (extractEntryChecked(entryName, destination.c_str(), nullptr)) {
        case ExtractResult::Written:
            onRecord(RecordCode::FileWritten, destination);
            return true;
        case ExtractResult::NotWritten: {
            DWORD error = GetLastError();
            reportFailure(FailureKind::File, destination,
                          error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
            return false;
        }
        case ExtractResult::ContentMismatch:
            reportFailure(FailureKind::File, destination, kContentMismatchText);
            return false;
        case ExtractResult::Missing:
            // Nothing to write: a payload without an uninstaller, say.
            return false;
        case ExtractResult::Unreadable:
            // Unreadable content breaks out to the shared report below, which also catches any
            // result the switch does not return from.
            break;
    }
    reportFailure(FailureKind::File, destination, kUnreadableContentText);
    return false;
}

void InstallOperations::createShortcut(const Text& shortcutFile, const Text& targetPath,
                                       const Text& description, const Text& arguments,
                                       const Text& workingDirectory, const Text& iconFile,
                                       int32_t iconIndex, int32_t showCommand, uint16_t hotkey) {
    IShellLinkA* link = nullptr;
    // CoCreateInstance needs COM initialised on the calling thread; a failing HRESULT is reported
    // as the error code.
    HRESULT result = CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER,
                                      kShellLinkInterface, reinterpret_cast<void**>(&link));
    if (FAILED(result)) {
        reportFailure(FailureKind::Shortcut, shortcutFile, static_cast<uint32_t>(result));
        return;
    }
    IPersistFile* file = nullptr;
    result = link->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(&file));
    if (FAILED(result)) {
        reportFailure(FailureKind::Shortcut, shortcutFile, static_cast<uint32_t>(result));
        link->Release();
        return;
    }
    // Empty fields are left unset so the link keeps its defaults; an icon is set only with a file
    // and a non-negative index.
    if (!arguments.empty()) link->SetArguments(arguments.c_str());
    if (!targetPath.empty()) link->SetPath(targetPath.c_str());
    if (!workingDirectory.empty()) link->SetWorkingDirectory(workingDirectory.c_str());
    if (!description.empty()) link->SetDescription(description.c_str());
    if (!iconFile.empty() && iconIndex >= 0) link->SetIconLocation(iconFile.c_str(), iconIndex);
    link->SetShowCmd(showCommand);
    result = link->SetHotkey(hotkey);
    // When SetHotkey fails, saving is skipped and SetHotkey's HRESULT is the one reported below.
    if (SUCCEEDED(result)) {
        // IPersistFile::Save takes a wide path. The folders are created first, and TRUE makes the
        // saved file the object's current file.
        Vector<wchar_t> wideName = toWide(shortcutFile);
        createParentDirectories(shortcutFile);
        result = file->Save(wideName.data(), TRUE);
        if (SUCCEEDED(result)) onRecord(RecordCode::FileWritten, shortcutFile);
    }
    if (FAILED(result))
        reportFailure(FailureKind::Shortcut, shortcutFile, static_cast<uint32_t>(result));
    file->Release();
    link->Release();
}

void InstallOperations::setRegistryValue(uint32_t rootKey, const Text& text, uint32_t valueType,
                                         const void* data, uint32_t length) {
    // The value name follows the last backslash: Software\App\Version gives key Software\App and
    // value Version. Text with no backslash sets and reports nothing.
    size_t split = text.rfind('\\');
    if (split == Text::npos) return;
    Text keyPath = text.substr(0, split);
    Text valueName = text.substr(split + 1);
    if (valueName == "@") valueName.clear();

    HKEY key = nullptr;
    DWORD disposition = 0;
    char emptyClass[] = "";
    Text prefix = rootKeyPrefix(rootKey);
    // The missing levels are found before the create call, because afterwards every level exists.
    Vector<Text> missingLevels =
        missingRegistryKeyLevels(keyPath, RegistryRootProbe(rootKeyHandle(rootKey)));
    LONG error =
        RegCreateKeyExA(rootKeyHandle(rootKey), keyPath.c_str(), 0, emptyClass,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (error != ERROR_SUCCESS) {
        reportFailure(FailureKind::RegistryKey, prefix + keyPath, static_cast<uint32_t>(error));
        return;
    }
    // Every level created, outermost first, so that uninstalling removes them all.
    if (disposition == REG_CREATED_NEW_KEY) {
        // The probed levels are logged only when the final key was new; an existing key adds no
        // lines.
        for (const Text& level : missingLevels)
            onRecord(RecordCode::RegistryKeyCreated, prefix + level);
    }
    // "@" has already been cleared, so the default value is logged as the key path with a trailing
    // backslash.
    Text valuePath = prefix + keyPath + "\\" + valueName;
    error = RegSetValueExA(key, valueName.c_str(), 0, valueType, static_cast<const BYTE*>(data),
                           length);
    if (error == ERROR_SUCCESS) {
        onRecord(RecordCode::RegistryValueSet, valuePath);
    } else {
        reportFailure(FailureKind::RegistryValue, valuePath, static_cast<uint32_t>(error));
    }
    RegCloseKey(key);
}

void InstallOperations::selfRegisterLibrary(const Text& libraryPath) {
    HMODULE library = loadLibraryByFullPath(libraryPath.c_str());
    if (library == nullptr) {
        reportFailure(FailureKind::Library, libraryPath, GetLastError());
        return;
    }
    using RegisterServer = HRESULT(WINAPI*)();
    // Casting through void (*)() converts the FARPROC to the DllRegisterServer signature
    // explicitly.
    auto registerServer = reinterpret_cast<RegisterServer>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DllRegisterServer")));
    if (registerServer == nullptr) {
        reportFailure(FailureKind::Library, libraryPath, GetLastError());
    } else {
        HRESULT result = registerServer();
        // Any non-negative HRESULT, S_FALSE included, counts as success.
        if (result >= 0) {
            onRecord(RecordCode::LibraryRegistered, libraryPath);
        } else {
            reportFailure(FailureKind::Library, libraryPath, static_cast<uint32_t>(result));
        }
    }
    // The library is unloaded whatever the outcome, once registration has run or been skipped.
    FreeLibrary(library);
}

void InstallOperations::registerTypeLibrary(const Text& libraryPath, const Text& helpDirectory) {
    Vector<wchar_t> wideFile = toWide(libraryPath);
    Vector<wchar_t> wideHelp = toWide(helpDirectory);
    ITypeLib* library = nullptr;
    HRESULT result = LoadTypeLib(wideFile.data(), &library);
    if (FAILED(result)) {
        reportFailure(FailureKind::TypeLibrary, libraryPath, static_cast<uint32_t>(result));
        return;
    }
    TLIBATTR* attributes = nullptr;
    wchar_t guidText[80];
    result = library->GetLibAttr(&attributes);
    if (SUCCEEDED(result)) {
        // StringFromGUID2 returns 0 when the buffer is too small, and that case is turned into a
        // failure.
        if (StringFromGUID2(attributes->guid, guidText, 80) == 0) result = E_UNEXPECTED;
        library->ReleaseTLibAttr(attributes);
    }
    // Registration runs only when the GUID text was obtained, so there is an identifier to log
    // once it succeeds.
    if (SUCCEEDED(result)) result = RegisterTypeLib(library, wideFile.data(), wideHelp.data());
    if (SUCCEEDED(result)) {
        char ansi[80];
        // The GUID text is converted to ANSI for the log; a conversion that yields nothing records
        // nothing.
        int n = WideCharToMultiByte(CP_ACP, 0, guidText, -1, ansi, sizeof ansi, nullptr, nullptr);
        if (n > 0) onRecord(RecordCode::TypeLibraryRegistered, ansi);
    } else {
        reportFailure(FailureKind::TypeLibrary, libraryPath, static_cast<uint32_t>(result));
    }
    library->Release();
}

}  // namespace saddlebag
