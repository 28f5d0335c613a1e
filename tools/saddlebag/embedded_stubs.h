#pragma once
// The setup.exe images that `saddlebag build` puts in front of a payload,
// carried inside the saddlebag binary itself (embedded at build time).
#include <string>

namespace saddlebag::commands {

struct EmbeddedStub {
    const char* data;  // null when this binary was built without the image
    size_t size;
    const char* origin;  // the file it was taken from, or why it is missing
};

EmbeddedStub embeddedStub(bool x64);

}  // namespace saddlebag::commands
