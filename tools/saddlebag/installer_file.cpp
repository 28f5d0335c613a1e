#include "tools/saddlebag/installer_file.h"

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

    MappedFile file;
    if (!file.openExisting(path.c_str(), false))
        throw cli::CommandError(path + ": no payload (empty or unreadable file)");
    PayloadLocation where;
    if (!locatePayload(file.view(), file.size(), &where))
        throw cli::CommandError(path + ": no payload");
    throw cli::CommandError(path + ": the payload's directory is damaged");
}

}  // namespace saddlebag::commands
