#pragma once
// What a command refused with, for the tests of the saddlebag commands.
#include <string>

#include "tools/cli/command_error.h"

namespace saddlebag::testing {

// The message of the CommandError that `action` throws, or "" if none.
template <class Action>
std::string errorOf(Action action) {
    try {
        action();
    } catch (const cli::CommandError& error) {
        return error.what();
    }
    return "";
}

}  // namespace saddlebag::testing
