#pragma once
// Paths as the dialog shows and measures them.
#include <cstdint>
#include "runtime/text.h"

namespace saddlebag {

// The width in characters below which abbreviatePath keeps a path whole.
constexpr size_t kFileLabelLimit = 35;

// `text` of `limit` bytes or more, with at least one character between its
// first and last backslash, as head, "..." and tail: the head runs to the
// first backslash, the tail from the last one. Anything else stays whole, and
// the result is never cut further.
Text abbreviatePath(const Text& text, size_t limit);

// The folder whose drive the free space is asked for: a UNC path whole with a
// trailing backslash, otherwise its first two characters ("C:").
Text freeSpaceRoot(const Text& path);

// A byte count as whole Kb in a signed 32-bit count. 2^31 Kb (2 TiB) and more
// give the largest count instead of wrapping, so a large drive never looks
// full.
int32_t kbFromBytes(uint64_t bytes);

}  // namespace saddlebag
