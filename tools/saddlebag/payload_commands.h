#pragma once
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

// Each throws cli::CommandError with a message for the user on failure.
void list(const ListOptions& options);
void extract(const ExtractOptions& options);
void verify(const VerifyOptions& options);

}  // namespace saddlebag::commands
