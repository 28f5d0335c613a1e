#include "app/install_run.h"

#include "app/code_page_check.h"
#include "app/install_context.h"

namespace saddlebag {

int runInstallation(HINSTANCE instance, const char* programPath) {
    InstallContext context(programPath);
    context.readProductSettings();
    // Exit code 1: nothing was installed, which a deployment tool must see.
    if (!codePageHonoured(instance, context.silent)) return 1;
    if (context.silent) {
        context.performInstallation();
    } else {
        context.showWizard(instance);
    }
    context.runDeferredPrograms();
    return 0;
}

}  // namespace saddlebag
