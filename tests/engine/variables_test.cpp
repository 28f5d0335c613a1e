/*
 * Tests the text substitution helpers: replaceAll against a table of edge cases and a byte limit,
 * InstallState::expandVariables with its fixed fields followed by the variable table, and
 * trimBackslashes. Replacement scans the original text from left to right, and inserted values are
 * never searched again. Growth stops at the given limit or kExpandedTextLimit, and the text is
 * never truncated.
 */
#include "engine/variables.h"

#include <gtest/gtest.h>

#include "engine/ansi_text.h"
#include "engine/install_state.h"

namespace saddlebag {
namespace {

// One table row: replacing placeholder by value in text must give expected.
struct ReplaceCase {
    std::string text, placeholder, value, expected;
};

class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

// Traced on the first row: "${A}\x\${A}" with value "C:\p" becomes "C:\p\x\C:\p", and the
// backslashes of the value are copied literally.
TEST_P(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    std::string text = GetParam().text;
    replaceAll(text, GetParam().placeholder, GetParam().value);
    EXPECT_EQ(text, GetParam().expected);
}

// The rows cover a case-sensitive match, an empty value deleting the placeholder, and a value
// containing the placeholder that stays as inserted. They also cover non-overlapping hits ("aaa"
// with "aa" gives "ba", because the scan resumes after a hit), an empty placeholder changing
// nothing, and an unterminated placeholder that never matches.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceAll,
    ::testing::Values(ReplaceCase{"${A}\\x\\${A}", "${A}", "C:\\p", "C:\\p\\x\\C:\\p"},
                      ReplaceCase{"${a}", "${A}", "v", "${a}"},  // case-sensitive
                      ReplaceCase{"[${A}]", "${A}", "", "[]"},   // empty value removes
                      ReplaceCase{"${A}${A}", "${A}", "<${A}>",
                                  "<${A}><${A}>"},           // value never searched
                      ReplaceCase{"aaa", "aa", "b", "ba"},   // no overlaps
                      ReplaceCase{"text", "", "x", "text"},  // empty placeholder
                      ReplaceCase{"${A", "${A}", "v", "${A"}));

TEST(ReplaceAll, GrowsTheTextOnlyUpToTheLimit) {
    std::string text = "${A}${A}${A}";
    // The text starts at 12 bytes, and each hit adds 8 - 4 = 4 bytes: 16 after the first, 20 after
    // the second. A third hit would make 24, above 20, so that placeholder stays.
    replaceAll(text, "${A}", "12345678", 20);
    EXPECT_EQ(text, "1234567812345678${A}") << "the third value would pass 20 bytes";

    // This text is 10 + 30 = 40 bytes, twice the limit. Removing ${A} leaves 36, and swapping ${B}
    // for "abcd" keeps it at 36. So an over-limit text is neither cut nor stopped from
    // replacements that do not lengthen it.
    std::string longer = "${A}-${B}-" + std::string(30, 'x');
    replaceAll(longer, "${A}", "", 20);
    replaceAll(longer, "${B}", "abcd", 20);
    EXPECT_EQ(longer, "-abcd-" + std::string(30, 'x'))
        << "a text over the limit is never cut; it may grow back to its own length";

    // A 40-byte value alone exceeds the 20-byte limit, so even a single 4-byte placeholder is left
    // in place.
    std::string value(40, 'v');
    std::string small = "${A}";
    replaceAll(small, "${A}", value, 20);
    EXPECT_EQ(small, "${A}") << "a value longer than the limit is not inserted";
}

TEST(ReplaceAll, ManyHitsInALongTextStayLinear) {
    // A megabyte of placeholders: replacing in place moved the rest of the
    // text at each of the 262,144 hits.
    std::string text;
    // 262,144 copies of the 4-byte placeholder make 1 MiB of input, and every hit becomes one "b".
    for (int i = 0; i < 262144; ++i) text += "${A}";
    replaceAll(text, "${A}", "b");
    EXPECT_EQ(text, std::string(262144, 'b'));
}

TEST(ExpandVariables, PlaceholderChainsStayWithinTheLimit) {
    // Each product text holds the next one 64 times: unbounded, the
    // destination would expand to 64^4 = 16 MiB.
    auto repeated = [](const std::string& piece) {
        std::string out;
        for (int i = 0; i < 64; ++i) out += piece;
        return out;
    };
    // The chain: the input holds ${ProductName} 64 times, each product name holds 64
    // ${CompanyName}, each of those holds 64 ${ProductVersion}, and each version is 64 "x".
    InstallState state;
    state.productName = repeated("${CompanyName}");
    state.companyName = repeated("${ProductVersion}");
    state.productVersion = repeated("x");
    std::string expanded = state.expandVariables(repeated("${ProductName}"));
    // Both bounds are checked: the result stays within the limit, yet it still fills more than
    // half of it.
    EXPECT_LE(expanded.size(), kExpandedTextLimit);
    EXPECT_GT(expanded.size(), kExpandedTextLimit / 2);
    // The result must begin with the product name text exactly as it was inserted, with its own
    // placeholders left unexpanded.
    EXPECT_EQ(expanded.substr(0, state.productName.size()), state.productName)
        << "occurrences are replaced from the left until the next would pass the limit";
}

TEST(ExpandVariables, FixedStepsRunBeforeTheTableAndOnlyOnce) {
    InstallState state;
    state.productPath = "C:\\App";
    state.productName = "Prod";
    state.companyName = "Co";
    state.productVersion = "1.2";
    // programGroupPath itself holds a table placeholder, so ${ProductMenu} is finished only by the
    // table, which runs after the fixed steps.
    state.programGroupPath = "${CommonProgramsMenu}\\Group";
    state.variableTable.addVariable("${CommonProgramsMenu}", "C:\\Menu");
    state.variableTable.addVariable("${TempPath}", "C:\\Temp");

    // The uninstall command and log are productPath with "\Uninst.exe" and "\Uninst.log" appended.
    EXPECT_EQ(state.expandVariables("${UninstallCommand} ${UninstallLog}"),
              "C:\\App\\Uninst.exe C:\\App\\Uninst.log");
    EXPECT_EQ(state.expandVariables("${ProductMenu}"), "C:\\Menu\\Group")
        << "completed by the table";
    EXPECT_EQ(state.expandVariables("${CompanyName}\\${ProductName} ${ProductVersion}"),
              "Co\\Prod 1.2");
    // Names are matched case-sensitively, and unknown placeholders are kept verbatim.
    EXPECT_EQ(state.expandVariables("${productpath} ${Unknown}"), "${productpath} ${Unknown}");

    // ${ProductPath} is substituted after the ${ProductMenu} step, so the ${ProductMenu} it brings
    // in is not expanded again.
    state.productPath = "${ProductMenu}\\x";
    EXPECT_EQ(state.expandVariables("${ProductPath}"), "${ProductMenu}\\x")
        << "inserted after the step that would expand it";
}

// Only runs of backslashes at the ends selected by the flags are removed. Inner backslashes stay,
// an all-backslash text becomes empty, and a text with none is unchanged.
TEST(TrimBackslashes, BothEndsOnlyBackslashes) {
    EXPECT_EQ(trimBackslashes("\\\\Sub\\Dir\\\\", true, true), "Sub\\Dir");
    EXPECT_EQ(trimBackslashes("\\\\\\", true, true), "");
    EXPECT_EQ(trimBackslashes("C:\\", false, true), "C:");
    EXPECT_EQ(trimBackslashes("Plain", true, true), "Plain");
}

}  // namespace
}  // namespace saddlebag
