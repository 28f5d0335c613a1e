#include "engine/registry_key_levels.h"

namespace saddlebag {

std::vector<std::string> registryKeyLevels(const std::string& keyPath) {
    std::vector<std::string> levels;
    std::string level;
    size_t at = 0;
    while (at <= keyPath.size()) {
        size_t end = keyPath.find('\\', at);
        if (end == std::string::npos) end = keyPath.size();
        if (end > at) {
            if (!level.empty()) level += '\\';
            level.append(keyPath, at, end - at);
            levels.push_back(level);
        }
        at = end + 1;
    }
    return levels;
}

std::vector<std::string> missingRegistryKeyLevels(const std::string& keyPath,
                                                  const RegistryKeyProbe& probe) {
    std::vector<std::string> levels = registryKeyLevels(keyPath);
    // Search from the deepest: most writes go to keys that exist already.
    size_t existing = levels.size();
    while (existing > 0 && !probe.keyExists(levels[existing - 1])) --existing;
    return std::vector<std::string>(levels.begin() + static_cast<std::ptrdiff_t>(existing),
                                    levels.end());
}

}  // namespace saddlebag
