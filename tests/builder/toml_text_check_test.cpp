// The project file's text checked before toml++ parses it: inputs that drive
// toml++ 3.3 into an assertion or an "unreachable" point are refused with their
// place, and valid TOML passes unchanged.
#include "tools/builder/toml_text_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tools/builder/project.h"
#include "tools/builder/toml.h"

namespace saddlebag::builder {
namespace {

struct RefusedCase {
    std::string text;
    uint32_t line, column;
    std::string message;
};

class RefusedText : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedText, NamesThePlace) {
    try {
        checkTomlText(GetParam().text, "p.toml");
        FAIL() << "accepted";
    } catch (const ProjectError& e) {
        EXPECT_EQ(e.diagnostic().file, "p.toml");
        EXPECT_EQ(e.diagnostic().line, GetParam().line);
        EXPECT_EQ(e.diagnostic().column, GetParam().column);
        EXPECT_NE(e.diagnostic().message.find("not valid TOML: " + GetParam().message),
                  std::string::npos)
            << e.diagnostic().message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedText,
    ::testing::Values(
        // toml++ asserts: a header name must begin like a key.
        RefusedCase{"[!", 1, 2, "a table name must follow '['"},
        RefusedCase{"[\n", 1, 2, "a table name must follow '['"},
        RefusedCase{"a = 1\n[[[a]]]", 2, 3, "a table name must follow '['"},
        // toml++ reaches "unreachable": other than ASCII where it tests for blanks.
        RefusedCase{"\xEF\xBA\xBF", 1, 1, "characters other than ASCII"},
        RefusedCase{"x = 1 # \xC3\xA9\n\xC2\xA7 = 1", 2, 1, "characters other than ASCII"},
        RefusedCase{"[a]\xCC\xAA", 1, 4, "characters other than ASCII"},
        // A quote inside a bare token opens no string: toml++ scans on.
        RefusedCase{"ge5= 1\x1d\"\xEF\xB9\xBF", 1, 9, "characters other than ASCII"},
        RefusedCase{"a = 1\"\xC3\xA9\"", 1, 7, "characters other than ASCII"},
        RefusedCase{"T=-*{{ee['''d\\\xEF\xB7\xBF'''", 1, 15, "characters other than ASCII"},
        RefusedCase{"a = [1, tr[\"\xC3\xA9\"]]", 1, 13, "characters other than ASCII"},
        RefusedCase{"s = \"\"\"\\\xC3\xA9\"\"\"", 1, 9, "a character other than ASCII cannot"},
        RefusedCase{"s = \"\\\xC3\xA9\"", 1, 7, "a character other than ASCII cannot"},
        RefusedCase{"s = \"\"\"x\\\n  \xC3\xA9\"\"\"", 2, 3, "after a line-ending backslash"},
        // toml++ asserts: a date's "T" must be followed by the time's digits.
        RefusedCase{"file_time = 2024-06-01TB2:00:00Z", 1, 24, "a time must follow"},
        RefusedCase{"x = [1, 2024-06-01t]", 1, 20, "a time must follow"},
        // Not UTF-8: stray continuation, overlong form, surrogate, cut short.
        RefusedCase{"s = '\x80'", 1, 6, "not UTF-8"},
        RefusedCase{"s = '\xC0\xAF'", 1, 6, "not UTF-8"},
        RefusedCase{"s = '\xED\xA0\x80'", 1, 6, "not UTF-8"},
        RefusedCase{"s = '\xE2\x82", 1, 6, "not UTF-8"}));

TEST(TomlTextCheck, ValidTextPasses) {
    const char* valid[] = {
        "\xEF\xBB\xBF[product]\nname = 'Caf\xC3\xA9'\n",
        "\"\xC3\xA9\" = 1\n[\"\xC2\xA7\"]\nx.\"\xC2\xA7\" = 'x'\n",
        "s = \"\"\"\\\n   abc\xC3\xA9\"\"\"\n",
        "s = \"\"\"a\xC3\xA9\"\"\"\"\"\nt = '''\xC3\xA9\n\xC3\xA9'''''\n",
        "# \xC3\xA9\xEF\xBA\xBF\nx = [\n  [1], {a = '\xC3\xA9'}, # \xC2\xA7\n  [\"[\"],\n]\n",
        "t = {k = \"\\\"\xC3\xA9\", \"\xC3\xA9\" = 2}\n[[c]]\n[ c2 ]\n['c 3']\n",
        "d = 2024-06-01T02:00:00Z\ne = [2024-06-01 02:00:00, 2024-06-01]\n"
        "2024-06-01Tb = 1\n[2024-06-01Tx]\nf = 'x'\n",
        "a.\"\xC3\xA9\".'\xC3\xA9' = [\"\xC3\xA9\",'\xC3\xA9']\nb={c=\"\xC3\xA9\"}\n\t\"\xC3\xA9\" "
        "= 1\n",
        "t = {a=1,b=\"\xC3\xA9\",c=[1,'\xC3\xA9']}\nu = [ 1 ,\"\xC3\xA9\"]\n",
    };
    for (const char* text : valid) {
        EXPECT_NO_THROW(checkTomlText(text, "p.toml")) << text;
        EXPECT_NO_THROW(toml::parse(std::string_view(text))) << text;
    }
}

TEST(TomlTextCheck, TheLoaderRefusesBeforeParsing) {
    testing::TempDir dir;
    // The last two break toml++'s own assertions, which builds without NDEBUG
    // would otherwise abort on.
    for (const std::string& text :
         {std::string("[!"), std::string("\xEF\xBA\xBF"), std::string("a = [}"),
          std::string("a = 2024-06-01TB2:00:00Z")}) {
        std::string path = dir.file("p.toml");
        testing::writeWholeFile(path, text);
        try {
            loadProject(path, LoadOptions{});
            FAIL() << "loaded " << text;
        } catch (const ProjectError& e) {
            EXPECT_EQ(e.diagnostic().line, 1u);
            EXPECT_NE(e.diagnostic().message.find("not valid TOML"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace saddlebag::builder
