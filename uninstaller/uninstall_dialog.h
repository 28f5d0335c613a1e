#pragma once
// The uninstaller's one window: it asks, shows progress while the steps run
// and ends with the final message.
#include <vector>
#include "runtime/text.h"

#include "uninstaller/system_undo.h"
#include "uninstaller/uninstall_texts.h"

namespace saddlebag {

struct UninstallDialogInput {
    const UninstallTexts* texts;
    Text productName;
    Text note;  // the installer's text for the uninstaller, may be empty
    bool digestMissing = false;
    const std::vector<UndoStep>* steps;
    SystemUndoOperations* operations;
};

// The exit code: 1602 when the user says no, otherwise that of the steps run.
int runUninstallDialog(const UninstallDialogInput& input);

}  // namespace saddlebag
