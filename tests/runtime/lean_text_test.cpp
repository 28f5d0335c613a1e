// LeanText stands in for std::string in the installer programs: every edit,
// search and comparison the installer code makes must give what the standard
// string gives. Each case runs the same steps on both and compares.
#include "runtime/lean_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace saddlebag {
namespace {

// One std::string and one LeanText, given identical steps so their results can be compared.
struct Both {
    std::string standard;
    LeanText lean;
};

// The sizes are checked first with ASSERT, which returns from this helper only. Bytes are compared
// through data() and size(), so embedded zeros count. c_str()[size()] must be '\0', so LeanText
// must keep its terminator after every edit.
void expectSame(const Both& both, const char* step) {
    ASSERT_EQ(both.standard.size(), both.lean.size()) << step;
    EXPECT_EQ(both.standard, std::string(both.lean.data(), both.lean.size())) << step;
    EXPECT_EQ(both.lean.c_str()[both.lean.size()], '\0') << step;
    EXPECT_EQ(both.lean.empty(), both.standard.empty()) << step;
}

struct EditCase {
    const char* name;
    const char* start;
    std::function<void(std::string&)> onStandard;
    std::function<void(LeanText&)> onLean;
};

// Pastes the same statement text into two lambdas, one over std::string& s and one over LeanText&
// s, so both receive exactly the same calls. The statements go through __VA_ARGS__ because their
// commas would otherwise split the macro arguments.
#define SAME_EDIT(name, start, ...)                                                        \
    {                                                                                      \
        name, start, [](std::string& s) { __VA_ARGS__; }, [](LeanText& s) { __VA_ARGS__; } \
    }

TEST(LeanTextTest, EditsAsTheStandardString) {
    // Several cases take their source from s's own buffer, which may move when s grows. For
    // example, "append itself" turns abc into abcabc and then into 12 bytes. "Insert into itself"
    // gives aabcbc. "Replace with part of itself" gives "world world". Erase(4, 100) on abcdef
    // clamps to abcd.
    const EditCase cases[] = {
        SAME_EDIT("append", "abc", s.append("defg", 2); s += "xyz"; s += '!'; s.append(3, '-')),
        SAME_EDIT("append to empty", "", s.append(""); s += 'a'; s.append("bc")),
        SAME_EDIT("one byte at a time", "",
                  for (int i = 0; i < 200; ++i) s.push_back('a' + i % 26)),
        SAME_EDIT("append part of itself", "abcdef", s.append(s.data() + 1, 3)),
        SAME_EDIT("append itself", "abc", s.append(s.data(), s.size());
                  s.append(s.data(), s.size())),
        SAME_EDIT("insert", "acd", s.insert(1, "b"); s.insert(0, "<<"); s.insert(s.size(), ">")),
        SAME_EDIT("insert run and char", "ad", s.insert(1, 2, 'b'); s.insert(s.begin() + 3, 'c')),
        SAME_EDIT("insert into itself", "abc", s.insert(1, s.data(), s.size())),
        SAME_EDIT("erase", "abcdef", s.erase(1, 2); s.erase(2); s.erase(0, 0)),
        SAME_EDIT("erase all", "abcdef", s.erase()),
        SAME_EDIT("erase past end", "abcdef", s.erase(4, 100)),
        SAME_EDIT("replace longer", "a%x%b", s.replace(1, 3, "value")),
        SAME_EDIT("replace shorter", "a%variable%b", s.replace(1, 10, "v")),
        SAME_EDIT("replace with part of itself", "hello world", s.replace(0, 5, s.data() + 6, 5)),
        SAME_EDIT("resize", "abc", s.resize(6, 'x'); s.resize(2)),
        SAME_EDIT("pop_back and clear", "abc", s.pop_back(); s.clear(); s += "z"),
        SAME_EDIT("assign", "abc", s.assign("defgh", 4); s = "x"; s = s),
        SAME_EDIT("reserve keeps text", "abc", s.reserve(100); s += "d"),
        SAME_EDIT("front and back", "abc", s.front() = 'A'; s.back() = 'C'; s[1] = 'B'),
    };
    for (const EditCase& c : cases) {
        // Both members start from the same text, so any difference comes from the edit alone.
        Both both{c.start, c.start};
        c.onStandard(both.standard);
        c.onLean(both.lean);
        expectSame(both, c.name);
    }
}

TEST(LeanTextTest, SearchesAsTheStandardString) {
    const std::string text = "C:\\Program Files\\App\\app.exe";
    const LeanText lean(text.data(), text.size());
    const char* needles[] = {"\\", "App", "app", ".exe", "", "C:", "missing", "e"};
    // The starts include size(), past size() and npos. For example, an empty needle is found at
    // size() but not beyond it, and rfind clamps pos to size().
    const std::size_t starts[] = {
        0, 1, 3, 17, 21, text.size() - 1, text.size(), text.size() + 5, std::string::npos};
    for (const char* needle : needles) {
        for (std::size_t pos : starts) {
            SCOPED_TRACE(std::string(needle) + " from " + std::to_string(pos));
            EXPECT_EQ(lean.find(needle, pos), text.find(needle, pos));
            EXPECT_EQ(lean.rfind(needle, pos), text.rfind(needle, pos));
            EXPECT_EQ(lean.find_first_of(needle, pos), text.find_first_of(needle, pos));
            EXPECT_EQ(lean.find_last_of(needle, pos), text.find_last_of(needle, pos));
            // The char overloads are skipped for the empty needle, whose first char would be the
            // terminator.
            if (*needle != '\0') {
                EXPECT_EQ(lean.find(*needle, pos), text.find(*needle, pos));
                EXPECT_EQ(lean.rfind(*needle, pos), text.rfind(*needle, pos));
            }
        }
    }
    // On empty text, rfind of a char gives npos, while an empty needle is still found at 0.
    EXPECT_EQ(LeanText().rfind('a'), LeanText::npos);
    EXPECT_EQ(LeanText().find(""), 0u);
    EXPECT_EQ(LeanText::npos, std::string::npos);
}

TEST(LeanTextTest, PiecesAndComparisonsAsTheStandardString) {
    const std::string text = "Software\\Vendor\\Product";
    const LeanText lean(text.data(), text.size());
    // Positions stop at size(), since std::string::substr throws past it. Counts beyond what
    // remains, up to npos, clamp to the end.
    const std::size_t positions[] = {0, 1, 8, 9, text.size() - 1, text.size()};
    const std::size_t counts[] = {0, 1, 6, 100, std::string::npos};
    for (std::size_t pos : positions) {
        for (std::size_t count : counts) {
            SCOPED_TRACE(std::to_string(pos) + ", " + std::to_string(count));
            LeanText piece = lean.substr(pos, count);
            EXPECT_EQ(std::string(piece.data(), piece.size()), text.substr(pos, count));
            for (const char* other : {"Vendor", "Software", "", "Software\\Vendor\\Product", "Z"}) {
                // compare promises only a sign, so both results are reduced to -1, 0 or 1 before
                // comparing.
                auto sign = [](int v) { return (v > 0) - (v < 0); };
                EXPECT_EQ(sign(lean.compare(pos, count, other)),
                          sign(text.compare(pos, count, other)))
                    << other;
            }
        }
    }
    // The words cover the empty string, proper prefixes (ab against abc) and a difference in the
    // last byte (abc against abd), across all 36 ordered pairs.
    const char* words[] = {"", "a", "ab", "abc", "b", "abd"};
    for (const char* left : words) {
        for (const char* right : words) {
            auto sign = [](int v) { return (v > 0) - (v < 0); };
            EXPECT_EQ(sign(LeanText(left).compare(right)), sign(std::string(left).compare(right)));
            EXPECT_EQ(LeanText(left) == LeanText(right), std::string(left) == right);
            EXPECT_EQ(LeanText(left) != right, std::string(left) != right);
            EXPECT_EQ(LeanText(left) < LeanText(right), std::string(left) < right);
        }
    }
}

TEST(LeanTextTest, JoinsCopiesAndMoves) {
    LeanText name = "App";
    // These joins mix const char* and char on either side of a LeanText.
    LeanText path = "C:\\" + name + '\\' + LeanText("bin") + "\\app.exe";
    EXPECT_STREQ(path.c_str(), "C:\\App\\bin\\app.exe");
    EXPECT_STREQ((LeanText("x") + LeanText("y")).c_str(), "xy");
    EXPECT_STREQ(('<' + name).c_str(), "<App");

    // Changing the copy must leave path unchanged.
    LeanText copy = path;
    copy[0] = 'D';
    EXPECT_EQ(path[0], 'C');  // copies own their bytes
    // Move construction and move assignment are checked through the values that result. The swap
    // then exchanges the contents of target and name.
    LeanText moved = std::move(copy);
    EXPECT_STREQ(moved.c_str(), "D:\\App\\bin\\app.exe");
    LeanText target = "old";
    target = std::move(moved);
    EXPECT_STREQ(target.c_str(), "D:\\App\\bin\\app.exe");
    target.swap(name);
    EXPECT_STREQ(target.c_str(), "App");
    EXPECT_STREQ(name.c_str(), "D:\\App\\bin\\app.exe");

    // The length constructor keeps the embedded zero, so the text has three bytes and differs from
    // "a".
    LeanText withZero("a\0b", 3);
    EXPECT_EQ(withZero.size(), 3u);
    EXPECT_NE(withZero, LeanText("a"));
    EXPECT_EQ(LeanText(4, 'z'), "zzzz");
    const char range[] = "range";
    // The iterator-range constructor copies the half-open range [range+1, range+4), giving "ang".
    EXPECT_EQ(LeanText(range + 1, range + 4), "ang");
}

}  // namespace
}  // namespace saddlebag
