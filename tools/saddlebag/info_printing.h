#pragma once
// The two forms `info` shows an installer in: text for people, JSON for
// programs. Texts of the payload are shown in UTF-8 from `codePage`.
#include <ostream>
#include <string>

#include "tools/saddlebag/installer_info.h"

namespace saddlebag::commands {

void printInfoText(const InstallerInfo& info, const std::string& path, unsigned codePage,
                   std::ostream& out);
void printInfoJson(const InstallerInfo& info, const std::string& path, unsigned codePage,
                   std::ostream& out);

}  // namespace saddlebag::commands
