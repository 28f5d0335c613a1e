/*
 * Splits a registry key path into its cumulative levels and returns those deeper than the deepest
 * level a probe reports as existing.
 */
#include "engine/registry_key_levels.h"

namespace saddlebag {

// Empty segments are skipped: "A\\\\B\\" yields "A" and "A\\B", and an empty path yields no
// levels.
Vector<Text> registryKeyLevels(const Text& keyPath) {
    Vector<Text> levels;
    Text level;
    size_t at = 0;
    while (at <= keyPath.size()) {
        size_t end = keyPath.find('\\', at);
        if (end == Text::npos) end = keyPath.size();
        if (end > at) {
            if (!level.empty()) level += '\\';
            level.append(keyPath, at, end - at);
            levels.push_back(level);
        }
        at = end + 1;
    }
    return levels;
}

Vector<Text> missingRegistryKeyLevels(const Text& keyPath, const RegistryKeyProbe& probe) {
    Vector<Text> levels = registryKeyLevels(keyPath);
    // Search from the deepest: most writes go to keys that exist already.
    size_t existing = levels.size();
    while (existing > 0 && !probe.keyExists(levels[existing - 1])) --existing;
    return Vector<Text>(levels.begin() + static_cast<std::ptrdiff_t>(existing), levels.end());
}

}  // namespace saddlebag
