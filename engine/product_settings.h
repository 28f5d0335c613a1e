#pragma once
#include "engine/install_state.h"
#include "payload/payload_archive.h"

namespace saddlebag {

// Reads the product texts, destination, flags, uninstaller presence and the
// component list from the payload into `state`.
void readProductSettings(PayloadArchive& payload, InstallState& state);

}  // namespace saddlebag
