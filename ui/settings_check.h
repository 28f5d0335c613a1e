#pragma once
// Whether the installation may start: a destination, enough free space on its
// drive, and at least one selected component.
#include <cstdint>
#include "runtime/text.h"
#include "runtime/vector.h"

#include "engine/install_state.h"

namespace saddlebag {

// The Kb an uninstaller and its log take in the destination.
constexpr int32_t kUninstallerKb = 11;

struct SpaceFigures {
    int32_t requiredKb = 0;
    int32_t availableKb = 0;
};

// Decides with `sizeKb(n)`, the Kb of component n, and `freeKb(path)`, the
// free Kb on the drive of `path`; `freeKb` is not asked for an empty
// destination. Selected components count whether they are listed or not. Sums
// wrap as signed 32-bit counts do.
template <typename SizeKb, typename FreeKb>
bool decideSettings(const Vector<Component>& components, bool noUninstaller,
                    const Text& destination, SizeKb sizeKb, FreeKb freeKb, SpaceFigures* figures) {
    uint32_t required = 0;
    bool anySelected = false;
    for (size_t n = 0; n < components.size(); ++n) {
        if (!components[n].selected) continue;
        anySelected = true;
        required += static_cast<uint32_t>(sizeKb(static_cast<int>(n)));
    }
    if (!noUninstaller) required += kUninstallerKb;
    figures->requiredKb = static_cast<int32_t>(required);
    if (destination.empty()) {
        figures->availableKb = 0;
        return false;
    }
    figures->availableKb = freeKb(destination);
    if (figures->availableKb < figures->requiredKb) return false;
    return anySelected;
}

}  // namespace saddlebag
