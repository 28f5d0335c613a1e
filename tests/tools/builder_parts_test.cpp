// The builder's parts: file patterns, tree order, code page conversion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/builder/file_patterns.h"

namespace saddlebag::builder {
namespace {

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
    EXPECT_FALSE(toAnsi("ok \xC5\x81 no", 1252, &bad));
    EXPECT_EQ(bad, "\xC5\x81");
    EXPECT_FALSE(toAnsi("broken \xC3", 1252, &bad));
    EXPECT_EQ(bad, "invalid UTF-8");
    EXPECT_EQ(toAnsi("plain", 1252, &bad), std::string("plain"));

    EXPECT_EQ(fromAnsi("Gr\xFC\xDF"
                       "e",
                       1252),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(fromAnsi("\x81", 1252), "\xEF\xBF\xBD") << "a byte the page does not define";
    EXPECT_TRUE(codePageSupported(1252));
    EXPECT_FALSE(codePageSupported(4242));
}

}  // namespace
}  // namespace saddlebag::builder
