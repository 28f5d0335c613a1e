#pragma once
// The text `saddlebag --version` prints, apart from the commands: it holds the
// commit, so a new commit rebuilds only this file's source.
namespace saddlebag {

// "saddlebag VERSION", followed by " (commit HASH)" when built from a git
// checkout.
const char* versionText();

}  // namespace saddlebag
