// The installation page's progress: the file being written and the whole.
#include "app/install_context.h"
#include "ui/controls.h"
#include "ui/path_text.h"

namespace saddlebag {

void InstallContext::showFileProgress(const char* name, int percent) {
    SetDlgItemTextA(dialogWindow, control::kFileLabel,
                    abbreviatePath(name, kFileLabelLimit).c_str());
    SendDlgItemMessageA(dialogWindow, control::kFileProgress, PBM_SETPOS,
                        static_cast<WPARAM>(percent), 0);
}

void InstallContext::showOverallProgress(int percent) {
    SendDlgItemMessageA(dialogWindow, control::kOverallProgress, PBM_SETPOS,
                        static_cast<WPARAM>(percent), 0);
}

}  // namespace saddlebag
