// The builder's parts: file patterns, tree order, code page conversion, file
// times.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/builder/file_patterns.h"
#include "tools/builder/file_time.h"

namespace saddlebag::builder {
namespace {

// One row of the pattern table: the pattern, a slash-separated path, and whether matchesPattern
// must accept it.
struct PatternCase {
    const char* pattern;
    const char* path;
    bool matches;
};

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, Match) {
    EXPECT_EQ(matchesPattern(GetParam().pattern, GetParam().path), GetParam().matches)
        << GetParam().pattern << " ~ " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Patterns,
    ::testing::Values(PatternCase{"*.txt", "a.txt", true},
                      PatternCase{"*.txt", "deep/er/a.txt", true},  // names match at any depth
                      PatternCase{"*.txt", "a.txt.bak", false},
                      PatternCase{"*.TXT", "a.txt", false},  // case-sensitive
                      PatternCase{"a?c", "abc", true}, PatternCase{"a?c", "a/c", false},
                      PatternCase{"docs/*.txt", "docs/a.txt", true},
                      PatternCase{"docs/*.txt", "docs/sub/a.txt", false},
                      PatternCase{"docs/**/*.txt", "docs/a.txt", true},
                      PatternCase{"docs/**/*.txt", "docs/x/y/a.txt", true},
                      PatternCase{"drafts/**", "drafts/a/b.txt", true},
                      PatternCase{"drafts/**", "other/drafts/b.txt", false},
                      PatternCase{"**/drafts/*", "other/drafts/b.txt", true},
                      PatternCase{"*a*b*", "xaybz", true}, PatternCase{"*a*b*", "xbya", false},
                      PatternCase{"**", "any/thing", true}));

// selected takes include patterns, exclude patterns and a path. An empty include list takes every
// path, while a non-empty one needs at least one match. Any exclude match removes the path even
// when an include matched.
TEST(Selection, IncludeThenExclude) {
    std::vector<std::string> none;
    EXPECT_TRUE(selected(none, none, "x/y.bin")) << "no include means everything";
    EXPECT_TRUE(selected({"*.txt", "*.ini"}, none, "cfg/a.ini"));
    EXPECT_FALSE(selected({"*.txt"}, none, "a.bin"));
    EXPECT_FALSE(selected({"*.txt"}, {"drafts/**"}, "drafts/a.txt"));
    EXPECT_FALSE(selected(none, {"*.pdb"}, "bin/app.pdb"));
}

TEST(Tree, ListsRegularFilesInBytewiseOrder) {
    testing::TempDir dir;
    namespace fs = std::filesystem;
    for (const char* name : {"b.txt", "a/z.txt", "a.txt", "B/c.txt", "a/b/y.txt"}) {
        fs::path p = fs::path(dir.path()) / name;
        fs::create_directories(p.parent_path());
        testing::writeWholeFile(p.string(), name);
    }
    fs::create_directories(fs::path(dir.path()) / "empty");
    EXPECT_EQ(listTree(dir.path()),
              (std::vector<std::string>{"B/c.txt", "a.txt", "a/b/y.txt", "a/z.txt", "b.txt"}));
}

// toAnsi converts UTF-8 text to the given Windows code page, one byte per character in these rows,
// and fromAnsi converts back. One bad string serves every call, since each failure below writes
// its own value into it.
TEST(CodePages, ConvertOrNameTheCharacterThatDoesNotFit) {
    std::string bad;
    EXPECT_EQ(toAnsi("Gr\xC3\xBC\xC3\x9F"
                     "e \xE2\x80\x9E\xE2\x82\xAC\xE2\x80\x9C",
                     1252, &bad),
              std::string("Gr\xFC\xDF"
                          "e \x84\x80\x93"));
    EXPECT_EQ(toAnsi("\xC5\x81\xC3\xB3"
                     "d\xC5\xBA",
                     1250, &bad),
              std::string("\xA3\xF3"
                          "d\x9F"));
    EXPECT_EQ(toAnsi("\xD0\x9F\xD1\x80\xD0\xB8", 1251, &bad), std::string("\xCF\xF0\xE8"));
    // A character the page lacks gives an empty result and leaves that character's UTF-8 bytes in
    // bad, so a caller can name it.
    EXPECT_FALSE(toAnsi("ok \xC5\x81 no", 1252, &bad));
    EXPECT_EQ(bad, "\xC5\x81");
    // A lead byte with nothing after it is refused as malformed rather than unmappable, and bad
    // then holds the fixed message instead of any bytes.
    EXPECT_FALSE(toAnsi("broken \xC3", 1252, &bad));
    EXPECT_EQ(bad, "invalid UTF-8");
    EXPECT_EQ(toAnsi("plain", 1252, &bad), std::string("plain"));

    EXPECT_EQ(fromAnsi("Gr\xFC\xDF"
                       "e",
                       1252),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    // fromAnsi does not fail on a byte the page leaves undefined; it writes a three-byte UTF-8
    // sequence in its place.
    EXPECT_EQ(fromAnsi("\x81", 1252), "\xEF\xBF\xBD") << "a byte the page does not define";
    EXPECT_TRUE(codePageSupported(1252));
    // codePageSupported lets a caller check a page number before converting; 4242 must be reported
    // as unsupported.
    EXPECT_FALSE(codePageSupported(4242));
}

// Each row gives a time as seconds since 1970 plus a nanosecond part, and the FILETIME count of
// 100-nanosecond ticks it must produce.
struct FileTimeCase {
    const char* what;
    int64_t seconds;
    uint32_t nanoseconds;
    std::optional<uint64_t> ticks;  // none: outside the FILETIME range
};

// Ticks are (seconds + 11644473600) * 10^7 plus nanoseconds / 100, so 0 seconds gives
// 116444736000000000 and -1 gives 116444735990000000. The top is 0x7FFFFFFFFFFFFFFF ticks, which
// is 922337203685.4775807 s from the tick origin, or 910692730085 s and 477580700 ns after 1970.
// One tick more, one second more, or either 64-bit extreme is refused.
const FileTimeCase kFileTimes[] = {
    {"the earliest", -11644473600, 0, 0},
    {"a second before the earliest", -11644473601, 0, std::nullopt},
    {"negative, inside", -1, 0, 116444735990000000ull},
    {"1970", 0, 0, 116444736000000000ull},
    {"the latest tick", 910692730085, 477580700, 0x7FFFFFFFFFFFFFFFull},
    {"a tick after the latest", 910692730085, 477580800, std::nullopt},
    {"a second after the latest", 910692730086, 0, std::nullopt},
    {"the largest 64-bit number", INT64_MAX, 0, std::nullopt},
    {"the smallest 64-bit number", INT64_MIN, 0, std::nullopt},
};

// fileTimeOf returns the ticks split into 32-bit high and low halves; the test joins them into one
// 64-bit number before comparing. A row with no tick count requires an empty result.
TEST(FileTimes, InsideTheRangeConvertedOutsideRefused) {
    for (const FileTimeCase& c : kFileTimes) {
        std::optional<FileTimeValue> time = fileTimeOf(c.seconds, c.nanoseconds);
        ASSERT_EQ(time.has_value(), c.ticks.has_value()) << c.what;
        if (time) {
            EXPECT_EQ((static_cast<uint64_t>(time->high) << 32) | time->low, *c.ticks) << c.what;
        }
    }
}

// parseSourceDateEpoch reads the text as signed decimal seconds. Each refused row must return
// false and leave a message containing the expected phrase.
TEST(FileTimes, SourceDateEpochMustBeSecondsInTheRange) {
    // Text too long for 64 bits, such as the twenty-digit row, is reported as out of range rather
    // than malformed, the same as an in-range number beyond the file-time bounds.
    const std::pair<const char*, const char*> refused[] = {
        {"9223372036854775807", "outside the times a file can carry"},
        {"99999999999999999999", "outside the times a file can carry"},
        {"910692730086", "outside the times a file can carry"},
        {"-11644473601", "outside the times a file can carry"},
        {"-9223372036854775808", "outside the times a file can carry"},
        {"12x", "expected seconds since 1970, not \"12x\""},
        {"-", "expected seconds since 1970"},
    };
    for (const auto& [text, expected] : refused) {
        // 7 is a sentinel: it must survive every refusal, proving the output is written only on
        // success.
        int64_t seconds = 7;
        std::string problem;
        EXPECT_FALSE(parseSourceDateEpoch(text, &seconds, &problem)) << text;
        EXPECT_NE(problem.find(expected), std::string::npos) << text << ": " << problem;
        EXPECT_EQ(seconds, 7) << text;
    }
    // Both bounds and zero must parse back exactly, so the range check includes each end; one
    // second past either bound is refused above.
    for (int64_t inside : {kEarliestFileTimeSeconds, int64_t{0}, kLatestFileTimeSeconds}) {
        int64_t seconds = 7;
        std::string problem;
        EXPECT_TRUE(parseSourceDateEpoch(std::to_string(inside), &seconds, &problem)) << problem;
        EXPECT_EQ(seconds, inside);
    }
}

}  // namespace
}  // namespace saddlebag::builder
