#pragma once
// saddlebag build: a project file in, an installer out.
#include <ostream>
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

// Writes the installer and, unless quiet, a one-line summary to `out`; warnings
// and progress go to standard error. Throws cli::CommandError with a message
// for the user on failure.
void build(const BuildOptions& options, std::ostream& out);

}  // namespace saddlebag::commands
