/*
 * safeRelativePath turns an entry name with backslash separators into a forward-slash relative
 * path, or refuses it and sets why to a non-empty reason. One parameterized test runs both
 * outcomes from the table below.
 */
#include "tools/cli/entry_path.h"

#include <gtest/gtest.h>

namespace saddlebag::cli {
namespace {

struct PathCase {
    std::string name;
    const char* expected;  // null: refused
};

class SafeRelativePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SafeRelativePath, MapsOrRefuses) {
    std::string why;
    auto path = safeRelativePath(GetParam().name, &why);
    if (GetParam().expected == nullptr) {
        EXPECT_FALSE(path.has_value()) << GetParam().name << " -> " << path.value_or("");
        EXPECT_FALSE(why.empty());
    } else {
        ASSERT_TRUE(path.has_value()) << GetParam().name << ": " << why;
        EXPECT_EQ(*path, GetParam().expected);
    }
}

// Lookalikes pass: "a..b" and "nullable" hold no bad component, and COM10 is not a reserved
// device. Refused: empty names, "." or ".." components, leading separators, drive prefixes, empty
// components, device names in any case or with an extension or a trailing space, colons, and an
// embedded NUL, which survives because that string is built with its length.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeRelativePath,
    ::testing::Values(
        PathCase{"ProductName", "ProductName"}, PathCase{"0\\3.f", "0/3.f"},
        PathCase{"l\\0\\201.1", "l/0/201.1"}, PathCase{"~", "~"}, PathCase{"a..b", "a..b"},
        PathCase{"nullable", "nullable"}, PathCase{"COM10", "COM10"}, PathCase{"", nullptr},
        PathCase{"..", nullptr}, PathCase{"..\\evil", nullptr}, PathCase{"a\\..\\..\\b", nullptr},
        PathCase{"a/../b", nullptr}, PathCase{".\\a", nullptr}, PathCase{"\\abs", nullptr},
        PathCase{"/abs", nullptr}, PathCase{"C:\\x", nullptr}, PathCase{"c:x", nullptr},
        PathCase{"a\\\\b", nullptr}, PathCase{"a\\", nullptr}, PathCase{"NUL", nullptr},
        PathCase{"dir\\con.txt", nullptr}, PathCase{"com1", nullptr}, PathCase{"LPT9.log", nullptr},
        PathCase{"Aux ", nullptr}, PathCase{"file:stream", nullptr},
        PathCase{std::string("a\0b", 3), nullptr}));

}  // namespace
}  // namespace saddlebag::cli
