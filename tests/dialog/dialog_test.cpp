// setup.exe's dialog end to end: payloads written here, setup.exe started
// under wine on an X server of the test's own, and the dialog read and
// worked by dialog_driver.exe from another process. Built twice: for the
// x86_64 setup.exe under wine64 (every test), and as
// installer_dialog_i686_test for the shipped i686 one under 32-bit wine
// emulated by qemu-i386 (the tests its CMake entry selects).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/failure_texts.h"
#include "engine/install_failure.h"
#include "payload/entry_keys.h"
#include "tests/dialog/dialog_payload.h"
#include "tests/dialog/dialog_session.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::fileExists;
using testing::readWholeFile;
using Lines = std::vector<std::string>;

using testing::kBothChangeable;
using testing::kBothFixed;
using testing::Payload;
using testing::Product;

// The build whose dialog is worked.
testing::DialogBuild testedBuild() {
#ifdef SADDLEBAG_I686_SETUP
    // The i686 runner also needs the 32-bit wine directory in its environment.
    return testing::DialogBuild{SADDLEBAG_I686_SETUP,
                                SADDLEBAG_I686_DIALOG_DRIVER,
                                SADDLEBAG_I686_DIALOG_HOLD,
                                SADDLEBAG_WINE32_SCRIPT,
                                {"SADDLEBAG_WINE32_DIR=" SADDLEBAG_WINE32_DIR}};
#else
    return testing::x86_64Build();
#endif
}

// The process exit code as the shell sees it: its low eight bits.
int shellCode(int exitCode) {
    // Example: 1603 & 0xFF is 67, so a run ending with 1603 is seen by finish() as 67.
    return exitCode & 0xFF;
}

// One X server and one wine prefix for the whole program.
class DialogEnvironment : public ::testing::Environment {
public:
    // gtest calls SetUp before the first test and TearDown after the last, so all tests share one
    // X server and one prefix. The static member lets each fixture reach them.
    void SetUp() override { session = std::make_unique<testing::DialogSession>(testedBuild()); }
    void TearDown() override { session.reset(); }
    static std::unique_ptr<testing::DialogSession> session;
};
// Stays null until the environment's SetUp runs; the fixture's SetUp asserts on that.
std::unique_ptr<testing::DialogSession> DialogEnvironment::session;

class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        session = DialogEnvironment::session.get();
        // An assertion failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(session != nullptr && session->display().ready()) << "no X server";
        ASSERT_TRUE(session->ready()) << "no wine prefix";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        testName = info->name();
        // Each test installs into a folder named after it, such as
        // C:\Dialog\SilentRunShowsNoWindow, so the tests do not see each other's files.
        product.destination = "C:\\Dialog\\" + testName;
    }
    // Stops a run left behind by a failed assertion at once; otherwise the next start() would wait
    // up to two minutes in finish().
    void TearDown() override { session->abandon(); }

    // The payload behind the setup.exe under test.
    std::string write(const Payload& payload) {
        // The installer is written into the session folder under the test's name; the returned
        // path is what start() runs.
        return payload.write(session->build().setup, session->folder().file(testName + ".exe"));
    }
    // Writes the installer and starts it; true once its dialog is open.
    bool open(const Payload& payload, const std::vector<std::string>& arguments = {},
              const std::vector<std::string>& environment = {}) {
        session->start(write(payload), arguments, environment);
        // The driver's wait command answers "found" once it finds the dialog.
        return session->ask({"wait"}) == "found";
    }
    Lines drive(const Lines& commands) { return session->drive(commands); }
    std::string ask(const Lines& command) { return session->ask(command); }
    // Presses Cancel and waits for the run to end: its exit code.
    int cancel() {
        // Control 2 is Cancel; a cancelled run is expected to end with 0.
        EXPECT_EQ(ask({"click", "2"}), "clicked");
        return session->finish();
    }
    std::string host(const std::string& windowsPath) {
        return session->wine().hostPath(windowsPath);
    }
    // The destination folder's existence on the host counts as an installation.
    bool installedAnything() { return fileExists(host(product.destination)); }

    testing::DialogSession* session = nullptr;
    std::string testName;
    Product product;
};

// The English texts as the dialog shows them.
constexpr char kInstall[] = "Install";
// The product name appears here already filled in, as the dialog shows it.
constexpr char kDestinationLabel[] = "Destination folder of Saddle Dialog:";

// Rich text, so the tests can tell the licence was rendered and not shown as source.
const char kLicense[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs16 {\\b Licence terms}\\par "
    "You may use this product.\\par}";

TEST_F(Dialog, LicencePageFirstAndOkOnlyAfterAccepting) {
    product.license = kLicense;
    Payload payload(product);
    payload.component(0, "Core", "The program", 3);
    payload.file(0, 0, "${ProductPath}\\core.dat", "core");
    ASSERT_TRUE(open(payload));

    // Each query answers on its own line in order, so eleven queries give eleven answers.
    EXPECT_EQ(drive({"visible", "5",   "visible", "230", "visible", "239", "visible", "2",
                     "visible", "1",   "visible", "225", "visible", "207", "visible", "223",
                     "visible", "235", "visible", "236", "visible", "238"}),
              Lines({"1", "1", "1", "1", "0", "0", "0", "0", "0", "1", "1"}));
    std::string licence = ask({"text", "230"});
    EXPECT_NE(licence.find("Licence terms\\r"), std::string::npos) << licence;
    EXPECT_NE(licence.find("You may use this product."), std::string::npos) << licence;
    // A control word found in the text would mean the RTF source is being shown.
    EXPECT_EQ(licence.find("rtf1"), std::string::npos) << "shown as rich text: " << licence;
    EXPECT_EQ(ask({"text", "239"}), "Please read the licence agreement of Saddle Dialog.");
    EXPECT_EQ(ask({"text", "5"}), "I accept");
    // OK does nothing until the licence is accepted.
    EXPECT_EQ(ask({"click", "1"}), "refused");

    EXPECT_EQ(ask({"click", "5"}), "clicked");
    // waitvisible waits for the page switch before the other queries read the settings page.
    EXPECT_EQ(drive({"waitvisible", "1",   "visible", "5",   "visible", "230", "visible", "239",
                     "visible",     "225", "visible", "207", "visible", "208", "visible", "223",
                     "visible",     "235", "visible", "234", "enabled", "1",   "text",    "1"}),
              Lines({"1", "0", "0", "0", "1", "1", "1", "1", "1", "0", "1", kInstall}));
    EXPECT_EQ(cancel(), 0);
    // A cancel on the licence page leaves no destination folder.
    EXPECT_FALSE(installedAnything());
}

struct OpeningCase {
    const char* what;
    bool emptyLicenseEntry;
    std::string company;
    std::string caption;
};

// The product name alone is the caption without a company, and "name - company" with one. An empty
// licence entry behaves like no entry.
TEST_F(Dialog, SettingsPageAtOnceWithoutLicence) {
    const OpeningCase cases[] = {
        {"no licence entry", false, "Saddle Co", "Saddle Dialog - Saddle Co"},
        {"empty licence entry, no company", true, "", "Saddle Dialog"},
    };
    for (const OpeningCase& c : cases) {
        product.company = c.company;
        Payload payload(product);
        if (c.emptyLicenseEntry) payload.entry(keys::kLicense, "");
        payload.component(0, "Core", "The program", 3);
        payload.file(0, 0, "${ProductPath}\\core.dat", "core");
        ASSERT_TRUE(open(payload)) << c.what;
        EXPECT_EQ(drive({"visible", "1", "visible", "5", "visible", "230", "visible", "239",
                         "visible", "225", "visible", "208", "enabled", "1"}),
                  Lines({"1", "0", "0", "0", "1", "1", "1"}))
            << c.what;
        EXPECT_EQ(ask({"caption"}), c.caption) << c.what;
        EXPECT_EQ(ask({"text", "222"}), kDestinationLabel) << "placeholders in control texts";
        EXPECT_EQ(ask({"text", "207"}), product.destination) << c.what;
        EXPECT_EQ(cancel(), 0) << c.what;
        EXPECT_FALSE(installedAnything()) << c.what;
    }
}

TEST_F(Dialog, ControlTextsFollowTheLanguagePicked) {
    Payload payload(product);
    payload.component(0, "Core", "The program", 3);
    // A single 5000-byte file; the test checks only the beginning of the space line.
    payload.file(0, 0, "${ProductPath}\\core.dat", std::string(5000, 'c'));
    ASSERT_TRUE(open(payload));

    // Sorted by name; each entry's data is its language number.
    EXPECT_EQ(drive({"combocount", "236", "comboitem", "236", "0", "combodata", "236", "0",
                     "comboitem", "236", "1", "combodata", "236", "1", "combosel", "236"}),
              Lines({"2", "Deutsch", "1", "English", "0", "1"}))
        << "wine's default language is 1033";
    EXPECT_EQ(drive({"text", "1", "text", "238", "text", "222", "text", "226"}),
              Lines({kInstall, "Language:", kDestinationLabel, "Components to install:"}));
    // rfind(text, 0) == 0 is a prefix test: the line starts with the text, and the free space that
    // follows varies.
    EXPECT_EQ(ask({"text", "223"}).rfind("Required: 15 Kb    Available: ", 0), 0u)
        << ask({"text", "223"});

    // Item 0 is Deutsch; picking it switches every control that has a German text at once.
    EXPECT_EQ(ask({"comboselect", "236", "0"}), "selected");
    EXPECT_EQ(drive({"text", "1", "text", "2", "text", "238", "text", "222", "text", "226"}),
              Lines({"Installieren", "Abbrechen",
                     "Sprache:", "Zielordner von Saddle Dialog:", "Components to install:"}))
        << "a control without a German text keeps the English one";
    EXPECT_EQ(ask({"text", "223"}).rfind("Benoetigt: 15 Kb    Frei: ", 0), 0u)
        << ask({"text", "223"});

    // Picking English again restores the English texts.
    EXPECT_EQ(ask({"comboselect", "236", "1"}), "selected");
    EXPECT_EQ(drive({"text", "1", "text", "238"}), Lines({kInstall, "Language:"}));
    EXPECT_EQ(cancel(), 0);
}

TEST_F(Dialog, StartsInTheSystemsLanguage) {
    Payload payload(product);
    payload.component(0, "Core", "The program", 3);
    // A German system: wine takes its default language from the locale.
    ASSERT_TRUE(open(payload, {}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}));
    // The German entry, at index 0, is selected from the start.
    EXPECT_EQ(drive({"combosel", "236", "combodata", "236", "0", "text", "1", "text", "222"}),
              Lines({"0", "1", "Installieren", "Zielordner von Saddle Dialog:"}));
    EXPECT_EQ(cancel(), 0);
}

// The required figure is the ticked files' size plus 11 Kb, the amount left when nothing is
// ticked. Both ticked: 20 + 40 + 11 = 71; Zeta only: 31; Alpha only: 51.
TEST_F(Dialog, TickingComponentsChangesSpaceAndOk) {
    Payload payload(product);
    // Payload order, whatever the names.
    payload.component(0, "Zeta", "The program", 3);
    payload.file(0, 0, "${ProductPath}\\zeta.dat", std::string(20 * 1024, 'z'));
    payload.component(1, "Alpha", "Manuals and examples", 1);
    payload.file(1, 0, "${ProductPath}\\alpha.dat", std::string(40 * 1024, 'a'));
    ASSERT_TRUE(open(payload));

    // Rows keep payload order even though Alpha would sort first.
    EXPECT_EQ(drive({"rows", "rowtext", "0", "rowtext", "1", "checked", "0", "checked", "1",
                     "enabled", "1", "text", "231"}),
              Lines({"2", "Zeta", "Alpha", "2", "1", "1", "Pick the components to install."}));
    auto spaceLine = [&] { return ask({"text", "223"}); };
    EXPECT_EQ(spaceLine().rfind("Required: 31 Kb    Available: ", 0), 0u) << spaceLine();
    EXPECT_EQ(spaceLine().find("Available: 0 Kb"), std::string::npos) << spaceLine();

    EXPECT_EQ(drive({"check", "1", "1", "checked", "1", "enabled", "1"}),
              Lines({"checked", "2", "1"}));
    EXPECT_EQ(spaceLine().rfind("Required: 71 Kb    ", 0), 0u) << spaceLine();
    // Unticking both rows disables OK.
    EXPECT_EQ(drive({"check", "0", "0", "check", "1", "0", "enabled", "1"}),
              Lines({"checked", "checked", "0"}))
        << "nothing selected";
    EXPECT_EQ(spaceLine().rfind("Required: 11 Kb    ", 0), 0u) << spaceLine();
    EXPECT_EQ(drive({"check", "1", "1", "enabled", "1", "selectrow", "1", "text", "231"}),
              Lines({"checked", "1", "selected", "Manuals and examples"}));

    // An empty destination disables OK and shows 0 Kb available.
    EXPECT_EQ(drive({"settext", "207", "", "enabled", "1"}), Lines({"set", "0"}));
    EXPECT_EQ(spaceLine(), "Required: 51 Kb    Available: 0 Kb");
    // Only Alpha is ticked at this point, so only alpha.dat may be installed.
    EXPECT_EQ(drive({"settext", "207", product.destination, "enabled", "1", "click", "1"}),
              Lines({"set", "1", "clicked"}));
    EXPECT_EQ(ask({"msgbox"}), "Saddle Dialog|${ProductName} has been installed.");
    EXPECT_EQ(session->finish(), 0);
    EXPECT_EQ(readWholeFile(host(product.destination + "\\alpha.dat")),
              std::string(40 * 1024, 'a'));
    EXPECT_FALSE(fileExists(host(product.destination + "\\zeta.dat"))) << "cleared";
}

// A component absent from the list still counts: 8 Kb plus the 11 Kb base gives 19.
TEST_F(Dialog, SelectedComponentOutsideTheListIsInstalled) {
    Payload payload(product);
    payload.component(0, "Listed", "Shown, not selected", 1);
    payload.file(0, 0, "${ProductPath}\\listed.dat", std::string(20 * 1024, 'l'));
    payload.component(1, "Hidden", "Selected, not shown", 2);
    payload.file(1, 0, "${ProductPath}\\hidden.dat", std::string(8 * 1024, 'h'));
    ASSERT_TRUE(open(payload));
    EXPECT_EQ(drive({"rows", "rowtext", "0", "enabled", "1"}), Lines({"1", "Listed", "1"}));
    EXPECT_EQ(ask({"text", "223"}).rfind("Required: 19 Kb    ", 0), 0u) << ask({"text", "223"});
    EXPECT_EQ(ask({"click", "1"}), "clicked");
    EXPECT_EQ(ask({"msgbox"}), "Saddle Dialog|${ProductName} has been installed.");
    EXPECT_EQ(session->finish(), 0);
    EXPECT_TRUE(fileExists(host(product.destination + "\\hidden.dat")));
    EXPECT_FALSE(fileExists(host(product.destination + "\\listed.dat")));
}

TEST_F(Dialog, SixRowsMakeRoomForTheScrollBar) {
    int width[2] = {};
    for (int rows : {5, 6}) {
        Payload payload(product);
        // Components with an empty description.
        for (int n = 0; n < rows; ++n) payload.component(n, "Part " + std::to_string(n), "", 1);
        ASSERT_TRUE(open(payload));
        EXPECT_EQ(ask({"rows"}), std::to_string(rows));
        // Index rows - 5 puts the five-row width in width[0] and the six-row width in width[1].
        width[rows - 5] = std::stoi(ask({"columnwidth"}));
        if (rows == 6) {
            // The column narrows by exactly the scroll bar's width once six rows are listed.
            EXPECT_EQ(width[0] - width[1], std::stoi(ask({"scrollbar"})));
        }
        EXPECT_EQ(cancel(), 0);
    }
    // Makes sure the widths were actually read.
    EXPECT_GT(width[1], 0);
}

struct FixedCase {
    const char* what;
    uint32_t flags;
    bool license;
    bool fixed;
};

TEST_F(Dialog, FixedDestinationAndProgramGroup) {
    const FixedCase cases[] = {
        {"fixed, settings at once", kBothFixed, false, true},
        {"fixed, settings after the licence", kBothFixed, true, true},
        {"changeable", kBothChangeable, false, false},
    };
    for (const FixedCase& c : cases) {
        product.flags = c.flags;
        product.license = c.license ? kLicense : "";
        Payload payload(product);
        payload.component(0, "Core", "The program", 3);
        ASSERT_TRUE(open(payload)) << c.what;
        if (c.license) {
            EXPECT_EQ(drive({"click", "5", "waitvisible", "1"}), Lines({"clicked", "1"}));
        }
        std::string fixed = c.fixed ? "1" : "0";
        std::string changeable = c.fixed ? "0" : "1";
        // A fixed destination and group are read-only, and their browse button, group field and
        // list are hidden. A fixed group shows the product name; a changeable one starts empty
        // here.
        EXPECT_EQ(drive({"visible", "208", "readonly", "207", "visible", "234", "visible", "235",
                         "enabled", "235", "text", "234"}),
                  Lines({changeable, fixed, fixed, changeable, changeable,
                         c.fixed ? "Saddle Dialog" : ""}))
            << c.what;
        // Parses the driver's "left top right bottom" answer into a width.
        auto width = [&](const char* id) {
            std::istringstream rect(ask({"rect", id}));
            int left = 0, top = 0, right = 0, bottom = 0;
            rect >> left >> top >> right >> bottom;
            return right - left;
        };
        // A fixed destination field takes the full width of control 225; a changeable one makes
        // room for its button.
        if (c.fixed) {
            EXPECT_EQ(width("207"), width("225")) << c.what;
        } else {
            EXPECT_LT(width("207"), width("225")) << c.what;
        }
        EXPECT_EQ(cancel(), 0) << c.what;
    }
}

// The folder of the prefix's user whose programs menu the chooser lists.
std::string userProgramsFolder(const std::string& prefix) {
    // The first user folder other than Public is taken; when there is none, the returned path does
    // not exist and the test's expectations fail.
    for (const auto& entry : std::filesystem::directory_iterator(prefix + "/drive_c/users")) {
        if (entry.path().filename() == "Public") continue;
        return entry.path().string() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
    }
    return prefix + "/missing-user";
}

struct GroupCase {
    const char* what;
    std::string userMenu;
    std::string programsFolder;  // host path, filled below
    std::string windowsFolder;
};

TEST_F(Dialog, ProgramGroupsFromExistingFoldersAndTypedGroup) {
    const std::string userPrograms = userProgramsFolder(session->wine().prefix());
    const std::string commonPrograms =
        session->wine().hostPath("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    // Six parents up from .../users/NAME/AppData/Roaming/Microsoft/Windows/Start Menu/Programs is
    // the user folder, whose name is kept.
    std::string user = std::filesystem::path(userPrograms)
                           .parent_path()
                           .parent_path()
                           .parent_path()
                           .parent_path()
                           .parent_path()
                           .parent_path()
                           .filename()
                           .string();
    const GroupCase cases[] = {
        {"user's programs", "", userPrograms,
         "C:\\users\\" + user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"UserMenu 1 is the user's too", "1", userPrograms,
         "C:\\users\\" + user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"UserMenu 0: all users' programs", "0", commonPrograms,
         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    };
    for (const GroupCase& c : cases) {
        // Two groups and a plain file are added; only directories may be listed.
        std::filesystem::create_directories(c.programsFolder + "/Alpha");
        std::filesystem::create_directories(c.programsFolder + "/Beta");
        testing::writeWholeFile(c.programsFolder + "/plain.txt", "not a group");
        std::set<std::string> expected;
        // Expected is taken from the folder's current contents, so folders from earlier cases or
        // from wine are counted too. Each entry shows as the folder plus "\Saddle Dialog".
        for (const auto& entry : std::filesystem::directory_iterator(c.programsFolder)) {
            if (entry.is_directory())
                expected.insert(entry.path().filename().string() + "\\Saddle Dialog");
        }

        product.userMenu = c.userMenu;
        Payload payload(product);
        payload.component(0, "Core", "The program", 3);
        payload.record(0, 0,
                       testing::shortcutRecord("${ProductMenu}\\Tool", "${ProductPath}\\tool.exe"));
        ASSERT_TRUE(open(payload)) << c.what;
        int count = std::stoi(ask({"combocount", "235"}));
        // The extra item is the product's own group at index 0.
        ASSERT_EQ(count, static_cast<int>(expected.size()) + 1) << c.what;
        EXPECT_EQ(drive({"comboitem", "235", "0", "combosel", "235", "text", "235"}),
                  Lines({"Saddle Dialog", "0", "Saddle Dialog"}))
            << c.what;
        std::set<std::string> listed;
        for (int i = 1; i < count; ++i) listed.insert(ask({"comboitem", "235", std::to_string(i)}));
        EXPECT_EQ(listed, expected) << c.what;

        // Typed with leading backslashes: they go, the rest is the group.
        EXPECT_EQ(drive({"settext", "235", "\\\\Tools\\Group", "click", "1"}),
                  Lines({"set", "clicked"}));
        EXPECT_EQ(ask({"msgbox"}), "Saddle Dialog|${ProductName} has been installed.") << c.what;
        EXPECT_EQ(session->finish(), 0) << c.what;
        // The typed group lands under the programs folder of the case.
        EXPECT_TRUE(fileExists(c.programsFolder + "/Tools/Group/Tool.lnk")) << c.what;
        // The uninstall log names the shortcut by its Windows path, under the menu chosen for the
        // case.
        EXPECT_NE(readWholeFile(host(product.destination + "\\Uninst.log"))
                      .find("3 " + c.windowsFolder + "\\Tools\\Group\\Tool.lnk\r\n"),
                  std::string::npos)
            << c.what;
        // Removes the group and the installation so the next case starts from the same state;
        // Alpha and Beta stay and are counted again.
        std::filesystem::remove_all(c.programsFolder + "/Tools");
        std::filesystem::remove_all(host(product.destination));
    }
}

TEST_F(Dialog, OkShowsTheInstallationPageInstallsAndEnds) {
    product.addedMenu = "Saddle Group";
    Payload payload(product);
    payload.component(0, "Core", "The program", 3);
    // 1536 << 10 bytes is 1536 Kb; with last.dat's 512 Kb, the files total 2048 Kb.
    const std::string big(1536u << 10, 'b');
    const std::string folder = "${ProductPath}\\Payload Files\\Binaries";
    payload.file(0, 0, folder + "\\big-file.dat", big);
    payload.file(0, 1, "${ProductPath}\\small.txt", "small");
    const std::string hold = "C:\\hold-" + testName;
    // Record 2 runs the hold program after small.txt, so the installation pauses with the page
    // showing.
    payload.record(0, 2, testing::runRecord(session->holdProgram(), hold));
    payload.file(0, 3, "${ProductPath}\\last.dat", std::string(512u << 10, 'x'));
    ASSERT_TRUE(open(payload));

    EXPECT_EQ(ask({"click", "1"}), "clicked");
    ASSERT_TRUE(session->waitUntilHeld(hold));
    // Twelve answers: the installation page's controls show and the settings controls hide, except
    // the group text 234, which stays visible.
    EXPECT_EQ(drive({"visible", "228", "visible", "203", "visible", "204", "visible", "205",
                     "visible", "225", "visible", "223", "visible", "1",   "visible", "2",
                     "visible", "231", "visible", "208", "visible", "235", "visible", "234"}),
              Lines({"1", "1", "1", "1", "0", "0", "0", "0", "0", "0", "0", "1"}));
    EXPECT_EQ(drive({"enabled", "1", "enabled", "2", "readonly", "207", "text", "226", "text",
                     "234", "text", "203", "progress", "205"}),
              Lines({"0", "0", "1", "Installing ${ProductName}", "Saddle Group",
                     "C:\\...\\small.txt", "75"}))
        << "1536 of 2048 Kb when small.txt was logged";
    // Progress bar 204 is at 100 while 205 shows the overall 75.
    EXPECT_EQ(ask({"progress", "204"}), "100") << "the end of small.txt";

    // The hold program ends, the last file is written and the closing message follows.
    session->release(hold);
    EXPECT_EQ(ask({"msgbox"}), "Saddle Dialog|${ProductName} has been installed.");
    // The dialog is closed before the program's exit is reaped.
    EXPECT_EQ(ask({"gone"}), "gone");
    EXPECT_EQ(session->finish(), 0);
    EXPECT_EQ(readWholeFile(host(product.destination + "\\Payload Files\\Binaries\\big-file.dat")),
              big);
    EXPECT_EQ(readWholeFile(host(product.destination + "\\last.dat")),
              std::string(512u << 10, 'x'));
    std::string log = readWholeFile(host(product.destination + "\\Uninst.log"));
    // The log starts with the product name line; the listed lines below must appear somewhere in
    // it.
    EXPECT_EQ(log.rfind("Saddle Dialog\r\n", 0), 0u) << log;
    for (const char* line :
         {"3 C:\\Dialog\\OkShowsTheInstallationPageInstallsAndEnds\\last.dat\r\n",
          "3 C:\\Dialog\\OkShowsTheInstallationPageInstallsAndEnds\\uninst.exe\r\n",
          "2 C:\\Dialog\\OkShowsTheInstallationPageInstallsAndEnds\\Payload Files\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(Dialog, SilentRunShowsNoWindow) {
    // With flags 1 no dialog opens, so the run is started directly instead of through open().
    product.flags = 1;
    Payload payload(product);
    payload.component(0, "Core", "The program", 2);
    payload.file(0, 0, "${ProductPath}\\core.dat", "core");
    const std::string hold = "C:\\hold-" + testName;
    payload.record(0, 1, testing::runRecord(session->holdProgram(), hold));
    session->start(write(payload));
    // While the hold program runs the installation is still going, so "none" shows that no window
    // appeared during the run.
    ASSERT_TRUE(session->waitUntilHeld(hold));
    EXPECT_EQ(ask({"none"}), "none");
    session->release(hold);
    EXPECT_EQ(session->finish(), 0);
    EXPECT_EQ(readWholeFile(host(product.destination + "\\core.dat")), "core");
}

// The lines of a message as the driver prints it (line breaks as \r\n).
Lines messageLines(const std::string& shown) {
    Lines lines;
    size_t start = 0;
    // Splits on the four characters backslash, r, backslash, n. "a\r\nb" gives {"a", "b"}; text
    // without a separator gives one line, and a trailing separator gives a final empty line.
    for (size_t end; (end = shown.find("\\r\\n", start)) != std::string::npos; start = end + 4)
        lines.push_back(shown.substr(start, end - start));
    lines.push_back(shown.substr(start));
    return lines;
}

struct IncompleteCase {
    const char* what;
    int taken;                                          // files whose place a folder takes
    std::vector<std::pair<int, std::string>> ownTexts;  // the language's strings 8 to 10
    bool log;                                           // run with /LOG=
    std::string heading;
    std::string more;     // the line after the failures listed; none when empty
    std::string logLine;  // the pointer to the log; none when empty
};

// A folder in the way of each of the first files: the installation goes on,
// the final message lists what failed and the exit code is 1603.
TEST_F(Dialog, FailuresEndWithTheIncompleteMessageAnd1603) {
    // The log is written only when /LOG= names it; the first case checks its contents.
    const std::string log = "C:\\Dialog\\" + testName + ".log";
    const IncompleteCase cases[] = {
        {"six failures, the built-in texts, a log",
         6,
         {},
         true,
         englishFailureText(failure_text::kIncomplete),
         substituteFirst(englishFailureText(failure_text::kMoreFailures), "%d", "1"),
         substituteFirst(englishFailureText(failure_text::kLogHint), "%s", log)},
        {"one failure, the language's texts",
         1,
         {{failure_text::kIncomplete, "Not everything could be installed:"},
          {failure_text::kMoreFailures, "plus %d others"},
          {failure_text::kLogHint, "See %s."}},
         false,
         "Not everything could be installed:",
         "",
         ""},
    };
    for (const IncompleteCase& c : cases) {
        // Appending the count keeps the cases' destinations apart.
        product.destination = "C:\\Dialog\\" + testName + std::to_string(c.taken);
        testing::Language language = testing::english();
        language.messages.insert(language.messages.end(), c.ownTexts.begin(), c.ownTexts.end());
        Payload payload(product, {language});
        payload.component(0, "Core", "The program", 3);
        Lines taken;
        for (int n = 0; n < c.taken; ++n) {
            taken.push_back(product.destination + "\\taken" + std::to_string(n) + ".txt");
            // A directory already at each file's path makes writing that file fail.
            std::filesystem::create_directories(host(taken.back()));
            payload.file(0, n, taken.back(), "in the way");
        }
        // A file after the failures shows whether the installation went on.
        payload.file(0, c.taken, "${ProductPath}\\after.txt", "after the failures");
        ASSERT_TRUE(open(payload, c.log ? Lines{"/LOG=" + log} : Lines{})) << c.what;
        EXPECT_EQ(ask({"click", "1"}), "clicked") << c.what;
        std::string shown = ask({"msgbox"});
        // The installer's failure exit code as finish() sees it, 1603 masked to 67.
        EXPECT_EQ(session->finish(), shellCode(ExitCode::kInstallFailure)) << c.what;

        ASSERT_EQ(shown.rfind("Saddle Dialog|", 0), 0u) << c.what << ": " << shown;
        Lines lines = messageLines(shown.substr(shown.find('|') + 1));
        // The heading, a blank line, the first five failures as "path: error",
        // then "and N more" and the pointer to the log after a blank line.
        const size_t listed = taken.size() < 5 ? taken.size() : 5;
        Lines expected{c.heading, ""};
        if (!c.more.empty()) expected.push_back(c.more);
        if (!c.logLine.empty()) {
            expected.push_back("");
            expected.push_back(c.logLine);
        }
        // expected does not yet hold the listed failures, so its size plus listed must match.
        ASSERT_EQ(lines.size(), expected.size() + listed) << c.what << ": " << shown;
        std::string operations = c.log ? readWholeFile(host(log)) : "";
        for (size_t n = 0; n < listed; ++n) {
            const std::string& line = lines[2 + n];
            EXPECT_EQ(line.rfind(taken[n] + ": ", 0), 0u) << c.what << ": " << line;
            EXPECT_GT(line.size(), taken[n].size() + 2) << c.what << ": the error text";
            if (c.log) {
                // The log line and the message line give the same "path: error" text.
                EXPECT_NE(operations.find("FAILED file not written: " + line + "\r\n"),
                          std::string::npos)
                    << c.what << ": the log names it as the message does\n"
                    << operations;
            }
        }
        // With the failure lines removed, the rest must match the heading, the more line and the
        // log lines exactly.
        lines.erase(lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(listed));
        EXPECT_EQ(lines, expected) << c.what << ": " << shown;

        EXPECT_EQ(readWholeFile(host(product.destination + "\\after.txt")), "after the failures")
            << c.what << ": the installation went on";
        // The blocking folders are left as they were.
        for (const std::string& path : taken)
            EXPECT_TRUE(std::filesystem::is_directory(host(path))) << c.what;
    }
}

struct DamagedCase {
    const char* what;
    std::string installer;  // its bytes
    std::string message;    // "caption|text"
};

// A damaged download, or setup.exe without a payload, says it is damaged
// instead of opening the dialog, installs nothing and ends with 1620.
TEST_F(Dialog, DamagedInstallerAsksForANewDownload) {
    testing::Language language = testing::english();
    const std::string ownText = "This download is broken: fetch it again.";
    language.messages.push_back({failure_text::kDamaged, ownText});
    Payload payload(product, {language});
    payload.component(0, "Core", "The program", 3);
    payload.file(0, 0, "${ProductPath}\\core.dat", "core");
    const std::string setup = readWholeFile(session->build().setup);
    std::string damaged = readWholeFile(write(payload));
    // The first entry of the data area: the uninstaller; the texts, in the
    // solid block at its end, stay intact and are used.
    damaged[setup.size() + 5] = static_cast<char>(damaged[setup.size() + 5] ^ 0x20);
    // Without a payload there are no product texts, so the caption is "Setup" and the text is the
    // built-in one.
    const DamagedCase cases[] = {
        {"one byte changed in the data area", damaged, "Saddle Dialog|" + ownText},
        {"setup.exe without a payload", setup,
         std::string("Setup|") + englishFailureText(failure_text::kDamaged)},
    };
    for (const DamagedCase& c : cases) {
        std::string installer = session->folder().file(testName + "-damaged.exe");
        testing::writeWholeFile(installer, c.installer);
        session->start(installer);
        EXPECT_EQ(ask({"message"}), c.message) << c.what;
        // 1620 masked to its low eight bits is 84.
        EXPECT_EQ(session->finish(), shellCode(ExitCode::kDamagedInstaller)) << c.what;
        EXPECT_FALSE(installedAnything()) << c.what;
    }
}

struct LogoCase {
    const char* what;
    std::string logo;
    bool shown;
};

TEST_F(Dialog, LogoShownUnlessItsFileIsCutShort) {
    std::string topDown = testing::exampleLogo(40, 30);
    // In the BMP header the height is the little-endian 32-bit value at byte 22; 0xE2 followed by
    // three 0xFF bytes makes -30.
    topDown[22] = static_cast<char>(-30);  // height -30: rows from the top
    topDown[23] = topDown[24] = topDown[25] = static_cast<char>(0xFF);
    std::string cut = testing::exampleLogo(40, 30);
    // Dropping the last byte leaves the pixel data one byte short.
    cut.pop_back();
    const LogoCase cases[] = {
        {"24-bit, bottom-up", testing::exampleLogo(40, 30), true},
        {"top-down", topDown, true},
        {"pixels cut short", cut, false},
    };
    for (const LogoCase& c : cases) {
        product.logo = c.logo;
        Payload payload(product);
        payload.component(0, "Core", "The program", 3);
        ASSERT_TRUE(open(payload)) << c.what;
        // The control's visibility and the driver's logo check must agree.
        EXPECT_EQ(drive({"visible", "206", "logo"}),
                  Lines({c.shown ? "1" : "0", c.shown ? "1" : "0"}))
            << c.what;
        if (c.shown) {
            std::istringstream rect(ask({"rect", "206"}));
            int left = 0, top = 0, right = 0, bottom = 0;
            rect >> left >> top >> right >> bottom;
            // The control takes the bitmap's size, and its sunken edge.
            EXPECT_GE(right - left, 40) << c.what;
            // The upper bounds leave up to four pixels for the edge in each direction.
            EXPECT_LE(right - left, 44) << c.what;
            EXPECT_GE(bottom - top, 30) << c.what;
            EXPECT_LE(bottom - top, 34) << c.what;
        }
        EXPECT_EQ(cancel(), 0) << c.what;
    }
}

struct BrowseCase {
    const char* what;
    std::string addedFolder;
    std::string start;
    std::string shownAs;  // in the browser's tree
    std::string result;
};

TEST_F(Dialog, BrowsedFolderGetsTheAddedFolder) {
    const BrowseCase cases[] = {
        {"folder and added folder", "Added", "C:\\windows", "windows", "C:\\windows\\Added"},
        {"drive root and added folder", "Added", "C:\\", "(C:)", "C:\\Added"},
        {"drive root alone", "", "C:\\", "(C:)", "C:"},
    };
    for (const BrowseCase& c : cases) {
        product.addedFolder = c.addedFolder;
        Payload payload(product);
        payload.component(0, "Core", "The program", 3);
        ASSERT_TRUE(open(payload)) << c.what;
        // The start folder is typed, then the browse button opens the browser and the item shown
        // in its tree is picked.
        EXPECT_EQ(drive({"settext", "207", c.start, "click", "208", "browse", c.shownAs}),
                  Lines({"set", "clicked", "pressed"}))
            << c.what;
        // The added folder joins the picked folder with one backslash, even at a drive root; with
        // no added folder, a drive root comes back as "C:".
        EXPECT_EQ(ask({"text", "207"}), c.result) << c.what;
        EXPECT_EQ(cancel(), 0) << c.what;
    }
}

// Buttons 5 and 1 share a place and the template makes both default: Enter
// in the language list must press the one the page shows.
TEST_F(Dialog, EnterPressesTheButtonOfThePageShown) {
    product.license = kLicense;
    Payload payload(product);
    payload.component(0, "Core", "The program", 3);
    payload.file(0, 0, "${ProductPath}\\core.dat", "core");
    ASSERT_TRUE(open(payload));

    // On the licence page the default is 5; Enter in list 236 presses it, which accepts the
    // licence and shows 1, and the default becomes 1.
    EXPECT_EQ(drive({"defid", "enter", "236", "waitvisible", "1", "visible", "5", "defid"}),
              Lines({"5", "pressed", "1", "0", "1"}));
    // Accepting the licence alone installs nothing.
    EXPECT_FALSE(installedAnything());
    // The second Enter presses OK on the settings page and installs.
    EXPECT_EQ(ask({"enter", "236"}), "pressed");
    EXPECT_EQ(ask({"msgbox"}), "Saddle Dialog|${ProductName} has been installed.");
    EXPECT_EQ(ask({"gone"}), "gone");
    EXPECT_EQ(session->finish(), 0);
    EXPECT_EQ(readWholeFile(host(product.destination + "\\core.dat")), "core");
}

}  // namespace
}  // namespace saddlebag

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new saddlebag::DialogEnvironment);
    return RUN_ALL_TESTS();
}
