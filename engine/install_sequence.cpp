// The installation sequence: every selected component's action records in
// order, the temporary clean-up after each, and the programs it starts.
#include <windows.h>

#include <cstdlib>

#include "engine/action_record.h"
#include "engine/ansi_text.h"
#include "engine/install_decode_ahead.h"
#include "engine/install_engine.h"
#include "engine/product_settings.h"
#include "engine/program_launch.h"
#include "io/worker_thread.h"
#include "payload/entry_keys.h"

namespace saddlebag {

void InstallEngine::readProductSettings() {
    // The engine is passed as both the payload archive to read and the state to fill, so the
    // settings land in its own fields.
    saddlebag::readProductSettings(*this, *this);
}

void InstallEngine::onFailure(const InstallFailure& failure) {
    // Failures are only collected here and the run goes on; exitCode reports a failure once any
    // has been collected.
    failures.push_back(failure);
}

// Has no body here; startProgram calls it after every successful launch.
void InstallEngine::onProgramStarted(const Text&, const Text&) {}

int InstallEngine::exitCode() const {
    return failures.empty() ? ExitCode::kSuccess : ExitCode::kInstallFailure;
}

// With `wait` set, this returns only after the program has ended. launchProgram returns false
// straight after CreateProcessA fails, so GetLastError still holds that call's error when the
// failure is reported.
void InstallEngine::startProgram(const Text& program, const Text& arguments, bool wait) {
    if (launchProgram(program, arguments, wait)) {
        onProgramStarted(program, arguments);
    } else {
        reportFailure(FailureKind::Program, program, GetLastError());
    }
}

void InstallEngine::performInstallation() {
    if (!validateSettings()) return;
    // productPath is passed through trimBackslashes before any action record expands variables
    // that use it.
    productPath = trimBackslashes(productPath, false, true);
    // The progress total is summed only when a page is shown. For example, two selected components
    // of 2048 and 512 KB add 2560.
    if (!silent) {
        showInstallationPage();
        for (size_t n = 0; n < components.size(); ++n) {
            if (components[n].selected)
                progressTotalKb += static_cast<int32_t>(componentSizeKb(static_cast<int>(n)));
        }
    }
    // Built before the component loop and destroyed when the function returns, so it spans every
    // component's actions. The worker count comes from the processor count and the environment
    // variable.
    InstallDecodeAhead decodeAhead(
        *this, components, decodeWorkerCount(processorCount(), getenv(kDecodeWorkersVariable)));
    // Selected components run in index order. Temporary items are removed after each component
    // rather than once at the end.
    for (size_t n = 0; n < components.size(); ++n) {
        if (!components[n].selected) continue;
        executeComponentActions(static_cast<int>(n));
        removeTemporaryItems();
    }
    // noUninstaller is set by readProductSettings when the payload has no uninstaller entry.
    if (!noUninstaller) registerUninstaller("Uninst.log");
}

// Counts records from 0 up to the first missing record key, so numbering must have no gaps. Only
// records with a file content entry add to the sum, each truncated to whole KB: 1500 bytes adds 1
// and 900 adds 0.
uint32_t InstallEngine::componentSizeKb(int component) const {
    uint32_t sum = 0;
    for (int m = 0;; ++m) {
        if (findEntry(actionRecordKey(component, m).c_str()) == nullptr) break;
        const ArchiveEntry* content = findEntry(actionFileKey(component, m).c_str());
        if (content != nullptr) sum += content->size >> 10;
    }
    return sum;
}

void InstallEngine::executeComponentActions(int component) {
    // Stops at the first record that cannot be read, the same end that componentSizeKb uses.
    for (int m = 0;; ++m) {
        EntryKey key = actionRecordKey(component, m);
        uint32_t size = 0;
        EntryBuffer record = readEntry(key.c_str(), &size);
        if (!record) return;
        // The record's own key is passed on, because a File record finds its content under that
        // key plus a suffix.
        runRecord(key.c_str(), record.get(), size);
    }
}

void InstallEngine::runRecord(const Text& key, const uint8_t* bytes, uint32_t size) {
    ActionRecord record;
    // A record shorter than its fields or with a text missing its NUL is
    // skipped; the component goes on with the next one.
    if (!parseActionRecord(bytes, size, &record)) return;

    switch (record.type) {
        case RecordType::File: {
            Text destination = expandVariables(record.destination);
            Text contentKey = key + keys::kFileContentSuffix;
            const ArchiveEntry* content = findEntry(contentKey.c_str());
            // A file record without a content entry is skipped and adds no progress.
            if (content == nullptr) return;
            uint32_t contentSize = content->size;
            // The times are set after extraction, since writing the file would change them.
            extractEntryToFile(contentKey.c_str(), destination);
            // The file is opened only to set its times. A failed open leaves the times as
            // extraction left them.
            HANDLE file = CreateFileA(destination.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                FILETIME creation{record.creationTime.low, record.creationTime.high};
                FILETIME access{record.lastAccessTime.low, record.lastAccessTime.high};
                FILETIME write{record.lastWriteTime.low, record.lastWriteTime.high};
                SetFileTime(file, &creation, &access, &write);
                CloseHandle(file);
            }
            // Attributes come after the times: a read-only attribute set first would make the
            // GENERIC_WRITE open fail.
            SetFileAttributesA(destination.c_str(), record.attributes);
            // Uses the same truncation to whole KB as componentSizeKb, so done and total agree at
            // the end.
            progressDoneKb += static_cast<int32_t>(contentSize >> 10);
            break;
        }
        case RecordType::SelfRegisteringLibrary:
            selfRegisterLibrary(expandVariables(record.libraryPath));
            break;
        case RecordType::TypeLibrary:
            registerTypeLibrary(expandVariables(record.libraryPath),
                                expandVariables(record.helpDirectory));
            break;
        case RecordType::RegistryValue: {
            // Expansion is handed to prepareRegistryData as a callback, so what gets expanded
            // depends on the value type there.
            Text data =
                prepareRegistryData(record.valueType, record.data,
                                    [this](const Text& text) { return expandVariables(text); });
            setRegistryValue(record.rootKey, expandVariables(record.keyText), record.valueType,
                             data.data(), static_cast<uint32_t>(data.size()));
            break;
        }
        case RecordType::RunProgram: {
            Text program = expandVariables(record.program);
            Text arguments = expandVariables(record.arguments);
            // A deferred flag of 0 runs the program now and waits for it. Any other value queues
            // it for runDeferredPrograms, which does not wait.
            if (record.deferred == 0) {
                startProgram(program, arguments, true);
            } else {
                deferredRuns.push_back(DeferredRun{program, arguments});
            }
            break;
        }
        case RecordType::Shortcut:
            createShortcut(withLinkSuffix(expandVariables(record.shortcutFile)),
                           expandVariables(record.target), expandVariables(record.description),
                           expandVariables(record.arguments),
                           expandVariables(record.workingDirectory),
                           expandVariables(record.iconFile), record.iconIndex, record.showCommand,
                           record.hotkey);
            break;
        // Record types not listed here are ignored.
        default:
            break;
    }
}

// Files go first because RemoveDirectoryA removes only empty folders. Failed deletions are not
// reported, and both lists are cleared anyway.
void InstallEngine::removeTemporaryItems() {
    for (const Text& file : tempFiles) DeleteFileA(file.c_str());
    tempFiles.clear();
    // A parent is always recorded before its children: remove deepest first.
    for (size_t i = tempDirs.size(); i-- > 0;) RemoveDirectoryA(tempDirs[i].c_str());
    tempDirs.clear();
}

void InstallEngine::runDeferredPrograms() {
    for (const DeferredRun& run : deferredRuns) {
        // Entries with an empty program are skipped.
        if (!run.program.empty()) startProgram(run.program, run.arguments, false);
    }
}
}  // namespace saddlebag
