// Enters the product in the system's list of installed programs, places the
// uninstaller and writes the log beside it, merged with the log of an earlier
// installation, and stores the log's digest in the Uninstall key.
#include <windows.h>

#include <cstring>

#include "engine/install_engine.h"
#include "engine/install_log.h"
#include "engine/log_digest.h"
#include "engine/log_merge.h"
#include "io/mapped_file.h"
#include "payload/entry_keys.h"

namespace saddlebag {

namespace {
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kLocalMachine = 0x80000002;
constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ProductName}\\";

Text readWholeFile(const Text& path) {
    MappedFile file;
    if (!file.openExisting(path.c_str(), false)) return Text();
    return Text(reinterpret_cast<const char*>(file.view()), file.size());
}

// A REG_SZ value under HKLM; empty when it is missing or of another type.
Text readMachineText(const Text& keyPath, const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return Text();
    }
    char data[128];
    DWORD type = 0;
    DWORD size = sizeof data - 1;
    LONG result =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return Text();
    data[size] = '\0';
    return data;
}

void writeMachineText(const Text& keyPath, const char* valueName, const Text& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

}  // namespace

void InstallEngine::registerUninstaller(const char* logName) {
    Text key = expandVariables(kUninstallKey);
    Text keyPath = key.substr(0, key.size() - 1);
    Text logPath = productPath + "\\" + logName;
    // An earlier installation's log and digest, read before either is replaced.
    Text earlierLog = readWholeFile(logPath);
    Text earlierDigest = readMachineText(keyPath, kLogDigestValueName);

    // Both paths are quoted: unquoted, a destination with spaces would let
    // Windows start another program (C:\Program.exe) in the uninstaller's place.
    Text command = expandVariables("\"${UninstallCommand}\" \"${UninstallLog}\"");
    setRegistryValue(kLocalMachine, key + "UninstallString", kRegSz, command.c_str(),
                     static_cast<uint32_t>(command.size() + 1));
    // Logged before the log is complete: the digest covers its own line.
    onRecord(RecordCode::RegistryValueSet, "HKLM\\" + key + kLogDigestValueName);
    Text name = expandVariables("${ProductName}");
    setRegistryValue(kLocalMachine, key + "DisplayName", kRegSz, name.c_str(),
                     static_cast<uint32_t>(name.size() + 1));

    extractEntryToFile(keys::kUninstaller, productPath + "\\uninst.exe");
    createParentDirectories(logPath);
    onRecord(RecordCode::FileWritten, logPath);
    Text preamble = readText(keys::kUninstallerPreamble);
    if (!preamble.empty()) onRecord(RecordCode::UninstallerText, preamble);
    logText.prepend(productName + "\r\n");

    Text text = mergeReinstallLog(logText.text(), earlierLog, earlierDigest);
    {
        MappedFile log(logPath.c_str(), static_cast<uint32_t>(text.size()));
        if (log.isOpen()) {
            std::memcpy(log.view(), text.data(), text.size());
        } else {
            reportFailure(FailureKind::File, logPath, GetLastError());
        }
    }
    writeMachineText(keyPath, kLogDigestValueName, logDigestOf(text));
}

}  // namespace saddlebag
