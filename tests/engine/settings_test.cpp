/*
 * Checks readProductSettings against payloads built in memory. Each test adds named entries to a
 * PayloadWriter. The fixture's read writes them behind a stub image into a temporary setup.exe,
 * opens that as a PayloadArchive and reads it into a new InstallState. Product texts, the product
 * flags word, an uninst.exe entry and numbered component entries each drive their own state
 * fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/product_settings.h"
#include "payload/payload_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/words.h"

namespace saddlebag {
namespace {

using testing::word;

class Settings : public ::testing::Test {
protected:
    InstallState read(PayloadWriter& writer) {
        std::string path = dir.file("setup.exe");
        writer.writeWithImage("MZ", path);
        PayloadArchive archive(path.c_str());
        InstallState state;
        // This is set before reading, because the product path is expanded as it is read and
        // refers to this variable.
        state.variableTable.addVariable("${ProgramsPath}", "C:\\Program Files");
        readProductSettings(archive, state);
        return state;
    }
    testing::TempDir dir;
};

TEST_F(Settings, ProductTextsAndExpandedDestination) {
    PayloadWriter writer;
    writer.addBytes("ProductName", "Prod");
    writer.addBytes("CompanyName", "Co");
    writer.addBytes("ProductVersion", "${ProductName}");
    // ${ProductPath} is still empty while its own value is expanded, so the trailing reference
    // drops out.
    writer.addBytes("ProductPath", "${ProgramsPath}\\${CompanyName}\\${ProductName}${ProductPath}");
    // As a C++ literal this is two backslashes, the placeholder and two more. Expanded and with
    // the backslashes trimmed, it becomes "Prod".
    writer.addBytes("AddedFolder", "\\\\${ProductName}\\\\");
    // An uninst.exe entry clears noUninstaller. The flags cases add none and expect it set.
    writer.addData("uninst.exe", "MZ");
    InstallState state = read(writer);
    EXPECT_EQ(state.productName, "Prod");
    EXPECT_EQ(state.productVersion, "${ProductName}") << "product texts are not expanded";
    EXPECT_EQ(state.productPath, "C:\\Program Files\\Co\\Prod") << "${ProductPath} is still empty";
    EXPECT_EQ(state.addedFolder, "Prod");
    EXPECT_FALSE(state.noUninstaller);
    EXPECT_FALSE(state.silent);
    EXPECT_FALSE(state.fixedProductPath) << "missing flags: both changeable";
    EXPECT_FALSE(state.fixedProgramGroup);
    EXPECT_TRUE(state.components.empty());
}

struct FlagsCase {
    uint32_t flags;
    bool silent, fixedProductPath, fixedProgramGroup;
};

class ProductFlags : public Settings, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(ProductFlags, DecideSilenceAndWhatIsFixed) {
    PayloadWriter writer;
    writer.addBytes("flags", word(GetParam().flags));
    InstallState state = read(writer);
    EXPECT_EQ(state.silent, GetParam().silent);
    EXPECT_EQ(state.fixedProductPath, GetParam().fixedProductPath);
    EXPECT_EQ(state.fixedProgramGroup, GetParam().fixedProgramGroup);
    EXPECT_TRUE(state.noUninstaller);
}

// From the table: bit 0 makes the run silent, a clear bit 1 fixes the product path, and a clear
// bit 2 fixes the program group. 0x100 has neither bit 1 nor bit 2 set, so both are fixed.
INSTANTIATE_TEST_SUITE_P(Table, ProductFlags,
                         ::testing::Values(FlagsCase{1, true, true, true},
                                           FlagsCase{6, false, false, false},
                                           FlagsCase{7, true, false, false},
                                           FlagsCase{2, false, false, true},
                                           FlagsCase{0x100, false, true, true}));

// Components are read by index from 0 for as long as "<n>\flags" exists. With no 2\flags,
// component 3 is never read. Flags 3 make a component visible and selected and flags 2 selected
// only, so bit 0 is visibility and bit 1 selection.
TEST_F(Settings, ComponentsStopAtTheFirstMissingFlagsEntry) {
    PayloadWriter writer;
    writer.addBytes("0\\flags", word(3));
    writer.addBytes("0\\name", "Core");
    writer.addBytes("0\\descr", "The core");
    writer.addBytes("1\\flags", word(2));
    writer.addBytes("3\\flags", word(1));
    writer.addBytes("3\\name", "Never read");
    InstallState state = read(writer);
    ASSERT_EQ(state.components.size(), 2u);
    EXPECT_EQ(state.components[0].name, "Core");
    EXPECT_EQ(state.components[0].description, "The core");
    EXPECT_TRUE(state.components[0].visible && state.components[0].selected);
    EXPECT_EQ(state.components[1].name, "") << "a component needs only its flags";
    EXPECT_TRUE(state.components[1].selected);
    EXPECT_FALSE(state.components[1].visible) << "installed but not listed";
}

// An empty flags entry still counts as present and yields a component with neither bit.
TEST_F(Settings, EmptyComponentFlagsGiveBothFalse) {
    PayloadWriter writer;
    writer.addBytes("0\\flags", "");
    InstallState state = read(writer);
    ASSERT_EQ(state.components.size(), 1u);
    EXPECT_FALSE(state.components[0].visible);
    EXPECT_FALSE(state.components[0].selected);
}

}  // namespace
}  // namespace saddlebag
