// The program-group chooser: the product's own group, the same group inside
// every existing program group, or any text typed.
#include "payload/entry_keys.h"
#include "ui/controls.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

// Row 0 is the product's own group with variables expanded. Then, for every folder under the
// chosen programs menu, that folder followed by the group is added. Row 0 is selected at the end.
void WizardDialog::fillProgramGroups() {
    HWND combo = GetDlgItem(dialogWindow, control::kProgramGroupCombo);
    Text added = expandVariables(readText(keys::kAddedMenu));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(added.c_str()));

    // Only an entry of exactly "0" picks the common menu; any other value, including none, picks
    // the user's.
    const char* base =
        readText(keys::kUserMenu) == "0" ? "${CommonProgramsMenu}\\" : "${UserProgramsMenu}\\";
    // programGroupPath keeps the unexpanded base and its trailing backslash; onOk appends the
    // chosen text.
    programGroupPath = base;
    Text pattern = expandVariables(Text(base) + "*");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            Text name = found.cFileName;
            // In a do-while, continue jumps to the FindNextFileA condition, so skipped entries
            // still advance the search.
            if (name == "." || name == "..") continue;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
            Text entry = name + "\\" + added;
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// The label shows the combo's current text, up to 259 characters, in place of the combo.
void WizardDialog::fixProgramGroup() {
    char text[260] = {};
    GetDlgItemTextA(dialogWindow, control::kProgramGroupCombo, text, sizeof text);
    SetDlgItemTextA(dialogWindow, control::kProgramGroupFixed, text);
    HWND combo = GetDlgItem(dialogWindow, control::kProgramGroupCombo);
    // Hidden and disabled, the combo keeps its text for onOk.
    EnableWindow(combo, FALSE);
    ShowWindow(combo, SW_HIDE);
    ShowWindow(GetDlgItem(dialogWindow, control::kProgramGroupFixed), SW_SHOW);
}

}  // namespace saddlebag
