/*
 * Implements `saddlebag info`. It first checks that the host can convert the chosen code page, so
 * a bad option fails before the file is opened. It then rejects the installer if any entry's
 * stored bytes end before that entry's size. Only after that does it decode the installer with
 * readInstaller and print it as JSON or as text.
 */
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
    // The texts are read into memory: an entry whose stored bytes end before
    // its size would have that size allocated and padded.
    ContentChecker checker(*archive);
    // The first short entry stops the command. The message names the entry and adds the shortfall
    // that storedShortfall describes.
    for (const ArchiveEntry& entry : archive->entries()) {
        if (const ArchiveEntry* damaged = checker.shortStoredEntry(entry)) {
            throw cli::CommandError(options.installer + ": entry \"" + printableName(entry.name) +
                                    "\": " + storedShortfall(entry, *damaged));
        }
    }
    InstallerInfo info = readInstaller(*archive, options.installer);
    if (options.json) {
        printInfoJson(info, options.installer, options.codePage, out);
    } else {
        printInfoText(info, options.installer, options.codePage, out);
    }
}

}  // namespace saddlebag::commands
