#pragma once
// The dialog part of the installation context: the window of the one modal
// dialog and the routing of its messages to the context.
#include <windows.h>

namespace saddlebag {

class WizardDialog {
public:
    // The dialog's window; null until the dialog exists and throughout a
    // silent run.
    HWND dialogWindow = nullptr;

protected:
    WizardDialog() = default;
    ~WizardDialog() = default;
};

}  // namespace saddlebag
