#pragma once
#include "runtime/text.h"

#include "engine/install_state.h"

namespace saddlebag {

// The file-system path of a shell special folder, or empty text.
Text specialFolderPath(int folder);

// Fills the placeholder table with the system's folders and sets tempPath.
void buildVariableTable(InstallState& state);

}  // namespace saddlebag
