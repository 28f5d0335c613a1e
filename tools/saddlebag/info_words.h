#pragma once
// How `info` spells the values of action records: registry roots and value
// types, window states, hotkeys, attributes, file times and raw data.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/action_record.h"

namespace saddlebag::commands {

// The value type's name, or null for a type without one.
const char* valueTypeName(uint32_t type);
// The root's short name, or its number in hex.
std::string rootName(uint32_t root);
// The window state's name, or its number.
std::string showName(int32_t show);
// As "Ctrl+Alt+E"; empty for no hotkey.
std::string hotkeyText(uint16_t hotkey);
// As "read-only, hidden"; "none" for none.
std::string attributeWords(uint32_t attributes);
// A FILETIME as "YYYY-MM-DDTHH:MM:SSZ" (UTC), with fractions when it has them.
std::string fileTimeText(FileTimeValue t);
// Bytes as "01 ff 2a".
std::string hexBytes(const std::string& data);
// The texts of a REG_MULTI_SZ value.
std::vector<std::string> multiStrings(const std::string& data);

}  // namespace saddlebag::commands
