// The modal dialog of a run that is not silent: its creation, the routing of
// its messages to the context, and the handlers that belong to no page.
#include "ui/wizard_dialog.h"

#include "payload/entry_keys.h"
#include "ui/controls.h"
#include "ui/placement.h"

namespace saddlebag {

namespace {

// The static dialog procedure finds the WizardDialog for the window and passes the message on;
// FALSE lets the dialog manager do its default handling.
INT_PTR CALLBACK routeDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam here is the pointer given to DialogBoxParamA. Storing it in DWLP_USER lets every
        // later message find the context, and dialogWindow is set first so onInitDialog can use
        // it.
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        auto* context = reinterpret_cast<WizardDialog*>(lParam);
        context->dialogWindow = window;
        return context->routeMessage(message, wParam, lParam);
    }
    // Messages before WM_INITDIALOG (the font) find no context yet.
    auto* context = reinterpret_cast<WizardDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (context == nullptr) return FALSE;
    return context->routeMessage(message, wParam, lParam);
}

}  // namespace

void WizardDialog::showWizard(HINSTANCE instance) {
    dialogInstance = instance;
    // This call blocks until EndDialog is called; its result is not used.
    DialogBoxParamA(instance, MAKEINTRESOURCEA(keys::kWizardDialogId), GetActiveWindow(),
                    routeDialogMessage, reinterpret_cast<LPARAM>(this));
    // The window is destroyed by now, so the handles into it are cleared.
    dialogWindow = nullptr;
    componentListWindow = nullptr;
}

INT_PTR WizardDialog::routeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return onInitDialog();
        case WM_CTLCOLORSTATIC:
            return onCtlColorStatic(reinterpret_cast<HWND>(lParam));
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            int code = HIWORD(wParam);
            // Only button clicks reach these handlers; onCancel's own result is returned, while
            // the others report 0.
            if (code == BN_CLICKED) {
                switch (id) {
                    case control::kOk:
                        onOk();
                        return 0;
                    case control::kAcceptLicense:
                        onAcceptLicense();
                        return 0;
                    case control::kCancel:
                        return onCancel();
                    case control::kBrowse:
                        onBrowse();
                        return 0;
                }
            }
            // Every edit of the destination text recomputes the disk-space line.
            if (id == control::kDestination && code == EN_CHANGE) {
                refreshSpace();
                return 0;
            }
            if (id == control::kLanguageList && code == CBN_SELCHANGE) {
                onLanguageSelected();
                return 0;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // idFrom and code come from the NMHDR that every WM_NOTIFY carries; the change is
            // passed on as the full NMLISTVIEW.
            if (header->idFrom == control::kComponentList && header->code == LVN_ITEMCHANGED) {
                onComponentItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lParam));
            }
            // Reported as not handled either way.
            return FALSE;
        }
    }
    return FALSE;
}

BOOL WizardDialog::onInitDialog() {
    dialogIcon =
        static_cast<HICON>(LoadImageA(dialogInstance, MAKEINTRESOURCEA(control::kDialogIcon),
                                      IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    // The 16 by 16 icon is set as the window's big icon.
    SendMessageA(dialogWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(dialogIcon));
    centerDialog();
    setupComponentList();
    fillContent();
    // The start language is chosen first, so that onLanguageSelected, which is also the
    // CBN_SELCHANGE handler, runs with it.
    chooseStartLanguage();
    onLanguageSelected();
    // Both progress bars run from 0 to 100, so a percentage can be sent as it is.
    SendDlgItemMessageA(dialogWindow, control::kOverallProgress, PBM_SETRANGE, 0,
                        MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialogWindow, control::kFileProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    // The dialog manager then focuses the first tab stop.
    return TRUE;
}

INT_PTR WizardDialog::onCancel() {
    // This ends showWizard's modal loop with IDCANCEL; the 1 tells the dialog manager that the
    // message was handled.
    EndDialog(dialogWindow, IDCANCEL);
    return 1;
}

INT_PTR WizardDialog::onCtlColorStatic(HWND control) {
    // The read-only licence text keeps the background of an ordinary text
    // field; every other control keeps its default colours.
    if (control == GetDlgItem(dialogWindow, control::kLicenseText))
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    return 0;
}

void WizardDialog::showGroup(const int* group, bool show) {
    forEachControl(
        group, [&](int id) { ShowWindow(GetDlgItem(dialogWindow, id), show ? SW_SHOW : SW_HIDE); });
}

void WizardDialog::centerDialog() {
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT reference = area;
    // The dialog is placed against its owner when that owner is visible and not minimised;
    // otherwise it is placed against the work area, which is the desktop without the taskbar.
    HWND owner = GetWindow(dialogWindow, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &reference);
    RECT dialog;
    GetWindowRect(dialogWindow, &dialog);
    ScreenPoint at = centeredPosition(
        ScreenRect{reference.left, reference.top, reference.right, reference.bottom},
        ScreenRect{area.left, area.top, area.right, area.bottom}, dialog.right - dialog.left,
        dialog.bottom - dialog.top);
    // Only the position changes; size, z-order and activation stay as they are.
    SetWindowPos(dialogWindow, nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace saddlebag
