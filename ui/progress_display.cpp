// The installation page's progress: the file being written and the whole.
#include "ui/controls.h"
#include "ui/path_text.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

void WizardDialog::showFileProgress(const char* name, int percent) {
    SetDlgItemTextA(dialogWindow, control::kFileLabel,
                    abbreviatePath(name, kFileLabelLimit).c_str());
    SendDlgItemMessageA(dialogWindow, control::kFileProgress, PBM_SETPOS,
                        static_cast<WPARAM>(percent), 0);
}

void WizardDialog::showOverallProgress(int percent) {
    SendDlgItemMessageA(dialogWindow, control::kOverallProgress, PBM_SETPOS,
                        static_cast<WPARAM>(percent), 0);
}

}  // namespace saddlebag
