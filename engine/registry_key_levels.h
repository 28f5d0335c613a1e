#pragma once
// When one registry value creates several key levels at once, each level
// created gets its own log line, so that uninstalling removes them all, the
// deepest first.
#include "runtime/text.h"
#include "runtime/vector.h"

namespace saddlebag {

// Answers whether a key exists under the root being written to.
class RegistryKeyProbe {
public:
    virtual bool keyExists(const Text& keyPath) const = 0;

protected:
    // Probes are not deleted through this interface.
    ~RegistryKeyProbe() = default;
};

// Every level of `keyPath` from the outermost: A, A\B, A\B\C. Empty parts (a
// doubled or trailing backslash) make no level of their own.
Vector<Text> registryKeyLevels(const Text& keyPath);

// The levels of `keyPath` that do not exist yet, outermost first: the key
// paths to log with code 5, in that order, once the key has been created.
// Asked before creating it; a level below a missing one is missing too.
Vector<Text> missingRegistryKeyLevels(const Text& keyPath, const RegistryKeyProbe& probe);

}  // namespace saddlebag
