#pragma once
// The operations that change the machine. Each reports every change that
// succeeded through onRecord and every one that failed through onFailure, with
// the system's error text; none stops the installation.
#include <cstdint>
#include <string>

#include "engine/install_failure.h"
#include "payload/payload_archive.h"

namespace saddlebag {

class InstallOperations : public PayloadArchive {
public:
    explicit InstallOperations(const char* programPath) : PayloadArchive(programPath) {}

    // Told of one change: a RecordCode and the path, key or identifier.
    virtual void onRecord(int32_t code, const std::string& text) = 0;
    // Told of one operation that failed.
    virtual void onFailure(const InstallFailure& failure) = 0;
    // Dispatches at most one pending window message.
    virtual void pumpMessages() = 0;

    // Creates every missing folder on the way to the file `path` names,
    // outermost first, reporting each one it created with backslashes only.
    void createParentDirectories(const std::string& path);
    // Writes a payload entry to `destination`, creating its folders first.
    bool extractEntryToFile(const char* entryName, const std::string& destination);
    void createShortcut(const std::string& shortcutFile, const std::string& targetPath,
                        const std::string& description, const std::string& arguments,
                        const std::string& workingDirectory, const std::string& iconFile,
                        int32_t iconIndex, int32_t showCommand, uint16_t hotkey);
    // `text` is the key path and the value name joined by the last backslash;
    // "@" names the default value.
    void setRegistryValue(uint32_t rootKey, const std::string& text, uint32_t valueType,
                          const void* data, uint32_t length);
    void selfRegisterLibrary(const std::string& libraryPath);
    void registerTypeLibrary(const std::string& libraryPath, const std::string& helpDirectory);

    // Reports a failure of `kind` at `path` with the system's text for
    // `error`, a Win32 error code or an HRESULT.
    void reportFailure(FailureKind kind, const std::string& path, uint32_t error);
    // The same with a text of our own.
    void reportFailure(FailureKind kind, const std::string& path, const char* text);

    int32_t progressTotalKb = 0;
    int32_t progressDoneKb = 0;
};

}  // namespace saddlebag
