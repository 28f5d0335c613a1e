/*
 * Runs one installation in a fixed order: product settings, then the refusals that change nothing
 * (code page, switches, damaged payload). Only after those come the destination, the log, the
 * install itself, the deferred programs and the log's closing line.
 */
#include "app/install_run.h"

#include "app/code_page_check.h"
#include "app/install_context.h"

namespace saddlebag {

int runInstallation(HINSTANCE instance, const char* programPath,
                    const CommandLineOptions& options) {
    InstallContext context(programPath);
    context.readProductSettings();
    // The product settings may already have set silent; the switch can only turn it on.
    if (options.silent) context.silent = true;

    // Nothing is changed before the switches and the payload have passed.
    // Exit code 1: nothing was installed, which a deployment tool must see.
    if (!codePageHonoured(instance, context.silent)) return 1;
    Text badSwitch = options.badSwitch;
    // A /D= switch counts as not understood when the product's path is fixed, so the same message
    // and exit code apply.
    if (badSwitch.empty() && options.hasDestination && context.fixedProductPath) badSwitch = "/D=";
    if (!badSwitch.empty()) {
        if (!context.silent) context.showBadSwitchMessage(badSwitch);
        return ExitCode::kInvalidArgument;
    }
    if (!context.isOpen() || context.firstDamagedEntry() != nullptr) {
        if (!context.silent) context.showDamagedMessage();
        return ExitCode::kDamagedInstaller;
    }

    if (options.hasDestination) context.productPath = options.destination;
    if (!options.logPath.empty()) context.openOperationLog(options.logPath);
    if (context.silent) {
        context.performInstallation();
    } else {
        context.showWizard(instance);
    }
    context.runDeferredPrograms();
    context.closeOperationLog();
    return context.exitCode();
}

}  // namespace saddlebag
