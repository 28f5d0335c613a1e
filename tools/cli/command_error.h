#pragma once
#include <stdexcept>
#include <string>

namespace saddlebag::cli {

// A failure to report to the user: the message is complete and printed as is,
// after the program's name, and the command exits with status 1.
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace saddlebag::cli
