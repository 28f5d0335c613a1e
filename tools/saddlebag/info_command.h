#pragma once
// saddlebag info: everything an installer will do, read the way the installer
// reads it and shown as text or JSON.
#include <ostream>
#include <string>

namespace saddlebag::commands {

struct InfoOptions {
    std::string installer;
    bool json = false;
    unsigned codePage = 1252;  // how the payload's texts are shown
};

// Throws cli::CommandError with a message for the user on failure.
void info(const InfoOptions& options, std::ostream& out);

}  // namespace saddlebag::commands
