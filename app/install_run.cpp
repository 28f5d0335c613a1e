#include "app/install_run.h"

#include "app/install_context.h"

namespace saddlebag {

int runInstallation(HINSTANCE instance, const char* programPath) {
    InstallContext context(programPath);
    context.readProductSettings();
    if (context.silent) {
        context.performInstallation();
    } else {
        context.showWizard(instance);
    }
    context.runDeferredPrograms();
    return 0;
}

}  // namespace saddlebag
