#pragma once
// saddlebag list, extract and verify: an installer's entries shown, written out
// as files, or checked.
#include <ostream>
#include <string>
#include <vector>

namespace saddlebag::commands {

struct ListOptions {
    std::string installer;
    bool json = false;
    unsigned codePage = 1252;  // of the entry names, for --json's UTF-8
};

struct ExtractOptions {
    std::string installer;
    std::string outputDir = ".";
    std::vector<std::string> names;  // all entries when empty
    bool force = false;
};

struct VerifyOptions {
    std::string installer;
};

// Each throws cli::CommandError with a message for the user on failure; list
// and verify write their report to `out`.
void list(const ListOptions& options, std::ostream& out);
void extract(const ExtractOptions& options);
void verify(const VerifyOptions& options, std::ostream& out);

}  // namespace saddlebag::commands
