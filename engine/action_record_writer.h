#pragma once
// The host side of action records: the bytes that parseActionRecord reads back.
// Used by the builder; never linked into the installer.
#include <string>

#include "engine/action_record.h"

namespace saddlebag {

// The record's bytes in the layout of its type. Only the fields of that type
// are written; a registry record's data length is the size of `data`. Texts
// must hold no NUL byte, since a NUL ends them (registry data may). A type
// without a meaning is written as its type word alone.
std::string serializeActionRecord(const ActionRecord& record);

}  // namespace saddlebag
