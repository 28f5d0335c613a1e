#include "app/install_context.h"

#include "engine/install_log.h"
#include "engine/system_folders.h"

namespace saddlebag {

InstallContext::InstallContext(const char* programPath) : WizardDialog(programPath) {
    buildVariableTable(*this);
}

InstallContext::~InstallContext() = default;

void InstallContext::onProgress(const char* name, int percent) {
    if (silent) return;
    if (dialogWindow != nullptr && percent != 0) showFileProgress(name, percent);
    pumpMessages();
}

void InstallContext::onRecord(int32_t code, const std::string& text) {
    if (!recordChange(*this, code, text)) return;
    if (dialogWindow != nullptr && progressTotalKb != 0) {
        showOverallProgress(static_cast<int>(int64_t{progressDoneKb} * 100 / progressTotalKb));
    }
    pumpMessages();
}

void InstallContext::pumpMessages() {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace saddlebag
