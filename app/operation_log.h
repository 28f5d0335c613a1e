#pragma once
// The plain-text log asked for with /LOG=file: one line per operation with
// its result, in the order done. Every line goes to the file at once, so a
// run that ends abruptly leaves the log complete up to that point.
#include <windows.h>

#include "runtime/text.h"

namespace saddlebag {

class OperationLog {
public:
    OperationLog() = default;
    ~OperationLog();
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

    // Creates (or replaces) the log at `path`; false, with the system's error
    // code in GetLastError, when it cannot be created.
    bool open(const Text& path);
    bool isOpen() const { return file_ != INVALID_HANDLE_VALUE; }
    // Appends `line` (which carries its own line break) unbuffered.
    void write(const Text& line);

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace saddlebag
