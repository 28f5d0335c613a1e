#pragma once
// The undo steps on the real system. Nothing is deleted recursively and
// nothing the log does not name is touched. The running uninstaller (and the
// folders that hold only it) cannot go while it runs: such steps are
// deferred and done by finishDeferred once that program has ended.
#include <string>
#include <vector>

#include "uninstaller/undo_plan.h"

namespace saddlebag {

class SystemUndoOperations final : public UndoOperations {
public:
    using ProgressHandler = void (*)(void* context, size_t done, size_t total);

    // `loggedFiles`: every file path of the log, which decides the type-library
    // versions to unregister. `runningProgram`: the uninstaller that started
    // this run, or empty.
    SystemUndoOperations(std::vector<std::string> loggedFiles, std::string runningProgram);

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
    UndoOutcome deleteFile(const std::string& path);
    UndoOutcome removeFolder(const std::string& path);
    UndoOutcome unregisterLibrary(const std::string& path);
    UndoOutcome unregisterTypeLibrary(const std::string& guid);
    UndoOutcome deleteKey(uint32_t root, const std::string& path);
    UndoOutcome deleteValue(uint32_t root, const std::string& path, const std::string& name);
    bool isDeferred(const std::string& path) const;
    bool holdsOnlyDeferred(const std::string& folder) const;
    bool holdsScheduled(const std::string& folder) const;

    std::vector<std::string> loggedFiles_;
    std::string runningProgram_;
    std::vector<std::string> deferredFiles_;
    std::vector<std::string> deferredFolders_;
    std::vector<std::string> deferredOrder_;  // files and folders as they came
    std::vector<std::string> scheduled_;
    ProgressHandler progressHandler_ = nullptr;
    void* progressContext_ = nullptr;
};

// The log file's whole content; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string* content);

}  // namespace saddlebag
