#pragma once
// The one object of an installation run: the dialog and the engine beneath it,
// made ready with the system's folders, and the observer slots through which
// the engine's progress, changes and failures reach the logs and the dialog.
#include <windows.h>

#include <cstdint>
#include "runtime/text.h"

#include "app/operation_log.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

class InstallContext final : public WizardDialog {
public:
    explicit InstallContext(const char* programPath);
    ~InstallContext() override;

    // Observer slots.
    void onProgress(const char* name, int percent) override;
    void onRecord(int32_t code, const Text& text) override;
    void onFailure(const InstallFailure& failure) override;
    void onProgramStarted(const Text& program, const Text& arguments) override;
    void pumpMessages() override;

    // Starts the operation log at `path`; a log that cannot be created counts
    // as a failure of the installation.
    void openOperationLog(const Text& path);
    // Ends the operation log with the run's outcome.
    void closeOperationLog();

private:
    OperationLog operationLog_;
};

}  // namespace saddlebag
