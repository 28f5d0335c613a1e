// Sizes, the disk-space line, path abbreviation, free-space roots, placement,
// page groups, licence streaming and the settings decision.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/license_stream.h"
#include "ui/path_text.h"
#include "ui/placement.h"
#include "ui/settings_check.h"
#include "ui/size_text.h"

namespace saddlebag {
namespace {

struct SizeCase {
    uint32_t kb;
    const char* text;
};

// Below 101376 Kb (99 × 1024) the count is shown in Kb; from there on it is divided by 1024 and
// truncated, so 102399 Kb is 99.99 Mb, shown as "99 Mb", and 0xFFFFFFFF becomes 4194303.
TEST(FormatSize, KbBelow99MbThenTruncatedMb) {
    const SizeCase cases[] = {
        {0, "0 Kb"},
        {1, "1 Kb"},
        {101375, "101375 Kb"},
        {101376, "99 Mb"},
        {102399, "99 Mb"},
        {102400, "100 Mb"},
        {0x7FFFFFFF, "2097151 Mb"},
        {0xFFFFFFFF, "4194303 Mb"},  // a negative count, taken as unsigned
    };
    for (const SizeCase& c : cases) EXPECT_EQ(formatSize(c.kb), c.text) << c.kb;
}

struct LineCase {
    std::string format;
    std::string line;
};

// The first plain "%s" gets the required size and the second gets the available one. "%%" becomes
// "%", so "%%s" becomes a literal "%s". Every other sequence, a third "%s", and a lone "%" at the
// end are all copied unchanged.
TEST(FillSpaceLine, OnlyTwoStringPlacesAreFilled) {
    const LineCase cases[] = {
        {"Space required: %s    Available: %s", "Space required: R    Available: A"},
        {"%s%s%s", "RA%s"},  // a third place has no argument
        {"%d of %s, %x%n", "%d of R, %x%n"},
        {"100%% sure: %s", "100% sure: R"},
        {"%%s then %s", "%s then R"},
        {"ends in %", "ends in %"},
        {"%", "%"},
        {"%S %5s %-s %s", "%S %5s %-s R"},
        {"", ""},
        {"no places", "no places"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(fillSpaceLine(c.format, "R", "A"), c.line) << c.format;
}

// The filled line here is 2802 characters and must come back whole.
TEST(FillSpaceLine, LongLinesAreNotCut) {
    std::string format = std::string(1500, 'x') + "%s|%s" + std::string(600, 'y');
    std::string required(700, 'r');
    std::string line = fillSpaceLine(format, required, "A");
    EXPECT_EQ(line, std::string(1500, 'x') + required + "|A" + std::string(600, 'y'));
}

struct AbbreviationCase {
    std::string path;
    std::string shown;
};

// From 35 characters up, the path keeps everything up to its first backslash, then "...", then
// everything from its last backslash on. "C:\dir\" plus 27 characters is 34 and stays whole. When
// the two backslashes are adjacent there is nothing to drop, and a path with no backslash is never
// shortened.
TEST(AbbreviatePath, HeadDotsAndTailFrom35Characters) {
    const std::string name40(40, 'n');
    const AbbreviationCase cases[] = {
        {"C:\\Program Files\\Common Files\\Component\\library.dll", "C:\\...\\library.dll"},
        // 34 characters stay whole, 35 do not.
        {"C:\\dir\\" + std::string(27, 'f'), "C:\\dir\\" + std::string(27, 'f')},
        {"C:\\dir\\" + std::string(28, 'f'), "C:\\...\\" + std::string(28, 'f')},
        // A long file name is kept whole after the head.
        {"C:\\a\\b\\" + name40, "C:\\...\\" + name40},
        // Adjacent first and last backslashes.
        {"\\\\" + std::string(40, 's'), "\\\\" + std::string(40, 's')},
        {"C:\\\\" + std::string(40, 's'), "C:\\\\" + std::string(40, 's')},
        // One character between them is enough.
        {"C:\\x\\" + std::string(40, 's'), "C:\\...\\" + std::string(40, 's')},
        // A long UNC path keeps its first backslash as head.
        {"\\\\server\\share\\some folder\\deeper\\file.txt", "\\...\\file.txt"},
        {std::string(50, 'z'), std::string(50, 'z')},
        {"", ""},
    };
    for (const AbbreviationCase& c : cases)
        EXPECT_EQ(abbreviatePath(c.path, kFileLabelLimit), c.shown) << c.path;
}

// Paths not starting with two backslashes are reduced to their first two characters, even when
// those are not a drive ("re"), and shorter ones are returned as they are. UNC paths are kept
// whole and get a trailing backslash when they lack one.
TEST(FreeSpaceRoot, DriveLetterOrWholeUncPath) {
    const std::pair<std::string, std::string> cases[] = {
        {"D:\\Program Files\\Deep\\Deeper", "D:"},
        {"D:", "D:"},
        {"C", "C"},
        {"", ""},
        {"relative\\folder", "re"},
        {"\\\\server\\share\\product", "\\\\server\\share\\product\\"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\", "\\\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(freeSpaceRoot(c.first), c.second) << c.first;
}

// Bytes are divided by 1024 and truncated, and anything above 0x7FFFFFFF Kb becomes 0x7FFFFFFF;
// simply keeping the low 32 bits would turn 4 TiB + 5 Kb into 5.
TEST(KbFromBytes, ClampsInsteadOfWrapping) {
    const uint64_t kTiB = uint64_t{1} << 40;
    const std::pair<uint64_t, int32_t> cases[] = {
        {0, 0},
        {1023, 0},
        {1024, 1},
        {(uint64_t{0x7FFFFFFF} << 10) + 1023, 0x7FFFFFFF},
        {2 * kTiB, 0x7FFFFFFF},  // 2^31 Kb
        // 4 TiB + 5 Kb: the low 32 bits of its Kb count would be 5.
        {4 * kTiB + 5 * 1024, 0x7FFFFFFF},
        {~uint64_t{0}, 0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(kbFromBytes(c.first), c.second) << c.first;
}

struct PlacementCase {
    ScreenRect reference;
    ScreenRect area;
    int32_t width, height;
    int32_t x, y;
};

// Each coordinate is the reference centre minus half the size, both halves truncated toward zero;
// a window past the right or bottom edge is moved back inside, and the left and top edges win when
// it is too large. Worked: (900 + 1100) / 2 − 150 = 850, and 850 + 300 > 1024 gives 1024 − 300 =
// 724.
TEST(CenteredPosition, CentresThenKeepsInsideTheWorkArea) {
    const ScreenRect screen{0, 0, 1024, 768};
    const PlacementCase cases[] = {
        {screen, screen, 500, 300, 262, 234},
        // Halves truncate: 1023 / 2 = 511, 501 / 2 = 250.
        {{0, 0, 1023, 767}, screen, 501, 301, 261, 233},
        // Towards zero on a monitor left of the primary one: -1201 / 2 = -600.
        {{-1001, 0, -200, 600}, {-1280, 0, 0, 1024}, 301, 200, -750, 200},
        // Larger than the area: its left and top edges.
        {{0, 0, 800, 600}, {0, 0, 800, 600}, 1000, 700, 0, 0},
        {{700, 500, 900, 700}, {0, 0, 800, 600}, 1000, 700, 0, 0},
        // An owner near an edge: pulled inside.
        {{0, 0, 100, 100}, {60, 30, 1024, 768}, 300, 200, 60, 30},
        {{900, 600, 1100, 800}, screen, 300, 200, 724, 568},
    };
    for (const PlacementCase& c : cases) {
        ScreenPoint at = centeredPosition(c.reference, c.area, c.width, c.height);
        EXPECT_EQ(at.x, c.x) << c.reference.left << "," << c.reference.top;
        EXPECT_EQ(at.y, c.y) << c.reference.left << "," << c.reference.top;
    }
}

// The dialog's pages are the template's visible controls changed by the
// groups, in the order the handlers apply them.
class Pages : public ::testing::Test {
protected:
    // Adds or removes every control id the group lists, as showing or hiding it would.
    void apply(const int* group, bool show) {
        forEachControl(group, [&](int id) {
            if (show) {
                visible.insert(id);
            } else {
                visible.erase(id);
            }
        });
    }
    // Resets `visible` to the template's starting controls, so each call starts clean whatever
    // page came before.
    void opened(bool withLicense) {
        visible = {236, 207, 208, 235, 1, 5, 2, 222, 226, 223, 231, 224, 238};
        visible.insert(control::kComponentList);  // setupComponentList
        if (withLicense) {
            apply(kSettingsGroup, false);
            apply(kLicenseGroup, true);
        } else {
            settingsPage();
        }
    }
    void settingsPage() {
        apply(kLicenseGroup, false);
        apply(kSettingsGroup, true);
    }
    // Mirrors the handlers: browse and the program-group combo go away, the fixed program-group
    // control appears, and then the two install groups are applied in that order.
    void installationPage() {
        visible.erase(control::kBrowse);             // fixDestination
        visible.erase(control::kProgramGroupCombo);  // fixProgramGroup
        visible.insert(control::kProgramGroupFixed);
        apply(kInstallHideGroup, false);
        apply(kInstallShowGroup, true);
    }
    std::set<int> visible;
};

// The pages are checked in sequence, each building on the state the previous page left.
TEST_F(Pages, LicenceSettingsAndInstallationShowTheirControls) {
    const std::set<int> licencePage{236, 238, 5, 2, 230, 239};
    const std::set<int> settingsPage_{236, 238, 1, 2, 222, 207, 208, 223, 224, 235, 226, 225, 231};
    const std::set<int> installationPage_{236, 238, 222, 207, 224, 234, 226, 228, 203, 204, 205};

    opened(true);
    EXPECT_EQ(visible, licencePage);
    settingsPage();
    EXPECT_EQ(visible, settingsPage_);
    installationPage();
    EXPECT_EQ(visible, installationPage_);

    opened(false);
    EXPECT_EQ(visible, settingsPage_) << "without a licence the settings come first";
}

TEST(LicenseChunks, ArriveInOrderWithNothingLostOrRepeated) {
    std::string text;
    // The text is 11390 characters, which comes back as pieces of 4096, 4096 and 3198 followed by
    // a final 0.
    for (int i = 0; i < 2500; ++i) text += static_cast<char>('a' + i % 26) + std::to_string(i);
    LicenseCursor cursor{text.data(), text.size()};
    std::string received;
    std::vector<int32_t> pieces;
    uint8_t buffer[4096];
    for (;;) {
        int32_t n = takeLicenseChunk(cursor, buffer, sizeof buffer);
        pieces.push_back(n);
        if (n == 0) break;
        received.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    EXPECT_EQ(received, text);
    // Full chunks, one partial chunk and the final 0 make size / 4096 + 2 calls, which holds
    // because 11390 is not a multiple of 4096.
    ASSERT_EQ(pieces.size(), text.size() / 4096 + 2);
    EXPECT_EQ(pieces[0], 4096);
    EXPECT_EQ(pieces[pieces.size() - 2], static_cast<int32_t>(text.size() % 4096));

    LicenseCursor small{"abc", 3};
    // A capacity of zero or less returns 0 and consumes nothing, since the next call still gets
    // "ab".
    EXPECT_EQ(takeLicenseChunk(small, buffer, 0), 0);
    EXPECT_EQ(takeLicenseChunk(small, buffer, -5), 0);
    EXPECT_EQ(takeLicenseChunk(small, buffer, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 2), "ab");
    EXPECT_EQ(takeLicenseChunk(small, buffer, 10), 1);
    EXPECT_EQ(buffer[0], 'c');
    EXPECT_EQ(takeLicenseChunk(small, buffer, 10), 0);
}

struct DecisionCase {
    const char* what;
    std::vector<Component> components;
    bool noUninstaller;
    std::string destination;
    int32_t freeKb;
    bool passes;
    int32_t requiredKb, availableKb;
};

// Components default to visible; only the selected flag differs between most cases.
Component component(bool selected, bool visible = true) {
    Component c;
    c.selected = selected;
    c.visible = visible;
    return c;
}

// Required space is the sum of the selected components' sizes, listed or not, plus 11 Kb unless
// noUninstaller is set. The settings pass only if something is required, the destination is set,
// and required ≤ available. "Selected, not listed" counts component 1's 200 Kb; "nothing selected"
// still needs 11 Kb and fails.
TEST(DecideSettings, DestinationSpaceAndSelection) {
    // Component n takes 100 × (n + 1) Kb.
    const DecisionCase cases[] = {
        {"enough space", {component(true), component(false)}, true, "C:\\P", 5000, true, 100, 5000},
        {"uninstaller adds 11 Kb", {component(true)}, false, "C:\\P", 5000, true, 111, 5000},
        {"exactly enough", {component(true)}, false, "C:\\P", 111, true, 111, 111},
        {"1 Kb short", {component(true)}, false, "C:\\P", 110, false, 111, 110},
        {"empty destination", {component(true)}, false, "", 5000, false, 111, 0},
        {"nothing selected", {component(false)}, false, "C:\\P", 5000, false, 11, 5000},
        {"selected, not listed",
         {component(false), component(true, false)},
         true,
         "C:\\P",
         5000,
         true,
         200,
         5000},
        {"failed query", {component(true)}, false, "Q:\\P", 0, false, 111, 0},
    };
    for (const DecisionCase& c : cases) {
        // Records whether the free-space query ran; it must run, with the destination itself, only
        // when the destination is non-empty, and otherwise available stays 0.
        bool asked = false;
        SpaceFigures figures;
        bool passes = decideSettings(
            c.components, c.noUninstaller, c.destination, [](int n) { return 100u * (n + 1); },
            [&](const std::string& path) {
                asked = true;
                EXPECT_EQ(path, c.destination);
                return c.freeKb;
            },
            &figures);
        EXPECT_EQ(passes, c.passes) << c.what;
        EXPECT_EQ(figures.requiredKb, c.requiredKb) << c.what;
        EXPECT_EQ(figures.availableKb, c.availableKb) << c.what;
        EXPECT_EQ(asked, !c.destination.empty()) << c.what;
    }
}

// With 0 Kb required and no uninstaller, a query that reports 0 Kb free still passes.
TEST(DecideSettings, NothingRequiredPassesWithoutFreeSpace) {
    SpaceFigures figures;
    std::vector<Component> components{component(true)};
    EXPECT_TRUE(decideSettings(
        components, true, "Q:\\P", [](int) { return 0u; }, [](const std::string&) { return 0; },
        &figures));
    EXPECT_EQ(figures.requiredKb, 0);
}

}  // namespace
}  // namespace saddlebag
