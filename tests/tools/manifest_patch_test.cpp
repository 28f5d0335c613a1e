// The manifest of both setup.exe builds as the builder finds it, and the
// project-dependent values it writes into it: the level and the code page
// change, the image keeps its size and layout, and its checksum stays right.
#include "tools/builder/manifest_patch.h"

#include <gtest/gtest.h>

#include <string>

#include "io/byte_order.h"
#include "payload/pe_image.h"
#include "tests/support/temp_dir.h"

namespace saddlebag::builder {
namespace {

// Parses the PE headers of the image, reports through offset where the checksum field sits, and
// returns the 32-bit little-endian value stored there.
uint32_t storedChecksum(const std::string& image, uint32_t* offset) {
    PeHeaders headers;
    EXPECT_TRUE(readPeHeaders(reinterpret_cast<const uint8_t*>(image.data()),
                              static_cast<uint32_t>(image.size()), &headers));
    *offset = headers.checksumOffset;
    return loadLe32(reinterpret_cast<const uint8_t*>(image.data()) + headers.checksumOffset);
}

// Counts overlapping occurrences too, since each search resumes one byte after the last hit: "aa"
// occurs twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// This is the exact element a UTF-8 patch must add to the manifest.
const char kUtf8Element[] =
    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
    "</activeCodePage>";

// Each instance loads one stub image from the path given as its parameter. A result of "<missing>"
// from readWholeFile fails the setup.
class SetupManifest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        image = testing::readWholeFile(GetParam());
        ASSERT_NE(image, "<missing>");
    }
    std::string image;
};

// As built, the stub asks for administrator rights, lists four supportedOS ids and declares DPI
// awareness. It has no long-path setting and no active code page element; the code page exists
// only as a commented-out slot, which "<activeCodePage" does not match.
TEST_P(SetupManifest, AsBuilt) {
    std::string manifest = imageManifest(image);
    EXPECT_EQ(count(manifest, "level=\"requireAdministrator\""), 1u) << manifest;
    EXPECT_EQ(count(manifest, "uiAccess=\"false\""), 1u);
    for (const char* os :
         {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_EQ(count(manifest, std::string("<supportedOS Id=\"") + os + "\"/>"), 1u) << os;
    }
    EXPECT_EQ(count(manifest, ">PerMonitorV2, System</dpiAwareness>"), 1u);
    EXPECT_EQ(count(manifest, ">true</dpiAware>"), 1u);
    EXPECT_EQ(count(manifest, "<activeCodePage"), 0u);
    EXPECT_EQ(count(manifest, "longPathAware"), 0u);
}

// The stored checksum must be non-zero and must equal the value peChecksum computes over the
// image, given the field's own offset.
TEST_P(SetupManifest, ChecksumIsTheOneTheLinkerWrote) {
    uint32_t offset = 0;
    uint32_t stored = storedChecksum(image, &offset);
    EXPECT_NE(stored, 0u);
    EXPECT_EQ(peChecksum(image, offset), stored);
}

struct PatchCase {
    ExecutionLevel level;
    bool utf8;
    const char* levelText;
};

// Each level and code page choice is written into the existing manifest bytes. The image and the
// manifest both keep their sizes, so every choice must fit the room already there.
TEST_P(SetupManifest, PatchWritesLevelAndCodePageInPlace) {
    const PatchCase cases[] = {
        {ExecutionLevel::AsInvoker, true, "level=\"asInvoker\""},
        {ExecutionLevel::AsInvoker, false, "level=\"asInvoker\""},
        {ExecutionLevel::HighestAvailable, true, "level=\"highestAvailable\""},
        {ExecutionLevel::RequireAdministrator, true, "level=\"requireAdministrator\""},
        {ExecutionLevel::RequireAdministrator, false, "level=\"requireAdministrator\""},
    };
    const std::string original = imageManifest(image);
    // The manifest's position in the unpatched image marks the one byte range, besides the
    // checksum, that patching may change.
    const size_t manifestAt = image.find(original);
    ASSERT_NE(manifestAt, std::string::npos);
    for (const PatchCase& c : cases) {
        std::string patched = patchManifest(image, ManifestSettings{c.level, c.utf8});
        ASSERT_EQ(patched.size(), image.size());
        std::string manifest = imageManifest(patched);
        ASSERT_EQ(manifest.size(), original.size());
        EXPECT_EQ(count(manifest, c.levelText), 1u) << manifest;
        EXPECT_EQ(count(manifest, kUtf8Element), c.utf8 ? 1u : 0u) << manifest;
        EXPECT_EQ(count(manifest, "<activeCodePage"), c.utf8 ? 1u : 0u) << manifest;
        EXPECT_EQ(count(manifest, "<requestedExecutionLevel"), 1u);
        EXPECT_EQ(count(manifest, "uiAccess=\"false\""), 1u);

        // Outside the manifest only the checksum changed, and it is right.
        uint32_t checksumAt = 0;
        uint32_t checksum = storedChecksum(patched, &checksumAt);
        EXPECT_EQ(checksum, peChecksum(patched, checksumAt));
        // A changed byte anywhere else fails the case once. The loop stops at the first such byte,
        // so a bad patch gives one message instead of thousands.
        for (size_t i = 0; i < image.size(); ++i) {
            bool inManifest = i >= manifestAt && i < manifestAt + original.size();
            bool inChecksum = i >= checksumAt && i < checksumAt + 4;
            if (!inManifest && !inChecksum && patched[i] != image[i]) {
                ADD_FAILURE() << "byte " << i << " changed";
                break;
            }
        }

        // Patching a patched image again gives what patching the original does.
        std::string again = patchManifest(patchManifest(patched, ManifestSettings{}),
                                          ManifestSettings{c.level, c.utf8});
        EXPECT_EQ(again, patched);
    }
    // Default settings keep requireAdministrator at the same place in the manifest as the stub has
    // it.
    EXPECT_EQ(imageManifest(patchManifest(image, ManifestSettings{})).find("requireAdministrator"),
              original.find("requireAdministrator"));
}

// Both stub builds run every test, and the name generator labels them i686 and x86_64 by index.
INSTANTIATE_TEST_SUITE_P(Builds, SetupManifest,
                         ::testing::Values(SADDLEBAG_STUB_X86, SADDLEBAG_STUB_X64),
                         [](const auto& test) { return test.index == 0 ? "i686" : "x86_64"; });

TEST(ManifestPatch, RefusesImagesWithoutSlotsOrManifest) {
    std::string image = testing::readWholeFile(SADDLEBAG_STUB_X64);
    // Text that is not a PE image and a block of zero bytes are both refused with
    // ManifestPatchError.
    EXPECT_THROW(patchManifest("MZ not an image", ManifestSettings{}), ManifestPatchError);
    EXPECT_THROW(patchManifest(std::string(4096, '\0'), ManifestSettings{}), ManifestPatchError);

    std::string manifest = imageManifest(image);
    std::string withoutSlot = image;
    size_t comment = withoutSlot.find("<!--activeCodePage");
    ASSERT_NE(comment, std::string::npos);
    // Overwriting the "<!--" that opens the code page slot leaves no slot to find, so patching
    // fails.
    withoutSlot.replace(comment, 4, "<!- ");
    EXPECT_THROW(patchManifest(withoutSlot, ManifestSettings{}), ManifestPatchError);

    // A level slot cut short after "asInvoker" has no room for a longer level.
    std::string tightLevel = patchManifest(image, ManifestSettings{ExecutionLevel::AsInvoker});
    size_t level = tightLevel.find("level=\"asInvoker\"");
    ASSERT_NE(level, std::string::npos);
    tightLevel.replace(level + 17, 1, "x");
    EXPECT_THROW(patchManifest(tightLevel, ManifestSettings{}), ManifestPatchError);
    EXPECT_NO_THROW(patchManifest(tightLevel, ManifestSettings{ExecutionLevel::AsInvoker}));
    EXPECT_NO_THROW(patchManifest(image, ManifestSettings{}));
}

}  // namespace
}  // namespace saddlebag::builder
