// setup.exe's resources as the program carries them: dialog template 201
// control by control, icon 212 with its two images, and the manifest.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One entry the template must match. The style is compared as the whole stored dword, so it
// carries WS_CHILD too, and the class is compared case-insensitively after className has turned an
// ordinal into its name.
struct Control {
    int id;
    const char* windowClass;
    short x, y, cx, cy;
    DWORD style;  // WS_CHILD included
};

// Controls that start hidden have no WS_VISIBLE bit. The list view 225 and the progress bars 204
// and 205 are examples.
constexpr DWORD kChild = WS_CHILD;
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

// The dialog's controls in tab and z-order.
const Control kControls[] = {
    {236, "COMBOBOX", 165, 7, 164, 114,
     kShown | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {207, "EDIT", 117, 42, 200, 12, kShown | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {208, "BUTTON", 317, 42, 12, 12, kShown | BS_PUSHBUTTON | WS_TABSTOP},
    {235, "COMBOBOX", 117, 84, 212, 79,
     kShown | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
    {225, "SysListView32", 117, 115, 212, 45,
     kChild | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP},
    {1, "BUTTON", 206, 177, 60, 15, kShown | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {5, "BUTTON", 206, 177, 60, 15, kShown | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {2, "BUTTON", 269, 177, 60, 15, kShown | BS_PUSHBUTTON | WS_TABSTOP},
    {205, "msctls_progress32", 117, 155, 212, 12, kChild | PBS_SMOOTH},
    {203, "STATIC", 117, 116, 212, 8, kChild | SS_LEFT | WS_GROUP},
    {204, "msctls_progress32", 117, 127, 212, 12, kChild | PBS_SMOOTH},
    {222, "STATIC", 117, 31, 212, 10, kShown | SS_LEFTNOWORDWRAP | WS_GROUP},
    {226, "STATIC", 117, 105, 212, 10, kShown | SS_LEFTNOWORDWRAP | WS_GROUP},
    {206, "STATIC", 6, 6, 16, 14, kChild | SS_BITMAP | SS_SUNKEN},
    {223, "STATIC", 117, 56, 212, 10, kShown | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | WS_GROUP},
    {228, "STATIC", 117, 144, 212, 8, kChild | SS_LEFT | WS_GROUP},
    {231, "STATIC", 117, 161, 212, 10, kShown | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | WS_GROUP},
    {224, "STATIC", 117, 74, 212, 10, kShown | SS_LEFTNOWORDWRAP | WS_GROUP},
    {238, "STATIC", 117, 9, 46, 10, kShown | SS_LEFTNOWORDWRAP | WS_GROUP},
    {234, "EDIT", 117, 84, 212, 12, kChild | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {230, "RICHEDIT", 117, 53, 212, 120,
     kChild | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER},
    {239, "STATIC", 117, 28, 212, 18, kChild | SS_LEFT | WS_GROUP},
};

// Reads a dialog template from its resource bytes.
class TemplateReader {
public:
    // start_ stays fixed so that alignToDword can measure its padding from the first byte of the
    // template.
    explicit TemplateReader(const uint8_t* bytes) : at_(bytes), start_(bytes) {}
    // Each field is copied with memcpy, so a field that is not aligned can still be read. The
    // cursor then moves past the two bytes.
    uint16_t word() {
        uint16_t v;
        memcpy(&v, at_, 2);
        at_ += 2;
        return v;
    }
    uint32_t dword() {
        uint32_t v;
        memcpy(&v, at_, 4);
        at_ += 4;
        return v;
    }
    // A name or an ordinal: a wide string, or 0xFFFF and a number.
    std::string nameOrOrdinal() {
        // The two forms look like this: the words 0xFFFF then 0x0080 give "#128", and a single
        // zero word gives "". Each wide character is cut down to one char, which holds for the
        // ASCII names this test expects.
        uint16_t first = word();
        if (first == 0xFFFF) return "#" + std::to_string(word());
        std::string text;
        for (uint16_t c = first; c != 0; c = word()) text += static_cast<char>(c);
        return text;
    }
    // Every control entry of a template starts on a four-byte boundary, so the padding left after
    // the previous entry's data is stepped over here.
    void alignToDword() {
        while ((at_ - start_) % 4 != 0) ++at_;
    }
    // Steps over a control's creation data, whose byte count is the word read just before.
    void skip(size_t bytes) { at_ += bytes; }

private:
    const uint8_t* at_;
    const uint8_t* start_;
};

// The predefined classes a template names by number.
std::string className(const std::string& stored) {
    // Maps the standard predefined-class ordinals 0x80, 0x81, 0x82 and 0x85. Any other class, such
    // as "SysListView32", is returned as it is stored.
    if (stored == "#128") return "BUTTON";
    if (stored == "#129") return "EDIT";
    if (stored == "#130") return "STATIC";
    if (stored == "#133") return "COMBOBOX";
    return stored;
}

class SetupResources : public ::testing::Test {
protected:
    // The program is loaded as a data file and image resource, so its resources can be read
    // without running any of its code. If SetUp fails its ASSERT, the test body does not run.
    void SetUp() override {
        module = LoadLibraryExA(SADDLEBAG_SETUP_EXE, nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << SADDLEBAG_SETUP_EXE;
    }
    void TearDown() override {
        if (module != nullptr) FreeLibrary(module);
    }
    // Returns a pointer into the loaded image, or null when the resource is absent. On null, *size
    // is left untouched.
    const uint8_t* resource(LPCSTR name, LPCSTR type, DWORD* size) {
        HRSRC found = FindResourceA(module, name, type);
        if (found == nullptr) return nullptr;
        *size = SizeofResource(module, found);
        return static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    }
    HMODULE module = nullptr;
};

TEST_F(SetupResources, DialogTemplateHoldsTheControlsInOrder) {
    DWORD size = 0;
    const uint8_t* bytes =
        resource(MAKEINTRESOURCEA(201), MAKEINTRESOURCEA(5), &size);  // RT_DIALOG
    ASSERT_NE(bytes, nullptr);
    TemplateReader reader(bytes);
    // The template header is read in order: style, extended style, control count, position, size,
    // menu, class, caption, then point size and typeface.
    EXPECT_EQ(reader.dword(), 0x80C800D8u) << "style";
    EXPECT_EQ(reader.dword(), 0u) << "extended style";
    uint16_t count = reader.word();
    // The count must match the 22 entries of kControls, or the loop below would read past the
    // template or leave controls unchecked.
    ASSERT_EQ(count, sizeof kControls / sizeof kControls[0]);
    EXPECT_EQ(reader.word(), 0) << "x";
    EXPECT_EQ(reader.word(), 0) << "y";
    EXPECT_EQ(reader.word(), 336) << "width";
    EXPECT_EQ(reader.word(), 196) << "height";
    // Each empty result here is a single zero word, meaning no menu, the default class and no
    // caption.
    EXPECT_EQ(reader.nameOrOrdinal(), "") << "menu";
    EXPECT_EQ(reader.nameOrOrdinal(), "") << "class";
    EXPECT_EQ(reader.nameOrOrdinal(), "") << "caption";
    EXPECT_EQ(reader.word(), 8) << "points";
    EXPECT_EQ(reader.nameOrOrdinal(), "MS Shell Dlg");

    for (const Control& expected : kControls) {
        // Each control is laid out as style, extended style, x, y, cx, cy, an id word, the class,
        // the title and then a creation-data size.
        reader.alignToDword();
        DWORD style = reader.dword();
        DWORD extended = reader.dword();
        short x = static_cast<short>(reader.word()), y = static_cast<short>(reader.word());
        short cx = static_cast<short>(reader.word()), cy = static_cast<short>(reader.word());
        int id = reader.word();
        std::string windowClass = className(reader.nameOrOrdinal());
        std::string text = reader.nameOrOrdinal();
        // The size word comes first, and the skip consumes that many bytes of creation data.
        reader.skip(reader.word());
        EXPECT_EQ(id, expected.id);
        EXPECT_EQ(lstrcmpiA(windowClass.c_str(), expected.windowClass), 0)
            << expected.id << ": " << windowClass;
        EXPECT_EQ(style, expected.style) << expected.id;
        EXPECT_EQ(extended, 0u) << expected.id;
        EXPECT_EQ(x, expected.x) << expected.id;
        EXPECT_EQ(y, expected.y) << expected.id;
        EXPECT_EQ(cx, expected.cx) << expected.id;
        EXPECT_EQ(cy, expected.cy) << expected.id;
        // Of all the controls, only the small button 208 carries a title, "...".
        EXPECT_EQ(text, expected.id == 208 ? "..." : "") << expected.id;
    }
}

TEST_F(SetupResources, IconHasA32And16PixelImageOf16Colours) {
    DWORD size = 0;
    const uint8_t* group =
        resource(MAKEINTRESOURCEA(212), MAKEINTRESOURCEA(14), &size);  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    // A group icon has a six-byte header, with its count at offset 4, followed by 14-byte entries.
    // Two entries therefore need at least 34 bytes.
    ASSERT_GE(size, 6u + 2 * 14u);
    uint16_t count;
    memcpy(&count, group + 4, 2);
    ASSERT_EQ(count, 2);
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        // Within an entry, bytes 0 and 1 are width and height, byte 2 is the colour count, and the
        // bit count is the word at offset 6.
        const uint8_t* entry = group + 6 + 14 * i;
        uint16_t bits;
        memcpy(&bits, entry + 6, 2);
        sizes.push_back(entry[0]);
        EXPECT_EQ(entry[0], entry[1]) << "square";
        EXPECT_EQ(entry[2], 16) << "16 colours";
        EXPECT_EQ(bits, 4);
    }
    // The order is checked too: the 32-pixel image must come before the 16-pixel one.
    EXPECT_EQ(sizes, std::vector<int>({32, 16}));
    // Asking for each size in turn shows that both entries resolve to an icon that can be loaded.
    EXPECT_NE(LoadImageA(module, MAKEINTRESOURCEA(212), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR),
              nullptr);
    EXPECT_NE(LoadImageA(module, MAKEINTRESOURCEA(212), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR),
              nullptr);
}

TEST_F(SetupResources, ManifestAsksForCommonControls6) {
    DWORD size = 0;
    const uint8_t* bytes =
        resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24), &size);  // RT_MANIFEST
    ASSERT_NE(bytes, nullptr);
    std::string manifest(reinterpret_cast<const char*>(bytes), size);
    // The version must lie inside the same assemblyIdentity element as the common-controls name.
    // The search starts at that element's opening tag and the result must fall before its "/>". A
    // version that is not found is npos, which is never less than identityEnd, so the test fails.
    size_t controls = manifest.find("name=\"Microsoft.Windows.Common-Controls\"");
    ASSERT_NE(controls, std::string::npos) << manifest;
    size_t identityEnd = manifest.find("/>", controls);
    size_t version =
        manifest.find("version=\"6.0.0.0\"", manifest.rfind("<assemblyIdentity", controls));
    EXPECT_LT(version, identityEnd) << manifest;
}

// What Windows reads from the manifest besides the common controls: the
// installer asks to run elevated, names Windows 7 to 11, and draws itself at
// the screen's DPI.
TEST_F(SetupResources, ManifestAsksForElevationOsAndDpi) {
    DWORD size = 0;
    const uint8_t* bytes =
        resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24), &size);  // RT_MANIFEST
    ASSERT_NE(bytes, nullptr);
    std::string manifest(reinterpret_cast<const char*>(bytes), size);
    // Returns the start tag from its opening text up to the first '>'. When the tag is absent it
    // returns an empty string, so the find that follows yields npos.
    auto element = [&](const std::string& start) {
        size_t at = manifest.find(start);
        return at == std::string::npos ? std::string()
                                       : manifest.substr(at, manifest.find('>', at) - at + 1);
    };
    EXPECT_NE(element("<requestedExecutionLevel").find(" level=\"requireAdministrator\""),
              std::string::npos)
        << manifest;
    EXPECT_NE(element("<trustInfo").find("urn:schemas-microsoft-com:asm.v3"), std::string::npos);
    const char* systems[] = {"35138b9a-5d96-4fbd-8e2d-a2440225f93a",   // 7
                             "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",   // 8
                             "1f676c76-80e1-4239-95bb-83d0f6d0da78",   // 8.1
                             "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"};  // 10 and 11
    for (const char* id : systems) {
        // Each id must appear in exactly this form, braced and inside a self-closing supportedOS
        // element.
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"),
                  std::string::npos)
            << id;
    }
    // The newer dpiAwareness setting and the older dpiAware one are both required.
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">PerMonitorV2, System</dpiAwareness>"),
              std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                            "WindowsSettings\">true</dpiAware>"),
              std::string::npos);
    // These two settings must be absent from the manifest altogether.
    EXPECT_EQ(manifest.find("<longPathAware"), std::string::npos);
    EXPECT_EQ(manifest.find("<activeCodePage"), std::string::npos) << "set by the builder only";
}

}  // namespace
