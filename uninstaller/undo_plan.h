#pragma once
// What undoing a log means, apart from the system calls: one step per log
// line, newest first, what became of each, and the exit code that sums them
// up. The calls themselves are behind UndoOperations, so that the order and
// the accounting are tested on the host.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "runtime/text.h"

#include "engine/uninstall_log_reader.h"

namespace saddlebag {

enum class UndoAction {
    DeleteFile,             // 3: gone already is fine; in use: at the next restart
    RemoveFolder,           // 2: only when empty
    UnregisterLibrary,      // 4: DllUnregisterServer of the logged library
    UnregisterTypeLibrary,  // 7: by its GUID
    DeleteKey,              // 5: only when it holds neither values nor subkeys
    DeleteValue,            // 6
    NotUnderstood,          // kept and reported, never guessed at
};

// Registry roots as the installer numbers them.
constexpr uint32_t kRootClasses = 0x80000000;
constexpr uint32_t kRootCurrentUser = 0x80000001;
constexpr uint32_t kRootLocalMachine = 0x80000002;
constexpr uint32_t kRootCurrentConfig = 0x80000005;

struct UndoStep {
    UndoAction action = UndoAction::NotUnderstood;
    Text subject;       // the log line's text, as the final message lists it
    Text path;          // file, folder or library path; key path; or the GUID
    uint32_t root = 0;  // registry steps
    Text valueName;
};

// The steps for a read log, in its order. Code 1 (text for the dialog) is no step.
std::vector<UndoStep> planUndo(const ReadLog& log);

enum class UndoOutcome {
    Removed,
    AlreadyGone,
    ScheduledForRestart,
    Kept,      // a folder or key that holds something the installation did not put there
    Deferred,  // the running uninstaller and its folders: removed once it has ended
    Failed,
    NotUnderstood,
};

class UndoOperations {
public:
    virtual UndoOutcome perform(const UndoStep& step) = 0;
    // Called between steps with the count done so far.
    virtual void progress(size_t done, size_t total) = 0;

protected:
    ~UndoOperations() = default;
};

struct UndoResult {
    UndoStep step;
    UndoOutcome outcome;
};

std::vector<UndoResult> runUndoPlan(const std::vector<UndoStep>& steps, UndoOperations& operations);

// 0: removed (folders kept for other files included); 3010: something waits
// for the next restart; 1603: something could not be removed or a line was not
// understood. Cancelling gives 1602 before any step.
constexpr int kExitRemoved = 0;
constexpr int kExitRestartNeeded = 3010;
constexpr int kExitCancelled = 1602;
constexpr int kExitFailed = 1603;
int exitCodeFor(const std::vector<UndoResult>& results);

}  // namespace saddlebag
