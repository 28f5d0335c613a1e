#pragma once
#include <string>

namespace saddlebag::commands {

struct BuildOptions {
    std::string project;
    std::string output = "setup.exe";
    std::string arch = "x86";  // x86 or x64
    bool silent = false;       // set the silent flag whatever the project says
    std::string stub;          // an image to use instead of the carried one
    bool quiet = false;
};

struct InfoOptions {
    std::string installer;
    bool json = false;
    unsigned codePage = 1252;  // how the payload's texts are shown
};

// Each throws cli::CommandError with a message for the user on failure.
void build(const BuildOptions& options);
void info(const InfoOptions& options);

}  // namespace saddlebag::commands
