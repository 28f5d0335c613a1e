// The shipped i686 Uninst.exe stays within its budget of 64 KiB.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

TEST(UninstallerSize, TheShippedProgramFitsItsBudget) {
    std::string program = testing::readWholeFile(SADDLEBAG_UNINST_X86);
    ASSERT_NE(program, "<missing>");
    ASSERT_EQ(program.compare(0, 2, "MZ"), 0);
    EXPECT_LE(program.size(), 64u * 1024u);
}

}  // namespace
}  // namespace saddlebag
