#pragma once
// The Windows programs that `saddlebag build` carries inside the saddlebag
// binary itself (embedded at build time): the setup.exe images put in front
// of a payload and the built-in Uninst.exe placed in it.
#include <string>

namespace saddlebag::commands {

struct EmbeddedStub {
    const char* data;  // null when this binary was built without the image
    size_t size;
    const char* origin;  // the file it was taken from, or why it is missing
};

EmbeddedStub embeddedStub(bool x64);
EmbeddedStub embeddedUninstaller(bool x64);

}  // namespace saddlebag::commands
