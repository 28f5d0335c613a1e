#pragma once
// Opening an installer for the commands that read one (list, extract, verify,
// info), and naming its damaged entries, so that each failure gives the same
// message whichever command met it.
#include <memory>
#include <string>

#include "payload/content_check.h"
#include "payload/payload_archive.h"

namespace saddlebag::commands {

// Opens the installer at `path`; throws cli::CommandError telling a missing
// file, a file without payload and a damaged directory apart.
std::unique_ptr<PayloadArchive> openInstaller(const std::string& path);

// Names are bytes: control characters come out escaped, so that a line
// naming an entry always stays one line.
std::string printableName(const std::string& name);

// Why `entry` is damaged when `damaged` (the entry itself or its solid block)
// records more bytes than it stores, as the commands word it.
std::string storedShortfall(const ArchiveEntry& entry, const ArchiveEntry& damaged);

}  // namespace saddlebag::commands
