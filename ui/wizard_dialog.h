#pragma once
// The dialog part of the installation context: the window of the one modal
// dialog and what routing its messages to the context needs.
#include <windows.h>

namespace saddlebag {

class WizardDialog {
public:
    // The dialog's window; null until the dialog exists and throughout a
    // silent run.
    HWND dialogWindow = nullptr;
    // The module whose resources (template 201, icon 212) the dialog uses.
    HINSTANCE dialogInstance = nullptr;
    // Set once OK has started the installation: a second OK message that
    // arrives while it runs (the pumped messages can carry one) is ignored.
    bool installationStarted = false;

protected:
    WizardDialog() = default;
    ~WizardDialog() = default;
};

}  // namespace saddlebag
