/*
 * Opens an installer for the commands that read one and turns each way the opening can fail into
 * one user-facing CommandError. It also formats entry names and stored-size shortfalls, so that
 * every command words them the same way. openInstaller tries the archive first and looks at the
 * file again only when that fails, to find which message applies.
 */
#include "tools/saddlebag/installer_file.h"

#include <cstdio>
#include <filesystem>

#include "io/mapped_file.h"
#include "payload/format.h"
#include "tools/cli/command_error.h"

namespace saddlebag::commands {

std::unique_ptr<PayloadArchive> openInstaller(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw cli::CommandError(path + (std::filesystem::exists(path, error)
                                            ? ": not a regular file"
                                            : ": no such file"));
    }
    auto archive = std::make_unique<PayloadArchive>(path.c_str());
    if (archive->isOpen()) return archive;

    // Reached only when the archive did not open. Mapping the file and locating the payload again
    // tells a file without any payload apart from one whose payload was found but could not be
    // opened.
    MappedFile file;
    if (!file.openExisting(path.c_str(), false))
        throw cli::CommandError(path + ": no payload (empty or unreadable file)");
    PayloadLocation where;
    if (!locatePayload(file.view(), file.size(), &where))
        throw cli::CommandError(path + ": no payload");
    throw cli::CommandError(path + ": the payload's directory is damaged");
}

std::string printableName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            // Bytes 0x00 to 0x1F and 0x7F become four characters, so a newline byte 0x0A prints as
            // \x0A. Bytes from 0x80 up pass through unchanged.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string storedShortfall(const ArchiveEntry& entry, const ArchiveEntry& damaged) {
    std::string sizes = std::to_string(damaged.size) + " bytes recorded, " +
                        std::to_string(damaged.storedSize) + " stored (damaged file)";
    // Comparing addresses, not contents, tells whether the shortfall is the entry's own or its
    // solid block's.
    if (&damaged == &entry) return "its stored bytes end before its size: " + sizes;
    return "its solid block's stored bytes end before the block's size: " + sizes;
}

}  // namespace saddlebag::commands
