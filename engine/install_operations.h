#pragma once
// The operations that change the machine. Each reports every change that
// succeeded through onRecord and every one that failed through onFailure, with
// the system's error text; none stops the installation.
#include <cstdint>
#include "runtime/text.h"

#include "engine/install_failure.h"
#include "payload/payload_archive.h"

namespace saddlebag {

class InstallOperations : public PayloadArchive {
public:
    explicit InstallOperations(const char* programPath) : PayloadArchive(programPath) {}

    // Told of one change: a RecordCode and the path, key or identifier.
    virtual void onRecord(int32_t code, const Text& text) = 0;
    // Told of one operation that failed.
    virtual void onFailure(const InstallFailure& failure) = 0;
    // Dispatches at most one pending window message.
    virtual void pumpMessages() = 0;

    // Creates every missing folder on the way to the file `path` names,
    // outermost first, reporting each one it created with backslashes only.
    void createParentDirectories(const Text& path);
    // Writes a payload entry to `destination`, creating its folders first.
    bool extractEntryToFile(const char* entryName, const Text& destination);
    void createShortcut(const Text& shortcutFile, const Text& targetPath, const Text& description,
                        const Text& arguments, const Text& workingDirectory, const Text& iconFile,
                        int32_t iconIndex, int32_t showCommand, uint16_t hotkey);
    // `text` is the key path and the value name joined by the last backslash;
    // "@" names the default value.
    void setRegistryValue(uint32_t rootKey, const Text& text, uint32_t valueType, const void* data,
                          uint32_t length);
    void selfRegisterLibrary(const Text& libraryPath);
    void registerTypeLibrary(const Text& libraryPath, const Text& helpDirectory);

    // Reports a failure of `kind` at `path` with the system's text for
    // `error`, a Win32 error code or an HRESULT.
    void reportFailure(FailureKind kind, const Text& path, uint32_t error);
    // The same with a text of our own.
    void reportFailure(FailureKind kind, const Text& path, const char* text);

    int32_t progressTotalKb = 0;
    int32_t progressDoneKb = 0;
};

}  // namespace saddlebag
