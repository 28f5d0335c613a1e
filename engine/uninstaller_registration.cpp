// Enters the product in the system's list of installed programs, places the
// uninstaller and writes the log beside it.
#include <windows.h>

#include <cstring>

#include "engine/install_engine.h"
#include "engine/install_log.h"
#include "io/mapped_file.h"
#include "payload/entry_keys.h"

namespace saddlebag {

namespace {
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kLocalMachine = 0x80000002;
constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ProductName}\\";
}  // namespace

void InstallEngine::registerUninstaller(const char* logName) {
    // Both paths are quoted: unquoted, a destination with spaces would let
    // Windows start another program (C:\Program.exe) in the uninstaller's place.
    std::string command = expandVariables("\"${UninstallCommand}\" \"${UninstallLog}\"");
    std::string key = expandVariables(kUninstallKey);
    setRegistryValue(kLocalMachine, key + "UninstallString", kRegSz, command.c_str(),
                     static_cast<uint32_t>(command.size() + 1));
    std::string name = expandVariables("${ProductName}");
    setRegistryValue(kLocalMachine, key + "DisplayName", kRegSz, name.c_str(),
                     static_cast<uint32_t>(name.size() + 1));

    extractEntryToFile(keys::kUninstaller, productPath + "\\uninst.exe");
    std::string logPath = productPath + "\\" + logName;
    createParentDirectories(logPath);
    onRecord(RecordCode::FileWritten, logPath);
    std::string preamble = readText(keys::kUninstallerPreamble);
    if (!preamble.empty()) onRecord(RecordCode::UninstallerText, preamble);
    logText.prepend(productName + "\r\n");

    std::string text = logText.text();
    MappedFile log(logPath.c_str(), static_cast<uint32_t>(text.size()));
    if (log.isOpen()) {
        std::memcpy(log.view(), text.data(), text.size());
    } else {
        reportFailure(FailureKind::File, logPath, GetLastError());
    }
}

}  // namespace saddlebag
