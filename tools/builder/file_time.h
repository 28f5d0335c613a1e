#pragma once
// The times a file record carries: a source file's own last-write time, or
// one fixed time for every file (the project's file_time or
// SOURCE_DATE_EPOCH), as a FILETIME.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/action_record.h"

namespace saddlebag::builder {

class Settings;

// The seconds since 1970 a FILETIME can hold (the range Windows converts):
// 1601-01-01T00:00:00Z to 30828-09-14T02:48:05Z.
constexpr int64_t kEarliestFileTimeSeconds = -11644473600;
constexpr int64_t kLatestFileTimeSeconds = 910692730085;

// "from ... to ... seconds since 1970 (years 1601 to 30828)", for messages.
std::string fileTimeRangeText();

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);

// A FILETIME: 100-nanosecond intervals since 1601-01-01 UTC; none for a time
// the FILETIME range does not hold (`nanoseconds` below one second).
std::optional<FileTimeValue> fileTimeOf(int64_t unixSeconds, uint32_t nanoseconds);

// The last-write time of a source file; zero when it cannot be read, none when
// it lies outside the FILETIME range.
std::optional<FileTimeValue> sourceFileTime(const std::string& path);

// SOURCE_DATE_EPOCH's value: seconds since 1970 in the FILETIME range. False,
// with the reason in `problem`, for anything else.
bool parseSourceDateEpoch(const std::string& text, int64_t* seconds, std::string* problem);

// The fixed time of every file that [build] file_time (`build`, null when the
// project has no [build] table) or else `sourceDateEpoch` sets; none when
// each file keeps its source's time. A time outside the FILETIME range is
// refused at its setting.
std::optional<FileTimeValue> fixedFileTime(const Settings* build,
                                           std::optional<int64_t> sourceDateEpoch);

}  // namespace saddlebag::builder
