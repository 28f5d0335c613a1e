// The switches setup.exe reads from its command line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/command_line.h"

namespace saddlebag {
namespace {

// One row per command line. A null destination means no /D= was given, so hasDestination must be
// false and destination empty; an empty logPath or badSwitch means none. badSwitch holds the whole
// token that was refused.
struct LineCase {
    const char* name;
    const char* line;
    bool silent;
    const char* destination;  // null: no /D=
    const char* logPath;
    const char* badSwitch;
};

// googletest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure messages, so a failing case is shown only by its name.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, GivesTheSwitches) {
    const LineCase& c = GetParam();
    CommandLineOptions options = parseCommandLine(c.line);
    EXPECT_EQ(options.silent, c.silent);
    EXPECT_EQ(options.hasDestination, c.destination != nullptr);
    EXPECT_EQ(options.destination, c.destination != nullptr ? c.destination : "");
    EXPECT_EQ(options.logPath, c.logPath);
    EXPECT_EQ(options.badSwitch, c.badSwitch);
    // valid() must be true exactly when no switch was refused.
    EXPECT_EQ(options.valid(), std::string(c.badSwitch).empty());
}

// The lambda names each instance after its case, so names must be unique and made only of letters,
// digits and underscores. The rows show the rules: /D= takes the rest of the line, quotes and
// later switches included, and loses only trailing blanks; /LOG= ends at a blank unless quoted;
// letters may be in either case; a switch with extra letters, a bare word or an empty value is
// refused whole.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    ::testing::Values(
        LineCase{"Empty", "", false, nullptr, "", ""},
        LineCase{"OnlyBlanks", "  \t ", false, nullptr, "", ""},
        LineCase{"Silent", "/S", true, nullptr, "", ""},
        LineCase{"SilentLowerCase", "/s", true, nullptr, "", ""},
        LineCase{"DestinationWithSpaces", "/S /D=C:\\Program Files\\My App", true,
                 "C:\\Program Files\\My App", "", ""},
        LineCase{"DestinationKeepsQuotesAndSwitchesAfterIt", "/D=C:\\a \"b\" /S", false,
                 "C:\\a \"b\" /S", "", ""},
        LineCase{"DestinationLosesTrailingBlanks", "/D=C:\\App  ", false, "C:\\App", "", ""},
        LineCase{"EmptyDestination", "/S /D=", true, nullptr, "", "/D="},
        LineCase{"Log", "/LOG=C:\\setup.log /S", true, nullptr, "C:\\setup.log", ""},
        LineCase{"QuotedLogWithSpaces", "/log=\"C:\\my logs\\setup.log\" /D=C:\\x", false, "C:\\x",
                 "C:\\my logs\\setup.log", ""},
        LineCase{"QuotedLogSwitch", "\"/LOG=C:\\a b.log\" /S", true, nullptr, "C:\\a b.log", ""},
        LineCase{"EmptyLog", "/LOG=", false, nullptr, "", "/LOG="},
        LineCase{"Unknown", "/S /Q", true, nullptr, "", "/Q"},
        LineCase{"SwitchWithTrailingLetters", "/Silent", false, nullptr, "", "/Silent"},
        LineCase{"BareWord", "install", false, nullptr, "", "install"},
        LineCase{"DestinationNotAtTheStartOfAWord", "x/D=C:\\a", false, nullptr, "", "x/D=C:\\a"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return param.param.name; });

}  // namespace
}  // namespace saddlebag
