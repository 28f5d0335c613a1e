#include "engine/install_operations.h"

#include <windows.h>
#include <oleauto.h>
#include <shlobj.h>

#include <vector>

#include "engine/install_log.h"
#include "engine/library_loading.h"
#include "engine/registry_key_levels.h"

namespace saddlebag {

namespace {

// The three interface identifiers the shortcut needs, defined here so that the
// program does not link the system's table of every identifier.
constexpr CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kShellLinkInterface = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kPersistFileInterface = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A text of the ANSI code page as a wide string.
std::vector<wchar_t> toWide(const std::string& text) {
    int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(count > 0 ? static_cast<size_t>(count) : 1, L'\0');
    if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), count);
    return wide;
}

// Opens each level to see whether it exists.
class RegistryRootProbe final : public RegistryKeyProbe {
public:
    explicit RegistryRootProbe(HKEY root) : root_(root) {}
    bool keyExists(const std::string& keyPath) const override {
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
    return reinterpret_cast<HKEY>(
        static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<int32_t>(rootKey))));
}

}  // namespace

void InstallOperations::createParentDirectories(const std::string& path) {
    std::string copy = path;
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != '\\' && copy[i] != '/') continue;
        std::string part = copy.substr(0, i);
        if (CreateDirectoryA(part.c_str(), nullptr)) onRecord(RecordCode::DirectoryCreated, part);
        copy[i] = '\\';
    }
}

bool InstallOperations::extractEntryToFile(const char* entryName, const std::string& destination) {
    createParentDirectories(destination);
    if (!extractEntry(entryName, destination.c_str(), nullptr)) return false;
    onRecord(RecordCode::FileWritten, destination);
    return true;
}

void InstallOperations::createShortcut(const std::string& shortcutFile,
                                       const std::string& targetPath,
                                       const std::string& description, const std::string& arguments,
                                       const std::string& workingDirectory,
                                       const std::string& iconFile, int32_t iconIndex,
                                       int32_t showCommand, uint16_t hotkey) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkInterface,
                                reinterpret_cast<void**>(&link)))) {
        return;
    }
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(&file)))) {
        link->Release();
        return;
    }
    if (!arguments.empty()) link->SetArguments(arguments.c_str());
    if (!targetPath.empty()) link->SetPath(targetPath.c_str());
    if (!workingDirectory.empty()) link->SetWorkingDirectory(workingDirectory.c_str());
    if (!description.empty()) link->SetDescription(description.c_str());
    if (!iconFile.empty() && iconIndex >= 0) link->SetIconLocation(iconFile.c_str(), iconIndex);
    link->SetShowCmd(showCommand);
    if (SUCCEEDED(link->SetHotkey(hotkey))) {
        std::vector<wchar_t> wideName = toWide(shortcutFile);
        createParentDirectories(shortcutFile);
        if (SUCCEEDED(file->Save(wideName.data(), TRUE)))
            onRecord(RecordCode::FileWritten, shortcutFile);
    }
    file->Release();
    link->Release();
}

void InstallOperations::setRegistryValue(uint32_t rootKey, const std::string& text,
                                         uint32_t valueType, const void* data, uint32_t length) {
    size_t split = text.rfind('\\');
    if (split == std::string::npos) return;
    std::string keyPath = text.substr(0, split);
    std::string valueName = text.substr(split + 1);
    if (valueName == "@") valueName.clear();

    HKEY key = nullptr;
    DWORD disposition = 0;
    char emptyClass[] = "";
    std::vector<std::string> missingLevels =
        missingRegistryKeyLevels(keyPath, RegistryRootProbe(rootKeyHandle(rootKey)));
    if (RegCreateKeyExA(rootKeyHandle(rootKey), keyPath.c_str(), 0, emptyClass,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
        return;
    }
    std::string prefix = rootKeyPrefix(rootKey);
    // Every level created, outermost first, so that uninstalling removes them all.
    if (disposition == REG_CREATED_NEW_KEY) {
        for (const std::string& level : missingLevels)
            onRecord(RecordCode::RegistryKeyCreated, prefix + level);
    }
    if (RegSetValueExA(key, valueName.c_str(), 0, valueType, static_cast<const BYTE*>(data),
                       length) == ERROR_SUCCESS) {
        onRecord(RecordCode::RegistryValueSet, prefix + keyPath + "\\" + valueName);
    }
    RegCloseKey(key);
}

void InstallOperations::selfRegisterLibrary(const std::string& libraryPath) {
    HMODULE library = loadLibraryByFullPath(libraryPath.c_str());
    if (library == nullptr) return;
    using RegisterServer = HRESULT(WINAPI*)();
    auto registerServer = reinterpret_cast<RegisterServer>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DllRegisterServer")));
    if (registerServer != nullptr && registerServer() >= 0) {
        onRecord(RecordCode::LibraryRegistered, libraryPath);
    }
    FreeLibrary(library);
}

void InstallOperations::registerTypeLibrary(const std::string& libraryPath,
                                            const std::string& helpDirectory) {
    std::vector<wchar_t> wideFile = toWide(libraryPath);
    std::vector<wchar_t> wideHelp = toWide(helpDirectory);
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLib(wideFile.data(), &library))) return;
    TLIBATTR* attributes = nullptr;
    wchar_t guidText[80];
    bool haveGuid = SUCCEEDED(library->GetLibAttr(&attributes));
    if (haveGuid) {
        haveGuid = StringFromGUID2(attributes->guid, guidText, 80) != 0;
        library->ReleaseTLibAttr(attributes);
    }
    if (haveGuid && SUCCEEDED(RegisterTypeLib(library, wideFile.data(), wideHelp.data()))) {
        char ansi[80];
        int n = WideCharToMultiByte(CP_ACP, 0, guidText, -1, ansi, sizeof ansi, nullptr, nullptr);
        if (n > 0) onRecord(RecordCode::TypeLibraryRegistered, ansi);
    }
    library->Release();
}

}  // namespace saddlebag
