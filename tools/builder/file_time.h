#pragma once
// The times a file record carries: a source file's own last-write time, or
// one fixed time for every file (the project's file_time or
// SOURCE_DATE_EPOCH), as a FILETIME.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/action_record.h"
#include "tools/builder/settings.h"

namespace saddlebag::builder {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);

// A FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
FileTimeValue fileTimeOf(int64_t unixSeconds, uint32_t nanoseconds);

// The last-write time of a source file.
FileTimeValue sourceFileTime(const std::string& path);

// The fixed time of every file that [build] file_time (`build`, null when the
// project has no [build] table) or else `sourceDateEpoch` sets; none when
// each file keeps its source's time.
std::optional<FileTimeValue> fixedFileTime(const Settings* build,
                                           std::optional<int64_t> sourceDateEpoch);

}  // namespace saddlebag::builder
