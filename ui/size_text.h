#pragma once
// The disk-space line: sizes as text and the payload's line format filled
// with them.
#include <cstdint>
#include "runtime/text.h"

namespace saddlebag {

// "N Kb" below 99 × 1024 Kb, else "N Mb" with the megabytes truncated. The
// count is taken as unsigned, so a negative sum shows as a large size.
Text formatSize(uint32_t kb);

// `format` with its first "%s" replaced by `required` and its second by
// `available`. "%%" gives one "%"; every other "%" sequence, a third "%s"
// included, is kept as it stands. The line is never cut.
Text fillSpaceLine(const Text& format, const Text& required, const Text& available);

}  // namespace saddlebag
