#pragma once
// The undo steps on the real system. Nothing is deleted recursively and
// nothing the log does not name is touched. The running uninstaller (and the
// folders that hold only it) cannot go while it runs: such steps are
// deferred and done by finishDeferred once that program has ended.
#include <vector>
#include "runtime/text.h"

#include "uninstaller/undo_plan.h"

namespace saddlebag {

class SystemUndoOperations final : public UndoOperations {
public:
    using ProgressHandler = void (*)(void* context, size_t done, size_t total);

    // `loggedFiles`: every file path of the log, which decides the type-library
    // versions to unregister. `runningProgram`: the uninstaller that started
    // this run, or empty.
    SystemUndoOperations(std::vector<Text> loggedFiles, Text runningProgram);

    void setProgressHandler(ProgressHandler handler, void* context) {
        progressHandler_ = handler;
        progressContext_ = context;
    }

    UndoOutcome perform(const UndoStep& step) override;
    void progress(size_t done, size_t total) override {
        if (progressHandler_ != nullptr) progressHandler_(progressContext_, done, total);
    }

    // Removes what was deferred, in the log's order; what still cannot go is
    // scheduled for the next restart.
    void finishDeferred();

private:
    UndoOutcome deleteFile(const Text& path);
    UndoOutcome removeFolder(const Text& path);
    UndoOutcome unregisterLibrary(const Text& path);
    UndoOutcome unregisterTypeLibrary(const Text& guid);
    UndoOutcome deleteKey(uint32_t root, const Text& path);
    UndoOutcome deleteValue(uint32_t root, const Text& path, const Text& name);
    bool isDeferred(const Text& path) const;
    bool holdsOnlyDeferred(const Text& folder) const;
    bool holdsScheduled(const Text& folder) const;

    std::vector<Text> loggedFiles_;
    Text runningProgram_;
    std::vector<Text> deferredFiles_;
    std::vector<Text> deferredFolders_;
    std::vector<Text> deferredOrder_;  // files and folders as they came
    std::vector<Text> scheduled_;
    ProgressHandler progressHandler_ = nullptr;
    void* progressContext_ = nullptr;
};

// The log file's whole content; false when it cannot be read.
bool readWholeFile(const Text& path, Text* content);

}  // namespace saddlebag
