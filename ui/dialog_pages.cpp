// What the dialog shows when it opens, the move from the licence to the
// settings, and the OK button that runs the installation.
#include "engine/ansi_text.h"
#include "payload/entry_keys.h"
#include "ui/controls.h"
#include "ui/dpi_scaling.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

namespace {
// What edits 207 and 235 give when read: at most 259 characters.
Text controlText(HWND dialog, int id) {
    char text[260] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// OK and the licence's accept button share one place, and the template makes
// both default push buttons: Enter must press the one the page shows.
void makeDefaultButton(HWND dialog, int shown, int hidden) {
    // The hidden button loses its default look first, then the dialog's default id and the shown
    // button's style move together, so Enter and the visible highlight agree.
    SendMessageA(GetDlgItem(dialog, hidden), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(shown), 0);
    SendMessageA(GetDlgItem(dialog, shown), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}
}  // namespace

// The caption is the product name, followed by " - " and the company name when one is set. A
// non-empty licence entry opens on the licence page; otherwise the settings page is shown at once.
void WizardDialog::fillContent() {
    Text caption = productName;
    if (!companyName.empty()) caption += " - " + companyName;
    SetWindowTextA(dialogWindow, caption.c_str());

    fillComponentList();

    // scaleBitmapForDpi deletes the loaded bitmap when it returns a scaled one, so logoBitmap
    // holds the only handle. When the logo is null, its control stays hidden.
    logoBitmap = scaleBitmapForDpi(loadLogoBitmap(keys::kLogo), windowDpi(dialogWindow));
    if (logoBitmap != nullptr) {
        HWND logo = GetDlgItem(dialogWindow, control::kLogo);
        SendMessageA(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logoBitmap));
        ShowWindow(logo, SW_SHOWNORMAL);
    }

    fillLanguageList();
    SetDlgItemTextA(dialogWindow, control::kDestination, productPath.c_str());
    fillProgramGroups();

    Text license = readText(keys::kLicense);
    if (!license.empty()) {
        streamLicense(control::kLicenseText, license);
        showGroup(kSettingsGroup, false);
        showGroup(kLicenseGroup, true);
        makeDefaultButton(dialogWindow, control::kAcceptLicense, control::kOk);
        SetFocus(GetDlgItem(dialogWindow, control::kLicenseText));
    } else {
        showSettingsPage();
    }
}

// The fixed destination and program group take effect only when the settings page appears, after
// the licence if there is one.
void WizardDialog::showSettingsPage() {
    showGroup(kLicenseGroup, false);
    showGroup(kSettingsGroup, true);
    makeDefaultButton(dialogWindow, control::kOk, control::kAcceptLicense);
    if (fixedProgramGroup) fixProgramGroup();
    if (fixedProductPath) fixDestination();
}

void WizardDialog::onAcceptLicense() {
    showSettingsPage();
}

void WizardDialog::onOk() {
    // programGroupPath is appended to below, so this guard keeps a second OK from appending again
    // or starting a second installation.
    if (installationStarted) return;
    installationStarted = true;
    productPath = controlText(dialogWindow, control::kDestination);
    // programGroupPath already holds the menu base set by fillProgramGroups; the combo's text is
    // added behind it.
    programGroupPath +=
        trimBackslashes(controlText(dialogWindow, control::kProgramGroupCombo), true, false);
    performInstallation();
    // The dialog is hidden before the final message, which still names it as owner.
    ShowWindow(dialogWindow, SW_HIDE);
    if (failures.empty()) {
        MessageBoxA(dialogWindow, localizedString(message::kFinished).c_str(), productName.c_str(),
                    MB_OK);
    } else {
        MessageBoxA(dialogWindow, incompleteText().c_str(), productName.c_str(),
                    MB_OK | MB_ICONWARNING);
    }
    EndDialog(dialogWindow, IDOK);
}

// Both paths are locked, the install groups are swapped in, and OK and Cancel are disabled, so
// nothing can be changed or restarted while files are written.
void WizardDialog::showInstallationPage() {
    SetDlgItemTextA(dialogWindow, control::kComponentHeading,
                    localizedString(message::kInstalling).c_str());
    fixDestination();
    fixProgramGroup();
    showGroup(kInstallHideGroup, false);
    showGroup(kInstallShowGroup, true);
    EnableWindow(GetDlgItem(dialogWindow, control::kOk), FALSE);
    EnableWindow(GetDlgItem(dialogWindow, control::kCancel), FALSE);
}

}  // namespace saddlebag
