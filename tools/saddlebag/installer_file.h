#pragma once
// Opening an installer for the commands that read one (list, extract, verify,
// info), so that each failure gives the same message whichever command met it.
#include <memory>
#include <string>

#include "payload/payload_archive.h"

namespace saddlebag::commands {

// Opens the installer at `path`; throws cli::CommandError telling a missing
// file, a file without payload and a damaged directory apart.
std::unique_ptr<PayloadArchive> openInstaller(const std::string& path);

}  // namespace saddlebag::commands
