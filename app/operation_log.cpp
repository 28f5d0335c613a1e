#include "app/operation_log.h"

namespace saddlebag {

OperationLog::~OperationLog() {
    if (isOpen()) CloseHandle(file_);
}

bool OperationLog::open(const Text& path) {
    // Write-through: each line is on the disk when write() returns.
    file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    return isOpen();
}

void OperationLog::write(const Text& line) {
    if (!isOpen() || line.empty()) return;
    DWORD written = 0;
    WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace saddlebag
