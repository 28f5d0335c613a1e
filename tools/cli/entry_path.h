#pragma once
// Turns an entry name into a relative path for extraction, refusing every name
// that could reach outside the target folder or name a device.
#include <optional>
#include <string>

namespace saddlebag::cli {

// The relative path ('/'-separated) for `name`, whose backslashes become
// folders; nothing when the name is empty, absolute, carries a drive letter,
// contains "." or ".." as a part, has an empty part, or names a device (CON,
// NUL, COM1, ... with or without extension). `why` receives the reason.
std::optional<std::string> safeRelativePath(const std::string& name, std::string* why);

}  // namespace saddlebag::cli
