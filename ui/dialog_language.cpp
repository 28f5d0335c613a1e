// The language list and every text the dialog takes from the payload's
// localisation entries.
#include "payload/entry_keys.h"
#include "ui/controls.h"
#include "ui/language_choice.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

namespace {
// EnumChildWindows callback: `context` carries the WizardDialog, and returning TRUE continues
// through every child.
BOOL CALLBACK applyTextToChild(HWND window, LPARAM context) {
    reinterpret_cast<WizardDialog*>(context)->applyControlText(window);
    return TRUE;
}
}  // namespace

void WizardDialog::fillLanguageList() {
    HWND list = GetDlgItem(dialogWindow, control::kLanguageList);
    // Languages are numbered from 0; the first number without a name ends the list, so a language
    // after a gap is never offered.
    for (int32_t n = 0;; ++n) {
        Text name = readText(languageNameKey(n).c_str());
        if (name.empty()) return;
        LRESULT position =
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // The list is sorted: the entry's data, not its position, names the language.
        SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(position), n);
    }
}

// languageIndex changes only on a match; on -1 the current language stays.
int32_t WizardDialog::findLanguageById(uint16_t languageId) {
    int32_t n = findLanguageNumber(*this, languageId);
    if (n >= 0) languageIndex = n;
    return n;
}

int32_t WizardDialog::startLanguage() {
    int32_t n = findLanguageById(GetSystemDefaultLangID());
    // Falls back to US English, then to language 0; languageIndex is set on every path.
    if (n < 0) n = findLanguageById(1033);
    if (n < 0) {
        n = 0;
        languageIndex = 0;
    }
    return n;
}

// Rows are sorted by name, so the row is found by its item data. When no row carries the number,
// nothing is selected.
void WizardDialog::chooseStartLanguage() {
    int32_t n = startLanguage();
    HWND list = GetDlgItem(dialogWindow, control::kLanguageList);
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT position = 0; position < count; ++position) {
        if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(position), 0) == n) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
            return;
        }
    }
}

Text WizardDialog::localizedString(int number) {
    return readText(languageMessageKey(languageIndex, number).c_str());
}

// Every child is relabelled in the new language, then the space line is rebuilt because its
// template is a localized string too.
void WizardDialog::onLanguageSelected() {
    HWND list = GetDlgItem(dialogWindow, control::kLanguageList);
    LRESULT position = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // Without a selection both answers are CB_ERR, so the index becomes -1.
    languageIndex =
        static_cast<int32_t>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(position), 0));
    // applyControlText builds its keys from dialogNumber, so it must hold the wizard dialog's id
    // before the enumeration.
    dialogNumber = keys::kWizardDialogId;
    EnumChildWindows(dialogWindow, applyTextToChild, reinterpret_cast<LPARAM>(this));
    refreshSpace();
}

void WizardDialog::applyControlText(HWND window) {
    int id = GetDlgCtrlID(window);
    // Children with id -1 get no text of their own.
    if (id == -1) return;
    Text text = readText(controlTextKey(languageIndex, dialogNumber, id).c_str());
    // A missing entry leaves the control's current text, so a partly translated language keeps the
    // texts shown before.
    if (text.empty()) return;
    SetWindowTextA(window, expandVariables(text).c_str());
}

}  // namespace saddlebag
