#pragma once
#include <string>

namespace saddlebag::commands {

struct CodecOptions {
    std::string input;
    std::string output;
    bool force = false;
    bool quiet = false;
};

// Each throws cli::CommandError with a message for the user on failure.
void compress(const CodecOptions& options);
void decompress(const CodecOptions& options);

}  // namespace saddlebag::commands
