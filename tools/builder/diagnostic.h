#pragma once
// What the builder reports about a project file: a position in it, the setting
// concerned and the problem, as a warning or as the error that stops the build.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace saddlebag::builder {

// Where in the project file something was found, and what is wrong with it.
struct Diagnostic {
    std::string file;
    uint32_t line = 0;  // 0 when no position is known
    uint32_t column = 0;
    std::string setting;  // as "component[0].action[2].type"; empty for the file
    std::string message;
    // "FILE:LINE:COLUMN: SETTING: MESSAGE"; with a kind ("warning"),
    // "FILE:LINE:COLUMN: KIND: SETTING: MESSAGE".
    std::string text(const std::string& kind = std::string()) const;
};

class ProjectError : public std::runtime_error {
public:
    explicit ProjectError(Diagnostic diagnostic)
        : std::runtime_error(diagnostic.text()), diagnostic_(std::move(diagnostic)) {}
    const Diagnostic& diagnostic() const { return diagnostic_; }

private:
    Diagnostic diagnostic_;
};

}  // namespace saddlebag::builder
