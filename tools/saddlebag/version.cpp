/*
 * Builds the version text from build-time macros, adding the commit when one was recorded.
 */
#include "tools/saddlebag/version.h"

#include "saddlebag_version_info.h"

namespace saddlebag {

const char* versionText() {
    // sizeof of a string literal counts its terminator, so a size above 1 means the commit text
    // has characters.
    if (sizeof SADDLEBAG_COMMIT > 1) {
        return "saddlebag " SADDLEBAG_VERSION " (commit " SADDLEBAG_COMMIT ")";
    }
    return "saddlebag " SADDLEBAG_VERSION;
}

}  // namespace saddlebag
