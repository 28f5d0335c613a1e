// saddlebag build and info: projects in, payloads checked entry by entry.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/action_record.h"
#include "payload/entry_keys.h"
#include "payload/format.h"
#include "payload/payload_archive.h"
#include "payload/payload_writer.h"
#include "tests/support/command_error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/words.h"
#include "tools/builder/manifest_patch.h"
#include "tools/builder/project.h"
#include "tools/cli/command_error.h"
#include "tools/saddlebag/build_command.h"
#include "tools/saddlebag/embedded_stubs.h"
#include "tools/saddlebag/info_command.h"

namespace saddlebag::commands {
namespace {

namespace fs = std::filesystem;
using cli::CommandError;
using testing::readWholeFile;
using testing::TempDir;
using testing::word;

const std::string kImage = "MZ stands in for setup.exe";
// Stands in for the carried Uninst.exe: 4 Kb and 917 bytes.
const std::string kBuiltinUninstaller = "MZ uninstall " + std::string(5000, 'u');
// 2024-06-01T12:00:00Z as a FILETIME.
constexpr uint64_t kJuneFirstNoon = 133617168000000000ull;

// Creates the parent folders first, because writeWholeFile does nothing when fopen fails.
void writeFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    testing::writeWholeFile(path, content);
}

// Joins the two 32-bit halves of a FILETIME into its 64-bit count of 100-nanosecond ticks since
// 1601.
uint64_t ticks(const FileTimeValue& t) {
    return (static_cast<uint64_t>(t.high) << 32) | t.low;
}

using testing::errorOf;

// What info prints.
std::string infoText(const InfoOptions& options) {
    std::ostringstream out;
    info(options, out);
    return out.str();
}

// Every test gets its own TempDir containing stub.exe and builtin-uninst.exe. options() points
// builds at these two files and writes the output into the same folder.
class BuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears SOURCE_DATE_EPOCH so a value inherited from the environment cannot fix file
        // times. The tests that set it unset it again before they finish.
        unsetenv("SOURCE_DATE_EPOCH");
        writeFile(dir.file("stub.exe"), kImage);
        writeFile(dir.file("builtin-uninst.exe"), kBuiltinUninstaller);
    }
    // Calling this again with the same name overwrites the earlier project file.
    // TheBuiltInUninstaller case loop relies on this.
    std::string project(const std::string& toml, const std::string& name = "project.toml") {
        std::string path = dir.file(name);
        writeFile(path, toml);
        return path;
    }
    // quiet is on by default. RepeatedFilesAreStoredOnceAndTheSavingReported turns it off to read
    // the report.
    BuildOptions options(const std::string& projectPath, const std::string& out = "setup.exe") {
        BuildOptions o;
        o.project = projectPath;
        o.output = dir.file(out);
        o.stub = dir.file("stub.exe");
        o.uninstaller = dir.file("builtin-uninst.exe");
        o.quiet = true;
        return o;
    }
    // Returns the output path. A refused build throws CommandError out of run(), which errorOf
    // catches in the error tests.
    std::string build(const std::string& projectPath, const std::string& out = "setup.exe") {
        run(options(projectPath, out));
        return dir.file(out);
    }
    // Builds; what the command reports.
    static std::string run(const BuildOptions& o) {
        // Returns the text that commands::build wrote to the report stream.
        std::ostringstream report;
        commands::build(o, report);
        return report.str();
    }
    // Reads and parses the record stored under actionRecordKey(component, action). When the entry
    // is missing or does not parse, it reports a test failure and returns a default ActionRecord,
    // so the caller's later field checks fail instead of crashing.
    static ActionRecord record(PayloadArchive& archive, int component, int action) {
        uint32_t size = 0;
        EntryBuffer bytes = archive.readEntry(actionRecordKey(component, action).c_str(), &size);
        ActionRecord r;
        EXPECT_TRUE(bytes) << component << "\\" << action;
        if (bytes) {
            EXPECT_TRUE(parseActionRecord(bytes.get(), size, &r));
        }
        return r;
    }
    // The examples/hello tree with a stand-in for the program that the
    // Windows presets build.
    std::string exampleProject() {
        // Copies the example into the test folder. The build then reads that copy, and
        // TheSameProjectGivesTheSameBytes can touch its files without changing the source tree.
        fs::create_directories(dir.file("examples"));
        fs::copy(SADDLEBAG_EXAMPLES_DIR "/hello", dir.file("examples/hello"),
                 fs::copy_options::recursive);
        writeFile(dir.file("out/win32/examples/hello/hello.exe"),
                  "MZ hello " + std::string(3000, 'h'));
        return dir.file("examples/hello/saddlebag.toml");
    }

    TempDir dir;
};

const char kMinimal[] = R"([product]
name = "Mini"
[[component]]
name = "Core"
)";

// ---------------------------------------------------------------- the example

TEST_F(BuildTest, TheExampleArrivesExactly) {
    // Checks the whole payload built from examples/hello, entry by entry, against the example's
    // sources and the builder's defaults.
    std::string installer = build(exampleProject());
    std::string source = dir.file("examples/hello/");
    std::string bytes = readWholeFile(installer);
    // The stub's bytes must come first, unchanged. The payload follows them.
    ASSERT_EQ(bytes.compare(0, kImage.size(), kImage), 0) << "the image comes first";

    PayloadArchive archive(installer.c_str());
    ASSERT_TRUE(archive.isOpen());
    EXPECT_EQ(archive.readText("ProductName"), "Hello Saddlebag");
    EXPECT_EQ(archive.readText("CompanyName"), "Saddlebag Authors");
    EXPECT_EQ(archive.readText("ProductVersion"), "1.0.0");
    EXPECT_EQ(archive.readText("ProductPath"), "${ProgramsPath}\\${CompanyName}\\${ProductName}");
    EXPECT_EQ(archive.readText("AddedFolder"), "${ProductName}");
    EXPECT_EQ(archive.readText("AddedMenu"), "${ProductName}");
    EXPECT_EQ(archive.readText("UserMenu"), "0");
    // flags is the little-endian word from word(), not text.
    EXPECT_EQ(archive.readText("flags"), word(0x2))
        << "dialog, destination changeable, group fixed";
    EXPECT_EQ(archive.readText("UEBefore"), "Hello Saddlebag is removed with its settings.");
    EXPECT_EQ(archive.readText("EULA"), readWholeFile(source + "license.rtf"));
    EXPECT_EQ(archive.readText("Logo.bmp"), readWholeFile(source + "logo.bmp"));
    EXPECT_EQ(archive.readText("uninst.exe"), kBuiltinUninstaller) << "the built-in uninstaller";

    // Languages: English and German with their built-in texts, in the code
    // page; German's control 226 overridden by the project.
    EXPECT_EQ(archive.readText("l\\0\\name"), "English");
    EXPECT_EQ(archive.readText("l\\0\\id"), "1033");
    EXPECT_EQ(archive.readText("l\\1\\name"), "Deutsch");
    EXPECT_EQ(archive.readText("l\\1\\id"), "1031");
    // There is no third language, so readText finds nothing and gives empty text.
    EXPECT_EQ(archive.readText("l\\2\\name"), "");
    EXPECT_EQ(archive.readText("l\\0\\_7"), "Space required: %s    Available: %s");
    // German texts are stored as single bytes of code page 1252, not as UTF-8.
    EXPECT_EQ(archive.readText("l\\1\\_7"), "Ben\xF6tigt: %s    Verf\xFCgbar: %s");
    EXPECT_EQ(archive.readText("l\\1\\_5"), "W\xE4hlen Sie den Zielordner:");
    // Control 226 is overridden by the project for German only. The English text on the next line
    // is still the built-in one.
    EXPECT_EQ(archive.readText("l\\1\\201.226"), "Komponenten von ${ProductName}:");
    EXPECT_EQ(archive.readText("l\\0\\201.226"), "Components to install:");
    // Each language must have every dialog control listed here and messages 4 to 7, whether taken
    // from the built-in texts or from the project.
    for (int language : {0, 1}) {
        for (int id : {1, 2, 5, 222, 224, 226, 228, 238, 239}) {
            EXPECT_FALSE(archive.readText(controlTextKey(language, 201, id).c_str()).empty())
                << "language " << language << " control " << id;
        }
        for (int k : {4, 5, 6, 7}) {
            EXPECT_FALSE(archive.readText(languageMessageKey(language, k).c_str()).empty());
        }
    }

    // Components: program (listed, ticked), documentation (listed, not
    // ticked), runtime (hidden, installed), uninstall information last.
    std::vector<std::pair<std::string, std::string>> components = {
        {"Program", word(3)},
        {"Documentation", word(1)},
        {"Runtime", word(2)},
        {"Uninstall information", word(2)}};
    // The flag words follow bit 0 for listed and bit 1 for selected. So 3 is listed and ticked, 1
    // is listed only, and 2 is hidden but installed.
    for (size_t c = 0; c < components.size(); ++c) {
        int n = static_cast<int>(c);
        EXPECT_EQ(archive.readText(componentNameKey(n).c_str()), components[c].first);
        EXPECT_EQ(archive.readText(componentFlagsKey(n).c_str()), components[c].second);
    }
    // Only components 0 to 3 exist.
    EXPECT_EQ(archive.findEntry("4\\flags"), nullptr);
    EXPECT_EQ(archive.readText("1\\descr"), "The user guide and answers to common questions");

    // Files: one record per file, folder trees in bytewise order, fixed times.
    struct FileCase {
        int component, action;
        std::string destination, source;
        uint32_t attributes;
    };
    // Actions are numbered within each component. Files in a folder tree come in bytewise path
    // order, and 0x21 is the archive attribute 0x20 plus read-only 0x01.
    const std::vector<FileCase> files = {
        {0, 0, "${ProductPath}\\hello.exe", dir.file("out/win32/examples/hello/hello.exe"), 0x20},
        {0, 1, "${ProductPath}\\config\\settings.ini", source + "files/config/settings.ini", 0x20},
        {0, 2, "${ProductPath}\\readme.txt", source + "files/readme.txt", 0x20},
        {1, 0, "${ProductPath}\\docs\\faq.txt", source + "docs/faq.txt", 0x21},
        {1, 1, "${ProductPath}\\docs\\guide.txt", source + "docs/guide.txt", 0x21},
        {2, 0, "${ProductPath}\\runtime\\greetings.dat", source + "runtime/greetings.dat", 0x20},
    };
    // Starts from the uninstaller's 5013 bytes, which give 4 Kb. Each file then adds its own size
    // rounded down separately, so every file under 1024 bytes adds 0.
    uint32_t expectedKb = (5013 >> 10);
    for (const FileCase& f : files) {
        ActionRecord r = record(archive, f.component, f.action);
        EXPECT_EQ(r.type, RecordType::File);
        EXPECT_EQ(r.destination, f.destination);
        EXPECT_EQ(r.attributes, f.attributes) << f.destination;
        EXPECT_EQ(ticks(r.creationTime), kJuneFirstNoon);
        EXPECT_EQ(ticks(r.lastAccessTime), kJuneFirstNoon);
        EXPECT_EQ(ticks(r.lastWriteTime), kJuneFirstNoon);
        // Each file's content is stored under its own actionFileKey and must match the source
        // bytes exactly.
        EXPECT_EQ(archive.readText(actionFileKey(f.component, f.action).c_str()),
                  readWholeFile(f.source));
        expectedKb += static_cast<uint32_t>(fs::file_size(f.source) >> 10);
    }
    EXPECT_EQ(archive.findEntry("1\\2.f"), nullptr) << "docs/drafts is excluded";

    // Registry values of every type.
    struct RegistryCase {
        int action;
        uint32_t root;
        std::string key;
        uint32_t type;
        std::string data;
    };
    // A key text ending in a backslash names an empty value, meaning the key's default value,
    // which info shows as "@ (default)".
    const std::string hklm = "SOFTWARE\\${CompanyName}\\${ProductName}\\";
    const std::string hkcu = "Software\\${CompanyName}\\${ProductName}\\";
    // Registry actions continue after component 0's three files, at action 3. String data includes
    // its closing NUL, for example 17 characters plus 1 gives 18. REG_MULTI_SZ ends with two NULs.
    const std::vector<RegistryCase> values = {
        {3, 0x80000002, hklm, 1, std::string("${ProductVersion}\0", 18)},
        {4, 0x80000002, hklm + "InstallPath", 1, std::string("${ProductPath}\0", 15)},
        {5, 0x80000001, hkcu + "Greeting", 2, std::string("Hello, %USERNAME%\0", 18)},
        {6, 0x80000001, hkcu + "Runs", 4, word(0)},
        {7, 0x80000001, hkcu + "Languages", 7, std::string("en\0de\0\0", 7)},
        {8, 0x80000001, hkcu + "Signature", 3, std::string("SB\1\0", 4)},
    };
    for (const RegistryCase& v : values) {
        ActionRecord r = record(archive, 0, v.action);
        EXPECT_EQ(r.type, RecordType::RegistryValue);
        EXPECT_EQ(r.rootKey, v.root) << v.key;
        EXPECT_EQ(r.keyText, v.key);
        EXPECT_EQ(r.valueType, v.type) << v.key;
        EXPECT_EQ(r.data, v.data) << v.key;
    }

    // The desktop and program-group shortcuts are actions 9 and 10 of component 0.
    ActionRecord desktop = record(archive, 0, 9);
    EXPECT_EQ(desktop.type, RecordType::Shortcut);
    EXPECT_EQ(desktop.shortcutFile, "${DesktopPath}\\Hello Saddlebag");
    EXPECT_EQ(desktop.target, "${ProductPath}\\hello.exe");
    EXPECT_EQ(desktop.workingDirectory, "${ProductPath}");
    EXPECT_EQ(desktop.description, "Says hello");
    EXPECT_EQ(desktop.iconFile, "${ProductPath}\\hello.exe");
    EXPECT_EQ(desktop.iconIndex, 0);
    EXPECT_EQ(desktop.hotkey, 0x0648) << "Ctrl (2) + Alt (4) in the high byte, 'H' in the low";
    EXPECT_EQ(desktop.showCommand, 1);
    ActionRecord group = record(archive, 0, 10);
    EXPECT_EQ(group.shortcutFile, "${CommonProgramsMenu}\\${ProductName}\\Hello Saddlebag");
    EXPECT_EQ(group.hotkey, 0);
    // Component 1's third action, after its two files, is a shortcut with show command 3.
    EXPECT_EQ(record(archive, 1, 2).showCommand, 3) << "maximised";

    ActionRecord run = record(archive, 0, 11);
    EXPECT_EQ(run.type, RecordType::RunProgram);
    EXPECT_EQ(run.program, "${ProductPath}\\hello.exe");
    EXPECT_EQ(run.arguments, "--first-run");
    EXPECT_NE(run.deferred, 0u);
    // The deferred run at action 11 is the last action of component 0.
    EXPECT_EQ(archive.findEntry("0\\12"), nullptr);

    // The uninstall information, logged and removed like any other value.
    const std::string uninstall =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ProductName}\\";
    // The quiet command line quotes both placeholders. Its data below adds a single closing NUL.
    const std::string quiet = "\"${UninstallCommand}\" /S \"${UninstallLog}\"";
    const struct {
        std::string name;
        uint32_t type;
        std::string data;
    } info[] = {{"DisplayVersion", 1, std::string("${ProductVersion}\0", 18)},
                {"Publisher", 1, std::string("${CompanyName}\0", 15)},
                {"InstallLocation", 1, std::string("${ProductPath}\0", 15)},
                {"DisplayIcon", 1, std::string("${ProductPath}\\hello.exe\0", 25)},
                {"EstimatedSize", 4, word(expectedKb)},
                {"QuietUninstallString", 1, quiet + std::string(1, '\0')},
                {"NoModify", 4, word(1)},
                {"NoRepair", 4, word(1)}};
    // The uninstall information is component 3. Its values are actions 0 to 7 in exactly this
    // list's order, and the check after the loop confirms nothing follows the eighth.
    int action = 0;
    for (const auto& value : info) {
        ActionRecord r = record(archive, 3, action++);
        EXPECT_EQ(r.rootKey, 0x80000002u);
        EXPECT_EQ(r.keyText, uninstall + value.name);
        EXPECT_EQ(r.valueType, value.type) << value.name;
        EXPECT_EQ(r.data, value.data) << value.name;
    }
    EXPECT_EQ(archive.findEntry(actionRecordKey(3, action).c_str()), nullptr);

    // The writer's arrangement: uninstaller, logo, file contents in component
    // and action order, solid block last, all back to back.
    std::vector<const ArchiveEntry*> data;
    // Entries outside the solid block are the ones in the data area. Sorted by offset, each must
    // start where the previous one ended, beginning at 0, so there are no gaps and no overlaps.
    for (const ArchiveEntry& e : archive.entries()) {
        if ((e.flags & EntryFlag::InSolidBlock) == 0) data.push_back(&e);
    }
    std::sort(data.begin(), data.end(),
              [](const ArchiveEntry* a, const ArchiveEntry* b) { return a->offset < b->offset; });
    std::vector<std::string> order;
    uint32_t expectedOffset = 0;
    for (const ArchiveEntry* e : data) {
        order.push_back(e->name.c_str());
        EXPECT_EQ(e->offset, expectedOffset) << e->name;
        expectedOffset += e->storedSize;
    }
    // The last name, "~", is the entry that the comment above calls the solid block.
    EXPECT_EQ(order, (std::vector<std::string>{"uninst.exe", "Logo.bmp", "0\\0.f", "0\\1.f",
                                               "0\\2.f", "1\\0.f", "1\\1.f", "2\\0.f", "~"}));
}

TEST_F(BuildTest, InfoShowsTheExampleDecoded) {
    std::string installer = build(exampleProject());
    // The second field selects JSON in the later call, and 1252 is the code page. The German text
    // stored as single bytes must appear in UTF-8 in info's output.
    std::string text = infoText(InfoOptions{installer, false, 1252});
    // 6966 bytes for a 48 x 48 logo at 24 bits is the 54-byte bitmap header plus 48 × 48 × 3 =
    // 6912 bytes of pixels.
    for (const char* line : {
             "name              \"Hello Saddlebag\"",
             "flags             0x2: dialog, destination changeable, program group fixed",
             "\"${ProductName}\" in the all users' programs menu",
             "logo              48 x 48, 24 bits per pixel, 6966 bytes",
             "1  \"Deutsch\", id \"1031\"",
             "string 7    \"Ben\xC3\xB6tigt: %s    Verf\xC3\xBC"
             "gbar: %s\"",
             "1  \"Documentation\": visible, not selected, 0 Kb",
             "2  \"Runtime\": hidden, selected, 0 Kb",
             "0\\0    file \"${ProductPath}\\hello.exe\", 3009 bytes, written "
             "2024-06-01T12:00:00Z, archive",
             "1\\0    file \"${ProductPath}\\docs\\faq.txt\", 217 bytes, written "
             "2024-06-01T12:00:00Z, read-only, archive",
             "registry HKCU\\Software\\${CompanyName}\\${ProductName} value \"Languages\" "
             "REG_MULTI_SZ [\"en\", \"de\"]",
             "value \"Runs\" REG_DWORD 0",
             "value \"Signature\" REG_BINARY [53 42 01 00]",
             "value @ (default) REG_SZ \"${ProductVersion}\"",
             "hotkey Ctrl+Alt+H",
             "run \"${ProductPath}\\hello.exe\" arguments \"--first-run\", deferred",
         }) {
        // Each expected line only needs to appear somewhere in the output. The whole text is
        // printed when one is missing.
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }

    // In JSON the hotkey also appears as a number: 0x0648 is 6 × 256 + 72 = 1608.
    std::string json = infoText(InfoOptions{installer, true, 1252});
    for (const char* fragment : {
             "\"name\": \"Hello Saddlebag\"",
             "\"flags\": 2",
             "\"programGroupChangeable\": false",
             "\"allUsers\": true",
             "\"7\": \"Ben\xC3\xB6tigt: %s    Verf\xC3\xBC"
             "gbar: %s\"",
             "\"type\": \"file\"",
             "\"lastWriteTime\": \"2024-06-01T12:00:00Z\"",
             "\"valueType\": \"REG_DWORD\"",
             "\"data\": [\n",
             "\"hotkey\": \"Ctrl+Alt+H\"",
             "\"hotkeyValue\": 1608",
             "\"deferred\": true",
         }) {
        EXPECT_NE(json.find(fragment), std::string::npos) << fragment << "\n" << json;
    }
    // The JSON output is a single object followed by a newline.
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

TEST_F(BuildTest, InfoShowsADamagedRecordAsDamaged) {
    PayloadWriter writer;
    writer.addBytes("0\\flags", word(3));
    writer.addBytes("0\\name", "Broken");
    writer.addBytes("0\\0", std::string("\4\0\0\0\1\0\0\0", 8));  // registry record cut short
    writer.addBytes("0\\1", word(9));                             // a type without meaning
    std::string installer = dir.file("damaged.exe");
    writer.writeWithImage(kImage, installer);

    // An entry that does not parse is reported with its size, and an unknown type number is shown
    // as it is; neither stops the listing.
    std::string text = infoText(InfoOptions{installer, false, 1252});
    EXPECT_NE(text.find("0\\0    DAMAGED record of 8 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("0\\1    type 9: nothing"), std::string::npos) << text;
    std::string json = infoText(InfoOptions{installer, true, 1252});
    size_t damaged = json.find("\"type\": \"damaged\"");
    ASSERT_NE(damaged, std::string::npos) << json;
    // The first "size" after the damaged marker must be this record's 8, not the size of some
    // later entry.
    EXPECT_EQ(json.find("\"size\": 8", damaged), json.find("\"size\"", damaged)) << json;

    // stub.exe is a bare image with no payload behind it, so info refuses it with a message that
    // contains "no payload".
    EXPECT_NE(errorOf([&] {
                  infoText(InfoOptions{dir.file("stub.exe"), false, 1252});
              }).find("no payload"),
              std::string::npos);
}

// ---------------------------------------------------------------- settings

TEST_F(BuildTest, DefaultsGiveAFinishedEnglishInstaller) {
    std::string installer = build(project(kMinimal));
    PayloadArchive archive(installer.c_str());
    EXPECT_EQ(archive.readText("ProductPath"), "${ProgramsPath}\\${ProductName}");
    EXPECT_EQ(archive.readText("AddedFolder"), "${ProductName}");
    EXPECT_EQ(archive.readText("AddedMenu"), "${ProductName}");
    EXPECT_EQ(archive.readText("UserMenu"), "0");
    // 0x6 sets bit 1, destination changeable, and bit 2, program group changeable. Bit 0 stays
    // clear, so the installer shows its dialog.
    EXPECT_EQ(archive.readText("flags"), word(0x6));
    EXPECT_EQ(archive.readText("l\\0\\id"), "1033");
    EXPECT_EQ(archive.readText("l\\0\\201.1"), "Install");
    EXPECT_EQ(archive.readText("0\\flags"), word(3));
    // With a single project component, the uninstall information becomes component 1.
    EXPECT_EQ(archive.readText("1\\flags"), word(2)) << "the uninstall information, hidden";
    EXPECT_EQ(archive.readText("uninst.exe"), kBuiltinUninstaller) << "the built-in uninstaller";
    EXPECT_EQ(archive.findEntry("EULA"), nullptr);
    EXPECT_EQ(archive.findEntry("Logo.bmp"), nullptr);
    // Core has no actions, so it has no record 0.
    EXPECT_EQ(archive.findEntry("0\\0"), nullptr);
}

TEST_F(BuildTest, FlagsFollowTheSwitchesAndSilentOverrides) {
    std::string path = project(std::string(R"([install]
silent = false
destination_changeable = false
program_group_changeable = true
all_users = false
)") + kMinimal);
    PayloadArchive plain(build(path, "plain.exe").c_str());
    // destination_changeable false clears bit 1, and program_group_changeable true keeps bit 2,
    // giving 0x4.
    EXPECT_EQ(plain.readText("flags"), word(0x4));
    // all_users = false turns on the per-user menu.
    EXPECT_EQ(plain.readText("UserMenu"), "1");
    BuildOptions silent = options(path, "silent.exe");
    // The silent build option overrides the project's silent = false and adds bit 0: 0x4 becomes
    // 0x5.
    silent.silent = true;
    run(silent);
    PayloadArchive forced(dir.file("silent.exe").c_str());
    EXPECT_EQ(forced.readText("flags"), word(0x5));
}

TEST_F(BuildTest, RegistryInfoCanBeTurnedOffAndPointsItsIcon) {
    writeFile(dir.file("u.exe"), "MZ" + std::string(4096, 'u'));
    // 10 × 1024 + 1023 bytes round down to 10 Kb. u.exe is 2 + 4096 = 4098 bytes, which gives 4
    // Kb, so the total is 14.
    writeFile(dir.file("big.bin"), std::string(10 * 1024 + 1023, 'b'));
    std::string withInfo = build(project(std::string(R"([uninstall]
program = "u.exe"
display_icon = '${ProductPath}\app.exe'
)") + kMinimal + R"(
  [[component.action]]
  file = "big.bin"
  to = '${ProductPath}'
)",
                                         "on.toml"),
                                 "on.exe");
    PayloadArchive on(withInfo.c_str());
    EXPECT_EQ(on.readText("1\\flags"), word(2));
    uint32_t size = 0;
    // Action 3 of the uninstall information is DisplayIcon, and action 4 is EstimatedSize.
    EntryBuffer icon = on.readEntry("1\\3", &size);
    ActionRecord r;
    ASSERT_TRUE(icon && parseActionRecord(icon.get(), size, &r));
    EXPECT_EQ(r.data, std::string("${ProductPath}\\app.exe\0", 23));
    EntryBuffer estimated = on.readEntry("1\\4", &size);
    ASSERT_TRUE(estimated && parseActionRecord(estimated.get(), size, &r));
    EXPECT_EQ(r.data, word(10 + 4)) << "10 Kb of the file (rounded down) and 4 of the uninstaller";

    std::string without = build(project(std::string(R"([uninstall]
program = "u.exe"
registry_info = false
)") + kMinimal,
                                        "off.toml"),
                                "off.exe");
    PayloadArchive off(without.c_str());
    // With registry_info = false the uninstaller is still carried, but the hidden uninstall
    // component is gone.
    EXPECT_NE(off.findEntry("uninst.exe"), nullptr);
    EXPECT_EQ(off.findEntry("1\\flags"), nullptr);
}

TEST_F(BuildTest, TheBuiltInUninstallerUnlessTheProjectNamesItsOwnOrTurnsItOff) {
    writeFile(dir.file("own.exe"), "MZ own uninstaller");
    const struct {
        const char* uninstallSection;
        const char* placed;  // null: no uninstaller, no uninstall information
    } cases[] = {
        {"", kBuiltinUninstaller.c_str()},
        {"[uninstall]\nbuiltin = true\n", kBuiltinUninstaller.c_str()},
        {"[uninstall]\nprogram = \"own.exe\"\n", "MZ own uninstaller"},
        {"[uninstall]\nprogram = \"own.exe\"\nbuiltin = false\n", "MZ own uninstaller"},
        {"[uninstall]\nbuiltin = false\n", nullptr},
    };
    for (const auto& c : cases) {
        // Every case builds the same project.toml and setup.exe, overwriting the previous case's
        // files.
        PayloadArchive archive(build(project(c.uninstallSection + std::string(kMinimal))).c_str());
        if (c.placed == nullptr) {
            EXPECT_EQ(archive.findEntry("uninst.exe"), nullptr) << c.uninstallSection;
            EXPECT_EQ(archive.findEntry("1\\flags"), nullptr) << c.uninstallSection;
            continue;
        }
        EXPECT_EQ(archive.readText("uninst.exe"), c.placed) << c.uninstallSection;
        uint32_t size = 0;
        // Action 5 of the uninstall component is QuietUninstallString, which is present whichever
        // uninstaller is carried.
        EntryBuffer quiet = archive.readEntry("1\\5", &size);
        ActionRecord r;
        ASSERT_TRUE(quiet && parseActionRecord(quiet.get(), size, &r)) << c.uninstallSection;
        EXPECT_EQ(r.keyText,
                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ProductName}\\"
                  "QuietUninstallString");
    }

    // Without a carried one, the builder says the project wants it; build
    // then refuses (what this saddlebag carries is not in the test's hands).
    std::string plain = project(kMinimal, "plain.toml");
    // Loading with empty LoadOptions marks the built-in uninstaller as wanted but leaves its image
    // empty. The image only comes from LoadOptions.builtinUninstaller.
    builder::Project wanting = builder::loadProject(plain, builder::LoadOptions{});
    EXPECT_TRUE(wanting.builtinUninstaller);
    EXPECT_TRUE(wanting.builtinUninstallerImage.empty());
    builder::LoadOptions given;
    given.builtinUninstaller = kBuiltinUninstaller;
    EXPECT_EQ(builder::loadProject(plain, given).builtinUninstallerImage, kBuiltinUninstaller);

    writeFile(dir.file("text.exe"), "not a program");
    BuildOptions o = options(plain);
    o.uninstaller = dir.file("text.exe");
    // The uninstaller file is checked for "MZ", and the error names the file.
    EXPECT_EQ(errorOf([&] { run(o); }),
              dir.file("text.exe") + ": not a Windows program (no \"MZ\" at its start)");
}

struct HotkeyCase {
    const char* text;
    uint16_t value;
};

TEST_F(BuildTest, HotkeysAndShowCommands) {
    // The high byte holds the modifiers (Shift 1, Ctrl 2, Alt 4, Ext 8) and the low byte the
    // Windows virtual-key code. For example, Ext+Ctrl+Delete gives 0x0A00 + 0x2E. Case and spaces
    // in the text do not matter, and empty text gives 0.
    const HotkeyCase cases[] = {{"Ctrl+Alt+E", 0x0645},
                                {"Shift+F5", 0x0174},
                                {"ctrl + shift + num7", 0x0367},
                                {"Alt+PageDown", 0x0422},
                                {"Ext+Ctrl+Delete", 0x0A2E},
                                {"Ctrl+Alt+0", 0x0630},
                                {"F24", 0x0087},
                                {"", 0}};
    std::string toml = kMinimal;
    // Each case gets its own shortcut action, so action i holds case i.
    for (const HotkeyCase& c : cases) {
        toml += std::string("  [[component.action]]\n  shortcut = 'x'\n  target = 'y'\n") +
                "  show = \"minimised\"\n  icon_index = -1\n  hotkey = \"" + c.text + "\"\n";
    }
    PayloadArchive archive(build(project(toml)).c_str());
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        ActionRecord r = record(archive, 0, static_cast<int>(i));
        EXPECT_EQ(r.hotkey, cases[i].value) << cases[i].text;
        // "minimised" is stored as show command 7.
        EXPECT_EQ(r.showCommand, 7);
        EXPECT_EQ(r.iconIndex, -1);
    }
}

TEST_F(BuildTest, ProgramsLibrariesAndTypeLibraries) {
    PayloadArchive archive(build(project(std::string(kMinimal) + R"(
  [[component.action]]
  register = '${ProductPath}\com.dll'
  [[component.action]]
  typelib = '${ProductPath}\types.tlb'
  help = '${ProductPath}\help'
  [[component.action]]
  run = '${ProductPath}\setup-helper.exe'
  arguments = "/init"
  [[component.action]]
  registry = 'HKLM'
  value = "AtRoot"
  type = "REG_DWORD"
  data = 0xFFFFFFFF
)"))
                               .c_str());
    // The four actions are numbered 0 to 3 in the order the project lists them.
    ActionRecord library = record(archive, 0, 0);
    EXPECT_EQ(library.type, RecordType::SelfRegisteringLibrary);
    EXPECT_EQ(library.libraryPath, "${ProductPath}\\com.dll");
    ActionRecord types = record(archive, 0, 1);
    EXPECT_EQ(types.type, RecordType::TypeLibrary);
    EXPECT_EQ(types.helpDirectory, "${ProductPath}\\help");
    ActionRecord run = record(archive, 0, 2);
    EXPECT_EQ(run.deferred, 0u) << "waits by default";
    EXPECT_EQ(run.arguments, "/init");
    ActionRecord root = record(archive, 0, 3);
    EXPECT_EQ(root.keyText, "\\AtRoot") << "an empty key path means the root itself";
    // The full 32-bit value 0xFFFFFFFF is kept as a four-byte word.
    EXPECT_EQ(root.data, word(0xFFFFFFFF));
}

TEST_F(BuildTest, TextsAreWrittenInTheCodePage) {
    std::string central = std::string(R"([build]
codepage = 1250
[product]
name = "Łódź"
[[language]]
id = 1045
base = 1033
name = "Polski"
[language.strings]
4 = "Gotowe: zażółć"
[[component]]
name = "Rdzeń"
)");
    PayloadArchive archive(build(project(central)).c_str());
    // The product name is stored in code page 1250, one byte per character: four bytes for four
    // characters.
    EXPECT_EQ(archive.readText("ProductName"),
              "\xA3\xF3"
              "d\x9F");
    EXPECT_EQ(archive.readText("l\\0\\_4"), "Gotowe: za\xBF\xF3\xB3\xE6");
    // The project gives no string 6 for the new language, so it is taken from base 1033.
    EXPECT_EQ(archive.readText("l\\0\\_6"), "Installing, please wait...") << "from the base";
    EXPECT_EQ(archive.readText("0\\name"), "Rdze\xF1");
}

TEST_F(BuildTest, Utf8ProjectsKeepTheirTextsAsTheyAre) {
    std::string utf8 = R"([build]
codepage = 65001
[product]
name = "Ωmega-日本"
[[component]]
name = "Kern ✓"
)";
    // UTF-8 marks the manifest of the carried setup.exe, which the stand-in
    // stub has none of.
    if (embeddedStub(false).data == nullptr) GTEST_SKIP() << "built without the i686 setup.exe";
    BuildOptions o = options(project(utf8));
    // An empty stub makes the build use the setup.exe carried in this saddlebag, which is the only
    // one with a manifest to mark.
    o.stub.clear();
    run(o);
    PayloadArchive archive(o.output.c_str());
    // With code page 65001, texts are stored as their UTF-8 bytes, unchanged.
    EXPECT_EQ(archive.readText("ProductName"), "Ωmega-日本");
    EXPECT_EQ(archive.readText("0\\name"), "Kern ✓");
}

// The carried setup.exe's manifest says how Windows starts it and in which
// code page; the project changes it in the image the builder writes.
struct ManifestCase {
    const char* settings;
    const char* level;
    bool utf8;
};

TEST_F(BuildTest, ManifestFollowsTheExecutionLevelAndCodePage) {
    const EmbeddedStub stub = embeddedStub(false);
    if (stub.data == nullptr) GTEST_SKIP() << "built without the i686 setup.exe: " << stub.origin;
    const ManifestCase cases[] = {
        {"", "requireAdministrator", false},
        {"[install]\nexecution_level = \"asInvoker\"\n", "asInvoker", false},
        {"[install]\nexecution_level = \"highestAvailable\"\n", "highestAvailable", false},
        {"[build]\ncodepage = 65001\n", "requireAdministrator", true},
        {"[build]\ncodepage = 65001\n[install]\nexecution_level = \"asInvoker\"\n", "asInvoker",
         true},
    };
    for (const ManifestCase& c : cases) {
        BuildOptions o = options(project(std::string(c.settings) + kMinimal));
        o.stub.clear();
        run(o);
        // The test takes the first stub.size bytes of the output as the written image and reads
        // the manifest from them.
        std::string image = testing::readWholeFile(o.output).substr(0, stub.size);
        std::string manifest = builder::imageManifest(image);
        EXPECT_NE(manifest.find(std::string("level=\"") + c.level + "\""), std::string::npos)
            << c.settings << manifest;
        // The UTF-8 marker must appear exactly when the project asks for code page 65001.
        EXPECT_EQ(manifest.find(">UTF-8<") != std::string::npos, c.utf8) << c.settings << manifest;
    }
}

TEST_F(BuildTest, APlainTextLicenseBecomesRtf) {
    writeFile(dir.file("license.txt"), "Use it {freely}.\nC:\\ is yours \xC3\xA4\n");
    PayloadArchive archive(
        build(project(std::string("[dialog]\nlicense = \"license.txt\"\n") + kMinimal)).c_str());
    std::string rtf = archive.readText("EULA");
    // The RTF header names code page 1252, the code page used when the project sets none.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << rtf;
    // Braces and backslashes are escaped, each line ends in \par, and the UTF-8 character becomes
    // a \' escape of its code-page byte.
    EXPECT_NE(rtf.find("Use it \\{freely\\}.\\par\r\nC:\\\\ is yours \\'e4\\par"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(rtf.back(), '}');
}

TEST_F(BuildTest, FolderPatternsChooseFilesAndTimesComeFromTheSources) {
    writeFile(dir.file("tree/a.txt"), "a");
    writeFile(dir.file("tree/b.log"), "b");
    writeFile(dir.file("tree/sub/c.txt"), "c");
    writeFile(dir.file("tree/sub/deeper/d.txt"), "d");
    writeFile(dir.file("tree/skip/e.txt"), "e");
    // Sets the modification time to 1700000000 seconds since 1970, and the access time to 0.
    struct utimbuf when {
        0, 1700000000
    };
    ASSERT_EQ(::utime(dir.file("tree/a.txt").c_str(), &when), 0);
    PayloadArchive archive(build(project(std::string(kMinimal) + R"(
  [[component.action]]
  file = "tree"
  to = '${ProductPath}/data/'
  include = ["*.txt"]
  exclude = "skip/**"
  attributes = ["hidden", "system"]
  [[component.action]]
  file = "tree/b.log"
  to = '${ProductPath}'
  name = "renamed.log"
  attributes = []
)"))
                               .c_str());
    // include keeps only *.txt, so b.log is dropped, and exclude drops skip/. The paths come in
    // bytewise order with backslashes, and the trailing slash of `to` is dropped.
    const std::vector<std::string> expected = {
        "${ProductPath}\\data\\a.txt", "${ProductPath}\\data\\sub\\c.txt",
        "${ProductPath}\\data\\sub\\deeper\\d.txt", "${ProductPath}\\renamed.log"};
    for (size_t i = 0; i < expected.size(); ++i) {
        ActionRecord r = record(archive, 0, static_cast<int>(i));
        EXPECT_EQ(r.destination, expected[i]);
        // hidden and system give 0x2 + 0x4 = 0x6. An empty attribute list gives 0x80, the plain
        // normal attribute.
        EXPECT_EQ(r.attributes, i + 1 < expected.size() ? 0x6u : 0x80u) << expected[i];
    }
    EXPECT_EQ(archive.findEntry("0\\4"), nullptr);
    // Seconds since 1970 plus the 11644473600 seconds from 1601 to 1970, times 10^7 ticks per
    // second.
    EXPECT_EQ(ticks(record(archive, 0, 0).lastWriteTime),
              (1700000000ull + 11644473600ull) * 10000000ull)
        << "the source's modification time";
    // The renamed file is action 3 and keeps b.log's content.
    EXPECT_EQ(archive.readText("0\\3.f"), "b");
}

TEST_F(BuildTest, RepeatedFilesAreStoredOnceAndTheSavingReported) {
    const std::string repeated = std::string(40000, 'x') + "tail";
    writeFile(dir.file("tree/one.dat"), repeated);
    writeFile(dir.file("tree/sub/two.dat"), repeated);
    writeFile(dir.file("tree/sub/three.dat"), repeated);
    writeFile(dir.file("tree/other.dat"), "other");
    BuildOptions o = options(project(std::string(kMinimal) + R"(
  [[component.action]]
  file = "tree"
  to = '${ProductPath}'
)"));
    o.quiet = false;
    std::string report = run(o);
    PayloadArchive archive(o.output.c_str());
    std::vector<const ArchiveEntry*> copies;
    // The loop finds whichever three of the four actions hold the repeated content, without
    // depending on the order of the tree.
    for (int action = 0; action < 4; ++action) {
        auto key = actionFileKey(0, action);
        if (archive.readText(key.c_str()) == repeated)
            copies.push_back(archive.findEntry(key.c_str()));
    }
    ASSERT_EQ(copies.size(), 3u) << "each record still reads its own content";
    EXPECT_EQ(copies[1]->offset, copies[0]->offset);
    EXPECT_EQ(copies[2]->offset, copies[0]->offset);
    // Two of the three copies reuse the first one's stored bytes, so the saving is 2 × storedSize.
    EXPECT_NE(report.find(": 2 files repeat stored content, " +
                          std::to_string(2 * uint64_t{copies[0]->storedSize}) + " bytes saved\n"),
              std::string::npos)
        << report;
}

// ---------------------------------------------------------------- reproducible

TEST_F(BuildTest, TheSameProjectGivesTheSameBytes) {
    std::string path = exampleProject();
    std::string first = readWholeFile(build(path, "one.exe"));
    // Touch every source: the project's fixed time keeps the bytes.
    for (const auto& entry : fs::recursive_directory_iterator(dir.file("examples"))) {
        if (entry.is_regular_file())
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now());
    }
    std::string second = readWholeFile(build(path, "two.exe"));
    EXPECT_TRUE(first == second) << "two builds differ";

    // Without a fixed time in the project, SOURCE_DATE_EPOCH fixes it.
    writeFile(dir.file("f.txt"), "content");
    std::string plain = project(
        std::string(kMinimal) + "  [[component.action]]\n  file = 'f.txt'\n  to = 'C:\\x'\n",
        "plain.toml");
    // 1717243200 seconds plus 11644473600 is 13361716800 seconds since 1601, and times 10^7 that
    // is kJuneFirstNoon.
    setenv("SOURCE_DATE_EPOCH", "1717243200", 1);
    std::string a = readWholeFile(build(plain, "a.exe"));
    // Moving f.txt's time back by five hours must not change b.exe, because SOURCE_DATE_EPOCH sets
    // the time.
    fs::last_write_time(dir.file("f.txt"),
                        fs::file_time_type::clock::now() - std::chrono::hours(5));
    std::string b = readWholeFile(build(plain, "b.exe"));
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(a == b);
    PayloadArchive archive(dir.file("a.exe").c_str());
    EXPECT_EQ(ticks(record(archive, 0, 0).lastWriteTime), kJuneFirstNoon);
}

TEST_F(BuildTest, FileTimesAtTheLimitsOfTheRange) {
    writeFile(dir.file("f.txt"), "content");
    // -11644473600 is 1601 itself, which is 0 ticks, and so is the same instant written with a
    // +01:00 offset. 910692730085 + 11644473600 = 922337203685 seconds is 9223372036850000000
    // ticks, the last whole second below 2^63 ticks.
    const std::pair<const char*, uint64_t> inside[] = {
        {"-11644473600", 0},
        {"910692730085", 9223372036850000000ull},
        {"1601-01-01T01:00:00+01:00", 0},
    };
    for (const auto& [time, expected] : inside) {
        std::string path = project(std::string("[build]\nfile_time = ") + time + "\n" + kMinimal +
                                   "  [[component.action]]\n  file = 'f.txt'\n  to = 'C:\\x'\n");
        PayloadArchive archive(build(path).c_str());
        EXPECT_EQ(ticks(record(archive, 0, 0).lastWriteTime), expected) << time;
    }

    // SOURCE_DATE_EPOCH outside the range is refused before anything is read.
    std::string plain = project(kMinimal, "plain.toml");
    // The first value overflows the tick range. The second is one second before 1601.
    for (const char* epoch : {"9223372036854775807", "-11644473601"}) {
        setenv("SOURCE_DATE_EPOCH", epoch, 1);
        std::string message = errorOf([&] { build(plain); });
        EXPECT_EQ(message, std::string("SOURCE_DATE_EPOCH: ") + epoch +
                               " is outside the times a file can carry: expected from "
                               "-11644473600 to 910692730085 seconds since 1970 (years 1601 to "
                               "30828)");
    }
    unsetenv("SOURCE_DATE_EPOCH");
    builder::LoadOptions direct;
    // loadProject must refuse an out-of-range time from LoadOptions as well, not only from the
    // environment.
    direct.sourceDateEpoch = INT64_MAX;
    EXPECT_THROW(builder::loadProject(plain, direct), builder::ProjectError)
        << "the builder refuses the time when given it directly";
}

// ---------------------------------------------------------------- errors

struct ErrorCase {
    const char* what;
    const char* toml;  // after [product] and a component with one action header
    int line;          // of the project file, counted with the prefix
    // An empty setting skips that check, as for the broken TOML case. The message only has to
    // appear somewhere in the error.
    const char* setting;
    const char* message;
};

// Every case's project starts with these four lines; line 5 is the first of
// the case.
const char kErrorPrefix[] = "[product]\nname = \"P\"\n[[component]]\n[[component.action]]\n";

const ErrorCase kErrors[] = {
    {"missing source file", "file = \"nowhere.txt\"\nto = 'x'\n", 5, "component[0].action[0].file",
     "no such file or folder: \"nowhere.txt\""},
    {"unknown root", "registry = 'HKXX\\Software'\nvalue = 'v'\ntype = 'REG_SZ'\ndata = 'd'\n", 5,
     "component[0].action[0].registry",
     "unknown root \"HKXX\" (expected HKCR, HKCU, HKLM, HKU or HKCC"},
    {"unknown type", "registry = 'HKLM\\Software'\nvalue = 'v'\ntype = 'REG_QWORD'\ndata = 1\n", 7,
     "component[0].action[0].type",
     "unknown type \"REG_QWORD\" (expected REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD or "
     "REG_MULTI_SZ)"},
    {"dword that is text", "registry = 'HKLM\\S'\nvalue = 'v'\ntype = 'REG_DWORD'\ndata = '1'\n", 8,
     "component[0].action[0].data", "expected a whole number for REG_DWORD"},
    {"binary that is not hex",
     "registry = 'HKLM\\S'\nvalue = 'v'\ntype = 'REG_BINARY'\ndata = '0g'\n", 8,
     "component[0].action[0].data", "expected hex digits in pairs"},
    {"empty destination", "file = 'project.toml'\nto = ''\n", 6, "component[0].action[0].to",
     "the destination folder is empty"},
    {"empty product destination", "run = 'x'\n[install]\ndestination = ''\n", 7,
     "install.destination", "the destination folder is empty"},
    {"two files, one destination",
     "file = 'project.toml'\nto = 'C:\\App'\n[[component.action]]\nfile = 'project.toml'\n"
     "to = 'c:\\app\\'\nname = 'PROJECT.toml'\n",
     8, "component[0].action[1].file",
     "is installed twice in this component; first by component[0].action[0] on line 5"},
    {"unknown hotkey modifier", "shortcut = 'x'\ntarget = 'y'\nhotkey = 'Hyper+A'\n", 7,
     "component[0].action[0].hotkey", "unknown modifier \"Hyper\""},
    {"action without kind", "to = 'x'\n", 4, "component[0].action[0]",
     "an action names one of: file, register, typelib, registry, run, shortcut"},
    {"misspelt setting", "run = 'x'\nwehn = 'deferred'\n", 6, "component[0].action[0].wehn",
     "unknown setting (expected one of: run, arguments, when)"},
    {"language id as text", "run = 'x'\n[[language]]\nid = 'English'\n", 7, "language[0].id",
     "expected a number: the Windows language identifier, such as 1033"},
    {"string 7 with one %s",
     "run = 'x'\n[[language]]\nid = 1033\n[language.strings]\n7 = 'Need %s'\n", 9,
     "language[0].strings.7",
     "must hold exactly two %s (the required size, then the available "
     "size); it holds 1"},
    {"string 7 with %d", "run = 'x'\n[[language]]\nid = 1031\n[language.strings]\n7 = '%s %d %s'\n",
     9, "language[0].strings.7", "only %s and %% may follow a %"},
    {"language without texts",
     "run = 'x'\n[[language]]\nid = 1036\nname = 'Fran\xC3\xA7"
     "ais'\n",
     6, "language[0]", "language 1036 has no built-in texts; strings missing: 4 5 6 7"},
    {"character outside the code page", "run = 'C:\\\xE2\x82\xAC\xE2\x98\x83'\n", 5,
     "component[0].action[0].run",
     "the character \"\xE2\x98\x83\" does not exist in code page 1252"},
    {"broken TOML", "run = 'x\n", 5, "", "not valid TOML"},
    {"file time past the 64-bit limit", "run = 'x'\n[build]\nfile_time = 9223372036854775807\n", 7,
     "build.file_time", "outside the times a file can carry"},
    {"file time a second past the latest", "run = 'x'\n[build]\nfile_time = 910692730086\n", 7,
     "build.file_time", "outside the times a file can carry"},
    {"file time before 1601", "run = 'x'\n[build]\nfile_time = -11644473601\n", 7,
     "build.file_time", "outside the times a file can carry"},
    {"file date before 1601", "run = 'x'\n[build]\nfile_time = 1600-12-31T23:59:59Z\n", 7,
     "build.file_time", "outside the times a file can carry"},
};

// Combines the BuildTest folder and helpers with one ErrorCase per run.
class BuildErrorTest : public BuildTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BuildErrorTest, NamesFileLineSettingAndLeavesNoOutput) {
    const ErrorCase& c = GetParam();
    std::string path = project(std::string(kErrorPrefix) + c.toml);
    std::string out = dir.file("out.exe");
    // A failed build must leave an existing output file exactly as it was.
    testing::writeWholeFile(out, "previous installer");
    BuildOptions o = options(path, "out.exe");
    std::string message = errorOf([&] { run(o); });
    std::string where = path + ":" + std::to_string(c.line) + ":";
    // Every error begins with "path:line:", and the setting follows after ": ".
    EXPECT_EQ(message.rfind(where, 0), 0u) << c.what << ": " << message;
    if (*c.setting != '\0') {
        EXPECT_NE(message.find(std::string(": ") + c.setting + ": "), std::string::npos)
            << c.what << ": " << message;
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(readWholeFile(out), "previous installer") << c.what;
    // No ".partial" file may be left in the test folder after a refused build.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
            << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BuildErrorTest, ::testing::ValuesIn(kErrors));

TEST_F(BuildTest, LogoMustBeACompleteBitmap) {
    writeFile(dir.file("logo.png"), "\x89PNG\r\n\x1a\n....");
    std::string bmp = readWholeFile(SADDLEBAG_EXAMPLES_DIR "/hello/logo.bmp");
    writeFile(dir.file("cut.bmp"), bmp.substr(0, bmp.size() - 1));
    // The cut bitmap is one byte short of the 54 + 48 × 48 × 3 = 6966 bytes its header promises.
    const std::pair<const char*, const char*> cases[] = {
        {"logo.png",
         "\"logo.png\" is not a Windows bitmap (expected a BMP file, beginning with \"BM\")"},
        {"cut.bmp", "\"cut.bmp\" is cut short: its pixels would end at byte 6966 of 6965"},
    };
    for (const auto& [file, expected] : cases) {
        std::string path = project(std::string("[dialog]\nlogo = \"") + file + "\"\n" + kMinimal);
        std::string message = errorOf([&] { build(path); });
        EXPECT_EQ(message.rfind(path + ":2:8: dialog.logo: ", 0), 0u) << message;
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

TEST_F(BuildTest, UnknownPlaceholdersWarnAndStay) {
    std::string path =
        project(std::string(kMinimal) + "  [[component.action]]\n  run = '${ProductPth}\\a.exe'\n");
    ::testing::internal::CaptureStderr();
    PayloadArchive archive(build(path).c_str());
    std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find(path + ":6:9: warning: component[0].action[0].run: unknown "
                                   "placeholder ${ProductPth}: the installer keeps it as it is"),
              std::string::npos)
        << warnings;
    // The unknown placeholder is kept in the record exactly as written.
    EXPECT_EQ(record(archive, 0, 0).program, "${ProductPth}\\a.exe");
}

TEST_F(BuildTest, ProgramGroupPlaceholderWarnsInASilentInstaller) {
    std::string path = project(std::string("[install]\nsilent = true\n") + kMinimal +
                               "  [[component.action]]\n  shortcut = '${ProductMenu}\\App'\n"
                               "  target = 'a.exe'\n");
    ::testing::internal::CaptureStderr();
    build(path);
    std::string warnings = ::testing::internal::GetCapturedStderr();
    // In a silent installation there is no dialog to choose a program group, so a shortcut under
    // ${ProductMenu} gets a warning.
    EXPECT_NE(warnings.find("${ProductMenu} is empty in a silent installation"), std::string::npos)
        << warnings;
}

TEST_F(BuildTest, StubMustBeAWindowsProgram) {
    writeFile(dir.file("not.exe"), "ELF");
    BuildOptions o = options(project(kMinimal));
    o.stub = dir.file("not.exe");
    EXPECT_NE(errorOf([&] { run(o); }).find("not.exe: not a Windows program"), std::string::npos);
    // When the stub is refused, no output file is created.
    EXPECT_FALSE(testing::fileExists(o.output));
}

}  // namespace
}  // namespace saddlebag::commands
