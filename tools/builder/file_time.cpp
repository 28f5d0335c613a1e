/*
 * Turns times into FILETIME values for file records, and chooses between a source file's own
 * last-write time and one fixed time. A calendar date is turned into days by daysFromCivil, and
 * seconds are turned into ticks by fileTimeOf, which also enforces the range; every other function
 * here goes through it. A fixed time comes from [build] file_time, or, when that setting is absent
 * or "source", from SOURCE_DATE_EPOCH. A value out of range is reported against the setting it
 * came from.
 */
#include "tools/builder/file_time.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "tools/builder/settings.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace saddlebag::builder {

// Counts the days from a proleptic Gregorian date in 400-year eras of 146097 days. Trace for
// 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468
// = 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the previous year, so a leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    // Rounds toward minus infinity for negative years, so yoe stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1. The term (153*month+2)/5 gives the days before each
    // shifted month, so March gives 0 and April gives 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count of 1970-01-01 in this scheme, so the Unix epoch maps to 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::string fileTimeRangeText() {
    return "from " + std::to_string(kEarliestFileTimeSeconds) + " to " +
           std::to_string(kLatestFileTimeSeconds) + " seconds since 1970 (years 1601 to 30828)";
}

std::optional<FileTimeValue> fileTimeOf(int64_t unixSeconds, uint32_t nanoseconds) {
    // The largest signed 64-bit tick count. Near the upper limit, the nanoseconds added in the
    // final second can still pass it.
    constexpr uint64_t kLatestTicks = 0x7FFFFFFFFFFFFFFFull;
    // Checked before any arithmetic: the sum below cannot overflow.
    if (unixSeconds < kEarliestFileTimeSeconds || unixSeconds > kLatestFileTimeSeconds ||
        nanoseconds >= 1000000000u) {
        return std::nullopt;
    }
    // Seconds since 1601-01-01. Unix time 0 gives 11644473600 seconds, which is 116444736000000000
    // ticks.
    uint64_t seconds = static_cast<uint64_t>(unixSeconds - kEarliestFileTimeSeconds);
    uint64_t ticks = seconds * 10000000u + nanoseconds / 100;
    if (ticks > kLatestTicks) return std::nullopt;
    // Low 32 bits first, then the high 32 bits, in the order of FILETIME's two fields.
    return FileTimeValue{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

std::optional<FileTimeValue> sourceFileTime(const std::string& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(std::filesystem::path(path).wstring().c_str(), GetFileExInfoStandard,
                              &data)) {
        // A file that cannot be read gets an all-zero time instead of none.
        return FileTimeValue{};
    }
    return FileTimeValue{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime};
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FileTimeValue{};
    // Unlike the Windows path, this path converts through fileTimeOf, so a modification time
    // outside the range gives none.
    return fileTimeOf(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
#endif
}

bool parseSourceDateEpoch(const std::string& text, int64_t* seconds, std::string* problem) {
    // strtoll reports overflow only through errno, so a value left over from earlier calls must be
    // cleared first.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // Refuses empty text and any trailing characters, so "12abc" and "" both fail.
    if (end == text.c_str() || *end != '\0') {
        *problem = "expected seconds since 1970, not \"" + text + "\"";
        return false;
    }
    // On overflow strtoll clamps to the long long limit and sets ERANGE. Both the clamped value
    // and any value outside the FILETIME range are refused with the range text.
    if (errno == ERANGE || !fileTimeOf(value, 0)) {
        *problem = text + " is outside the times a file can carry: expected " + fileTimeRangeText();
        return false;
    }
    *seconds = value;
    return true;
}

std::optional<FileTimeValue> fixedFileTime(const Settings* build,
                                           std::optional<int64_t> sourceDateEpoch) {
    const toml::node* time = build != nullptr ? build->node("file_time") : nullptr;
    // No file_time setting and file_time = "source" act the same: SOURCE_DATE_EPOCH decides.
    if (time == nullptr || (time->is_string() && time->as_string()->get() == "source")) {
        // None tells the caller that each file keeps the time of its own source.
        if (!sourceDateEpoch) return std::nullopt;
        std::optional<FileTimeValue> fixed = fileTimeOf(*sourceDateEpoch, 0);
        if (!fixed) {
            // SOURCE_DATE_EPOCH is no project setting, so the error carries its name instead of a
            // position in the project file.
            throw ProjectError(Diagnostic{"SOURCE_DATE_EPOCH", 0, 0, "",
                                          std::to_string(*sourceDateEpoch) +
                                              " is outside the times a file can carry: expected " +
                                              fileTimeRangeText()});
        }
        return fixed;
    }
    std::optional<FileTimeValue> fixed;
    if (time->is_integer()) {
        fixed = fileTimeOf(time->as_integer()->get(), 0);
    } else if (time->is_date_time() || time->is_date()) {
        toml::date date;
        // Zero-initialized, so a bare date means midnight UTC.
        toml::time clock{};
        int64_t offsetMinutes = 0;
        if (time->is_date()) {
            date = time->as_date()->get();
        } else {
            const toml::date_time& dt = time->as_date_time()->get();
            date = dt.date;
            clock = dt.time;
            // A date-time without an offset is taken as UTC. With an offset, the offset is
            // subtracted below, so 12:00+02:00 becomes 10:00 UTC.
            if (dt.offset) offsetMinutes = dt.offset->minutes;
        }
        // For 2024-05-01T12:00:00Z: 19844 days * 86400 + 43200 = 1714564800 seconds.
        int64_t seconds = daysFromCivil(date.year, date.month, date.day) * 86400 +
                          clock.hour * 3600 + clock.minute * 60 + clock.second - offsetMinutes * 60;
        fixed = fileTimeOf(seconds, clock.nanosecond);
    } else {
        build->fail("file_time",
                    "expected \"source\", a date and time such as 2024-05-01T12:00:00Z, "
                    "or seconds since 1970");
    }
    // Refuses a well-typed value whose time lies outside the FILETIME range, for example an
    // integer below kEarliestFileTimeSeconds.
    if (!fixed) {
        build->fail("file_time",
                    "outside the times a file can carry: expected a time " + fileTimeRangeText());
    }
    return fixed;
}

}  // namespace saddlebag::builder
