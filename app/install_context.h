#pragma once
// The one object of an installation run: the dialog and the engine beneath it,
// made ready with the system's folders, and the observer slots through which
// the engine's progress and changes reach the log and the dialog.
#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/wizard_dialog.h"

namespace saddlebag {

class InstallContext final : public WizardDialog {
public:
    explicit InstallContext(const char* programPath);
    ~InstallContext() override;

    // Observer slots.
    void onProgress(const char* name, int percent) override;
    void onRecord(int32_t code, const std::string& text) override;
    void pumpMessages() override;
};

}  // namespace saddlebag
