#include "engine/variables.h"

#include <gtest/gtest.h>

#include "engine/ansi_text.h"
#include "engine/install_state.h"

namespace saddlebag {
namespace {

struct ReplaceCase {
    std::string text, placeholder, value, expected;
};

class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    std::string text = GetParam().text;
    replaceAll(text, GetParam().placeholder, GetParam().value);
    EXPECT_EQ(text, GetParam().expected);
}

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

TEST(ExpandVariables, FixedStepsRunBeforeTheTableAndOnlyOnce) {
    InstallState state;
    state.productPath = "C:\\App";
    state.productName = "Prod";
    state.companyName = "Co";
    state.productVersion = "1.2";
    state.programGroupPath = "${CommonProgramsMenu}\\Group";
    state.variableTable.addVariable("${CommonProgramsMenu}", "C:\\Menu");
    state.variableTable.addVariable("${TempPath}", "C:\\Temp");

    EXPECT_EQ(state.expandVariables("${UninstallCommand} ${UninstallLog}"),
              "C:\\App\\Uninst.exe C:\\App\\Uninst.log");
    EXPECT_EQ(state.expandVariables("${ProductMenu}"), "C:\\Menu\\Group")
        << "completed by the table";
    EXPECT_EQ(state.expandVariables("${CompanyName}\\${ProductName} ${ProductVersion}"),
              "Co\\Prod 1.2");
    EXPECT_EQ(state.expandVariables("${productpath} ${Unknown}"), "${productpath} ${Unknown}");

    state.productPath = "${ProductMenu}\\x";
    EXPECT_EQ(state.expandVariables("${ProductPath}"), "${ProductMenu}\\x")
        << "inserted after the step that would expand it";
}

TEST(TrimBackslashes, BothEndsOnlyBackslashes) {
    EXPECT_EQ(trimBackslashes("\\\\Sub\\Dir\\\\", true, true), "Sub\\Dir");
    EXPECT_EQ(trimBackslashes("\\\\\\", true, true), "");
    EXPECT_EQ(trimBackslashes("C:\\", false, true), "C:");
    EXPECT_EQ(trimBackslashes("Plain", true, true), "Plain");
}

}  // namespace
}  // namespace saddlebag
