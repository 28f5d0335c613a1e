#include "tools/saddlebag/info_command.h"

#include "tools/builder/ansi_encoding.h"
#include "tools/cli/command_error.h"
#include "tools/saddlebag/info_printing.h"
#include "tools/saddlebag/installer_file.h"
#include "tools/saddlebag/installer_info.h"

namespace saddlebag::commands {

void info(const InfoOptions& options, std::ostream& out) {
    if (!builder::codePageSupported(options.codePage)) {
        throw cli::CommandError("--codepage: " + std::to_string(options.codePage) +
                                " is not a code page this host can convert");
    }
    auto archive = openInstaller(options.installer);
    InstallerInfo info = readInstaller(*archive, options.installer);
    if (options.json) {
        printInfoJson(info, options.installer, options.codePage, out);
    } else {
        printInfoText(info, options.installer, options.codePage, out);
    }
}

}  // namespace saddlebag::commands
