/*
 * Routes the engine's notifications to the operation log and the wizard dialog. Records and
 * failures are logged first and then passed on, and progress moves the bars only when a dialog
 * window exists. Progress and records can each dispatch one pending window message, which keeps
 * the window responsive. Lines written while no log is open are dropped by the log itself.
 */
#include "app/install_context.h"

#include "engine/install_log.h"
#include "engine/system_folders.h"
#include "io/decimal.h"

namespace saddlebag {

InstallContext::InstallContext(const char* programPath) : WizardDialog(programPath) {
    buildVariableTable(*this);
}

InstallContext::~InstallContext() = default;

void InstallContext::onProgress(const char* name, int percent) {
    if (silent) return;
    if (dialogWindow != nullptr && percent != 0) showFileProgress(name, percent);
    pumpMessages();
}

void InstallContext::onRecord(int32_t code, const Text& text) {
    operationLog_.write(successLogLine(code, text));
    // A false result ends the call before the overall bar and the message dispatch.
    if (!recordChange(*this, code, text)) return;
    // With 512 KB done of 2,048, MulDiv gives 25; the zero check keeps the division away from an
    // empty total.
    if (dialogWindow != nullptr && progressTotalKb != 0) {
        // MulDiv: the product needs 64 bits, and the 32-bit program no division
        // routine of the compiler's library for it.
        showOverallProgress(MulDiv(progressDoneKb, 100, progressTotalKb));
    }
    pumpMessages();
}

void InstallContext::onFailure(const InstallFailure& failure) {
    operationLog_.write(failureLogLine(failure));
    WizardDialog::onFailure(failure);
}

void InstallContext::onProgramStarted(const Text& program, const Text& arguments) {
    operationLog_.write("OK program started: \"" + program + "\" " + arguments + "\r\n");
}

void InstallContext::openOperationLog(const Text& path) {
    if (!operationLog_.open(path)) {
        reportFailure(FailureKind::File, path, GetLastError());
        return;
    }
    operationLogPath = path;
    operationLog_.write("Installing " + productName + " into " + productPath + "\r\n");
}

void InstallContext::closeOperationLog() {
    if (failures.empty()) {
        operationLog_.write("Finished: complete (exit code 0)\r\n");
        return;
    }
    // Eleven characters fit any int32_t; with three failures the line reads Finished: incomplete,
    // 3 failed (exit code 1603).
    char digits[11];
    Text count(digits,
               static_cast<size_t>(formatDecimal(static_cast<int32_t>(failures.size()), digits)));
    operationLog_.write("Finished: incomplete, " + count + " failed (exit code 1603)\r\n");
}

void InstallContext::pumpMessages() {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace saddlebag
