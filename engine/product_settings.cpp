/*
 * Fills the install state from payload entries. It resets two flags, reads the product texts,
 * expands the destination and added folder, decodes the first flags character, and reads
 * components numbered from 0 up to the first missing flags entry.
 */
#include "engine/product_settings.h"

#include "engine/ansi_text.h"
#include "payload/entry_keys.h"

namespace saddlebag {

void readProductSettings(PayloadArchive& payload, InstallState& state) {
    state.silent = false;
    state.fixedProductPath = false;
    state.productName = payload.readText(keys::kProductName);
    state.companyName = payload.readText(keys::kCompanyName);
    state.productVersion = payload.readText(keys::kProductVersion);
    // productPath and programGroupPath are still empty while these expand.
    state.productPath = state.expandVariables(payload.readText(keys::kProductPath));
    state.addedFolder =
        trimBackslashes(state.expandVariables(payload.readText(keys::kAddedFolder)), true, true);

    Text flags = payload.readText(keys::kFlags);
    if (!flags.empty()) {
        auto low = static_cast<uint8_t>(flags[0]);
        // Bit 0x1 means silent; a clear 0x2 or 0x4 fixes the path or the group. For example, 0x03
        // is silent, with an editable path and a fixed group.
        state.fixedProductPath = (low & 0x2) == 0;
        state.fixedProgramGroup = (low & 0x4) == 0;
        state.silent = (low & 0x1) != 0;
    }
    state.noUninstaller = payload.findEntry(keys::kUninstaller) == nullptr;

    for (int n = 0;; ++n) {
        uint32_t size = 0;
        EntryBuffer componentFlags = payload.readEntry(componentFlagsKey(n).c_str(), &size);
        if (!componentFlags) break;
        Component component;
        // An empty flags entry counts as 0, so the component is neither visible nor selected.
        uint8_t first = size != 0 ? componentFlags[0] : 0;
        component.selected = (first & 0x2) != 0;
        component.visible = (first & 0x1) != 0;
        component.name = payload.readText(componentNameKey(n).c_str());
        component.description = payload.readText(componentDescriptionKey(n).c_str());
        state.components.push_back(std::move(component));
    }
}

}  // namespace saddlebag
