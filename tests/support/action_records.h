#pragma once
// Action records as the tests' installers carry them: one builder per kind,
// filled with the fields that kind uses; callers set any further fields.
#include <cstdint>
#include <string>

#include "engine/action_record.h"

namespace saddlebag::testing {

// A file installed to `destination`; the times stay zero unless given.
ActionRecord fileRecord(const std::string& destination, uint32_t attributes = 0x20,
                        FileTimeValue written = {});
// A registry value: `keyText` is the key path and value name, split at the
// last backslash.
ActionRecord registryRecord(uint32_t root, const std::string& keyText, uint32_t type,
                            const std::string& data);
// A program run with `arguments`; `deferred` 1 starts it after the run.
ActionRecord runRecord(const std::string& program, const std::string& arguments,
                       uint32_t deferred = 0);
// A shortcut `file` to `target`, shown normally.
ActionRecord shortcutRecord(const std::string& file, const std::string& target);

}  // namespace saddlebag::testing
