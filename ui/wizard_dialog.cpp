// The modal dialog of a run that is not silent.
#include "ui/wizard_dialog.h"

#include "app/install_context.h"

namespace saddlebag {

namespace {

constexpr int kWizardTemplate = 201;

INT_PTR CALLBACK routeDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* context = reinterpret_cast<InstallContext*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        context->dialogWindow = window;
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(window, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void InstallContext::showWizard(HINSTANCE instance) {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(kWizardTemplate), GetActiveWindow(),
                    routeDialogMessage, reinterpret_cast<LPARAM>(this));
    dialogWindow = nullptr;
}

bool InstallContext::validateSettings() {
    // Without a dialog there is nothing to check: a silent run installs what
    // its payload selects.
    return dialogWindow == nullptr;
}

void InstallContext::showInstallationPage() {}

void InstallContext::showFileProgress(const char*, int) {}

void InstallContext::showOverallProgress(int) {}

}  // namespace saddlebag
