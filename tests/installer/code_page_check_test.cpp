// The installer's refusal to run where its manifest asks for the UTF-8 code
// page and the code page in force is another. This test program runs in the
// system's code page (its manifest asks for none); a resource-only library
// carries a manifest marked for UTF-8.
#include "app/code_page_check.h"

#include <gtest/gtest.h>

namespace saddlebag {
namespace {

class CodePageCheck : public ::testing::Test {
protected:
    void SetUp() override {
        marked = LoadLibraryExA(SADDLEBAG_UTF8_MANIFEST_LIBRARY, nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(marked, nullptr);
        ASSERT_NE(GetACP(), 65001u) << "the test program itself runs in the system's code page";
    }
    void TearDown() override { FreeLibrary(marked); }
    HMODULE marked = nullptr;
};

TEST_F(CodePageCheck, ReadsTheMarkFromTheManifest) {
    EXPECT_TRUE(manifestAsksForUtf8(marked));
    EXPECT_FALSE(manifestAsksForUtf8(GetModuleHandleA(nullptr)));
}

TEST_F(CodePageCheck, RefusesWhereUtf8IsAskedForAndNotInForce) {
    // Silent: no message box to wait for.
    EXPECT_FALSE(codePageHonoured(marked, true));
    EXPECT_TRUE(codePageHonoured(GetModuleHandleA(nullptr), true));
}

}  // namespace
}  // namespace saddlebag
