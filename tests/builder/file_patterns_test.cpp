// Include/exclude patterns: "**" parts matched in polynomial time, with the
// answers of plain backtracking.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/builder/file_patterns.h"

namespace saddlebag::builder {
namespace {

// The reference: whole parts tried every way, "*" and "?" by recursion. Fine
// for the small cases below, exponential on deep ones.
bool referencePart(const char* p, const char* s) {
    // An empty pattern matches only the empty name. A '*' either matches nothing (the pattern
    // moves on) or takes one character and stays; any other character must equal the name's, with
    // '?' equal to any.
    if (*p == '\0') return *s == '\0';
    if (*p == '*') return referencePart(p + 1, s) || (*s != '\0' && referencePart(p, s + 1));
    return *s != '\0' && (*p == '?' || *p == *s) && referencePart(p + 1, s + 1);
}

// A "**" part may stand for any number of path parts, from none up to all that remain: hence the
// loop runs skip up to and including path.size(). Every other part takes exactly one path part.
bool referenceParts(const std::vector<std::string>& pattern, size_t p,
                    const std::vector<std::string>& path, size_t s) {
    if (p == pattern.size()) return s == path.size();
    if (pattern[p] == "**") {
        for (size_t skip = s; skip <= path.size(); ++skip) {
            if (referenceParts(pattern, p + 1, path, skip)) return true;
        }
        return false;
    }
    return s < path.size() && referencePart(pattern[p].c_str(), path[s].c_str()) &&
           referenceParts(pattern, p + 1, path, s + 1);
}

// Splits at every '/', keeping empty parts: "a//b" gives "a", "", "b", and "" gives a single empty
// part.
std::vector<std::string> parts(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t slash; (slash = text.find('/', start)) != std::string::npos; start = slash + 1)
        out.push_back(text.substr(start, slash - start));
    out.push_back(text.substr(start));
    return out;
}

TEST(FilePatterns, ManyDoubleStarsOverADeepPathEndQuickly) {
    // Eleven "**" over 31 folders: backtracking tried about 31^11 ways.
    std::string pattern;
    for (int i = 0; i < 11; ++i) pattern += "**/";
    std::string deep;
    for (int i = 0; i < 31; ++i) deep += "d/";
    // No path part is "x", so this can only fail after every placement of the "**" parts is ruled
    // out.
    EXPECT_FALSE(matchesPattern(pattern + "x/*.txt", deep + "a.txt"));
    EXPECT_TRUE(matchesPattern(pattern + "d/*.txt", deep + "a.txt"));
    EXPECT_FALSE(matchesPattern(pattern + "*.bin", deep + "a.txt"));
}

// One part of 400 characters with no slashes: 200 stars against 2000 letters. The trailing "b" can
// never match, so a backtracking matcher would try every way of spreading the letters over the
// stars.
TEST(FilePatterns, LongStarPartsEndQuickly) {
    std::string name(2000, 'a');
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += "*a";
    EXPECT_FALSE(matchesPattern(pattern + "b", name));
    EXPECT_TRUE(matchesPattern(pattern, name));
}

// The fixed seed gives the same 4000 pairs on every run: patterns of two to five parts, paths of
// one to five.
TEST(FilePatterns, AgreeWithBacktrackingOnSmallCases) {
    const std::vector<std::string> pieces = {"**", "*", "a", "b", "?", "a*", "*b"};
    const std::vector<std::string> names = {"a", "b", "ab", "ba", "aa"};
    std::mt19937 generator(7);
    int matched = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string pattern;
        size_t patternParts = 2 + generator() % 4;
        for (size_t i = 0; i < patternParts; ++i)
            pattern += (i ? "/" : "") + pieces[generator() % pieces.size()];
        std::string path;
        size_t pathParts = 1 + generator() % 5;
        for (size_t i = 0; i < pathParts; ++i)
            path += (i ? "/" : "") + names[generator() % names.size()];
        bool expected = referenceParts(parts(pattern), 0, parts(path), 0);
        matched += expected ? 1 : 0;
        ASSERT_EQ(matchesPattern(pattern, path), expected) << pattern << " on " << path;
    }
    // Guards the generator: without enough matches the comparison would only show that both sides
    // say no.
    EXPECT_GT(matched, 200) << "the cases cover matches as well as misses";
}

}  // namespace
}  // namespace saddlebag::builder
