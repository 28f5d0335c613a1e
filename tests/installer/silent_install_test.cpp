// setup.exe installs a silent payload end to end under wine; the installed
// files, registry values, shortcut and "Uninst.log" are compared with what the
// installer must produce. The x86_64 build runs under wine64 (wine.sh). When
// CMake found the i686 build and its runner (wine32.sh: 32-bit wine under
// qemu-i386), the same cases run with the shipped i686 setup.exe as well, and
// one more installs a payload with both builds and compares the results.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/action_record.h"
#include "payload/entry_keys.h"
#include "payload/payload_archive.h"
#include "tests/support/action_records.h"
#include "tests/support/installer_payload.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"
#include "tests/support/words.h"

namespace saddlebag {
namespace {

using testing::fileRecord;
using testing::InstallerPayload;
using testing::readWholeFile;
using testing::registryRecord;
using testing::runRecord;
using testing::shortcutRecord;
using testing::word;

// Root-key value for registry records that target the current user's hive; the expected logs show
// keys written under it as HKCU.
constexpr uint32_t kCurrentUser = 0x80000001;

// A build of setup.exe and the runner that runs it.
struct Build {
    // Label for the build; it also becomes the test-name suffix and the key of that build's wine
    // session.
    std::string name;
    // Host path of the setup.exe stub that each test appends its payload to.
    std::string stub;
    std::string runner;  // a command with wine.sh's interface
};

// Lets gtest print a failing parameter as its name and stub path instead of raw bytes.
void PrintTo(const Build& build, std::ostream* out) {
    *out << build.name << " (" << build.stub << ")";
}

// The x86_64 build is always present, so it is the reference in the cross-build comparison.
Build x8664Build() {
    return {"x86_64", SADDLEBAG_STUB_X64, SADDLEBAG_WINE_SCRIPT};
}

// Lists the builds that SilentInstall is instantiated with: x86_64 first, then i686 only when
// CMake defined its stub.
std::vector<Build> builds() {
    std::vector<Build> list{x8664Build()};
#ifdef SADDLEBAG_STUB_X86
    // Appended last, so builds().back() is this build whenever the macro is defined.
    list.push_back({"i686", SADDLEBAG_STUB_X86, SADDLEBAG_WINE32_RUNNER});
#endif
    return list;
}

// One wine prefix per build for the whole program, made when a test first
// asks for it.
class WineEnvironment : public ::testing::Environment {
public:
    // Runs once before any test, so the folder exists before session() first uses it.
    void SetUp() override { folder = std::make_unique<testing::TempDir>(); }
    // Sessions are cleared before the folder is reset, so each session's destructor stops its
    // prefix's server while the prefix is still on disk.
    void TearDown() override {
        sessions.clear();
        folder.reset();
    }
    // Prefixes are made lazily, so a run that filters to one build never pays for the other's
    // prefix. Each build name gets its own subfolder and keeps one prefix for every test in the
    // program.
    static testing::WineSession* session(const Build& build) {
        // operator[] inserts an empty pointer on first use; that empty pointer is what marks a
        // prefix as not yet made.
        std::unique_ptr<testing::WineSession>& session = sessions[build.name];
        if (!session) {
            std::string place = folder->file(build.name);
            std::filesystem::create_directories(place);
            session = std::make_unique<testing::WineSession>(place, build.runner);
        }
        return session.get();
    }
    // Static, so installTwin can reach the sessions without a fixture; the global environment's
    // SetUp and TearDown manage both members.
    static std::unique_ptr<testing::TempDir> folder;
    static std::map<std::string, std::unique_ptr<testing::WineSession>> sessions;
};
std::unique_ptr<testing::TempDir> WineEnvironment::folder;
std::map<std::string, std::unique_ptr<testing::WineSession>> WineEnvironment::sessions;

// Each test runs once per build; all tests of a build share one prefix, so they use distinct
// product folders and installer names.
class SilentInstall : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        wine = WineEnvironment::session(GetParam());
        // A failed fatal assertion in SetUp skips the test body, so no test runs against a broken
        // prefix.
        ASSERT_TRUE(wine->ready()) << "no wine prefix for " << GetParam().name;
    }
    // The installer is the build's stub with the payload written after it; it lives in the test's
    // own temp folder.
    std::string buildInstaller(const InstallerPayload& payload, const std::string& name) {
        return payload.write(GetParam().stub, dir.file(name));
    }
    // Returns reg.exe's standard output, so callers search the text for the expected data instead
    // of parsing it.
    std::string regQuery(const std::string& key, const std::string& value) {
        // The key and value name are quoted because they contain spaces, such as the "Saddle Test"
        // uninstall key.
        wine->run("C:\\windows\\system32\\reg.exe", "query '" + key + "' /v '" + value + "'");
        return wine->lastOutput();
    }
    testing::TempDir dir;
    testing::WineSession* wine = nullptr;
};

// One payload covers selection, gaps, short records and every action kind; Uninst.log is then
// compared byte for byte.
TEST_P(SilentInstall, InstallsSelectedComponentsAndWritesTheLog) {
    const FileTimeValue written{0xD53E8000u, 0x01D9A1B2u};  // some time in 2023
    std::string content(5000, 'c');
    InstallerPayload payload;
    // Stored as uninst.exe in the product folder; the test later reads back exactly these bytes.
    payload.data(keys::kUninstaller, "MZ uninstaller stand-in");
    payload.entry(keys::kProductName, "Saddle Test");
    payload.entry(keys::kCompanyName, "Saddle Co");
    payload.entry(keys::kProductVersion, "1.0");
    // ${ProductName} is expanded inside ProductPath, so every ${ProductPath} below becomes
    // C:\Saddle Test.
    payload.entry(keys::kProductPath, "C:\\${ProductName}");
    payload.entry(keys::kFlags, word(1));
    // The preamble goes into the log after a "1 " prefix, with its inner CRLF kept, as the
    // expected log shows.
    payload.entry(keys::kUninstallerPreamble, "line one\r\nline two");

    // Flags 3 mark the component as both listed and selected, combining the two bits used by
    // components 1 and 2.
    payload.component(0, "Core", 3);
    payload.file(0, 0, fileRecord("${ProductPath}\\bin\\tool.dat", 0x21, written), content);
    // These two records leave no line in the expected log, and record 3 still runs after them.
    payload.rawRecord(0, 1, word(1));
    payload.rawRecord(0, 2, word(9) + "ignored");
    // Type 1 is REG_SZ; the data carries an explicit NUL and trailing bytes after the path.
    payload.record(0, 3,
                   registryRecord(kCurrentUser, "Software\\SaddleTest\\Path", 1,
                                  std::string("${ProductPath}\0junk", 19)));
    payload.record(0, 4,
                   registryRecord(kCurrentUser, "Software\\SaddleTest\\Multi", 7,
                                  std::string("${ProductName}\0x\0\0", 18)));
    // Type 4 is REG_DWORD. The name "@" stands for the key's default value: the log lists it as
    // "HKCU\Software\SaddleTest\" with an empty name.
    payload.record(0, 5, registryRecord(kCurrentUser, "Software\\SaddleTest\\@", 4, word(42)));
    ActionRecord shortcut = shortcutRecord("${ProductPath}\\Tool", "${ProductPath}\\bin\\tool.dat");
    // The shortcut file is Tool.lnk; the test checks only its header, not the icon.
    shortcut.iconIndex = -1;
    payload.record(0, 6, shortcut);
    // A file under ${TempPath} is installed, used during the run and removed; the loop over
    // drive_c/users checks that nothing remains.
    payload.file(0, 7, fileRecord("${TempPath}\\saddle-e2e\\helper.dll", 0x20, written),
                 "temporary helper");
    // The last argument 0 makes the installer wait for cmd.exe, so waited.txt must exist when
    // setup.exe returns.
    payload.record(
        0, 8,
        runRecord("${SystemPath}\\cmd.exe", "/c echo waited> \"${ProductPath}\\waited.txt\"", 0));
    // The last argument 1 defers the program until after the run, so the test polls for
    // deferred.txt instead of expecting it at once.
    payload.record(0, 9,
                   runRecord("${SystemPath}\\cmd.exe",
                             "/c echo deferred> \"${ProductPath}\\deferred.txt\"", 1));
    // Indexes 10 and 11 are absent, so this record is never reached: the installer stops reading a
    // component's records at the first missing index.
    payload.file(0, 12, fileRecord("${ProductPath}\\never.txt", 0x20, written), "never");

    payload.componentFlags(1, 1);  // listed, not selected
    payload.file(1, 0, fileRecord("${ProductPath}\\docs.txt", 0x20, written), "docs");
    payload.componentFlags(2, 2);  // selected, not listed
    payload.record(2, 0,
                   registryRecord(kCurrentUser, "Software\\SaddleTest\\Hidden\\Value", 1,
                                  std::string("yes\0", 4)));
    payload.componentFlags(3, 2);
    // A record shorter than its kind needs is skipped and the next index still runs, as the After
    // value in the log shows.
    payload.rawRecord(3, 0, word(0) + "short");  // cut short: skipped
    payload.record(
        3, 1,
        registryRecord(kCurrentUser, "Software\\SaddleTest\\After", 1, std::string("1\0", 2)));
    // The name matters only on the host; each test uses its own name within its temp folder.
    std::string installer = buildInstaller(payload, "setup.exe");

    ASSERT_EQ(wine->run(installer), 0);

    const std::string uninstallKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Saddle Test";
    // The log lists entries in the reverse of creation order, so the uninstaller removes values
    // before their keys and files before their folders. The leading digit gives the kind: 1
    // preamble, 2 folder, 3 file, 5 key, 6 value. The uninstall registration is written last, so
    // it comes first.
    std::string expectedLog =
        "Saddle Test\r\n"
        "1 line one\r\nline two\r\n"
        "3 C:\\Saddle Test\\Uninst.log\r\n"
        "3 C:\\Saddle Test\\uninst.exe\r\n"
        "6 HKLM\\" +
        uninstallKey +
        "\\DisplayName\r\n"
        "6 HKLM\\" +
        uninstallKey +
        "\\SaddlebagLogDigest\r\n"
        "6 HKLM\\" +
        uninstallKey +
        "\\UninstallString\r\n"
        "5 HKLM\\" +
        uninstallKey +
        "\r\n"
        "6 HKCU\\Software\\SaddleTest\\After\r\n"
        "6 HKCU\\Software\\SaddleTest\\Hidden\\Value\r\n"
        "5 HKCU\\Software\\SaddleTest\\Hidden\r\n"
        "3 C:\\Saddle Test\\Tool.lnk\r\n"
        "6 HKCU\\Software\\SaddleTest\\\r\n"
        "6 HKCU\\Software\\SaddleTest\\Multi\r\n"
        "6 HKCU\\Software\\SaddleTest\\Path\r\n"
        "5 HKCU\\Software\\SaddleTest\r\n"
        "3 C:\\Saddle Test\\bin\\tool.dat\r\n"
        "2 C:\\Saddle Test\\bin\r\n"
        "2 C:\\Saddle Test\r\n";
    // Temp files, run records and the unselected component leave no line in the log.
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\Uninst.log")), expectedLog);

    std::string tool = wine->hostPath("C:\\Saddle Test\\bin\\tool.dat");
    EXPECT_EQ(readWholeFile(tool), content);
    struct stat info;
    ASSERT_EQ(::stat(tool.c_str(), &info), 0);
    // Attribute 0x21 includes the read-only bit, which wine shows as no write permission bits on
    // the host.
    EXPECT_EQ(info.st_mode & 0222, 0u) << "read-only attribute";
    // A FILETIME counts 100 ns ticks since 1601. Dividing by 10,000,000 gives seconds, and
    // subtracting 11644473600 moves them to the Unix epoch that st_mtime uses.
    uint64_t fileTime = (uint64_t{written.high} << 32) | written.low;
    EXPECT_EQ(static_cast<int64_t>(info.st_mtime),
              static_cast<int64_t>(fileTime / 10000000 - 11644473600ull));
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\uninst.exe")),
              "MZ uninstaller stand-in");
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\waited.txt")), "waited\r\n")
        << "the installer waited for the program before it went on";
    // A shell link begins with its header size 0x4C as a little-endian 32-bit value, which is 'L'
    // followed by three zero bytes.
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\Tool.lnk")).substr(0, 4),
              std::string("L\0\0\0", 4));
    // Component 1 is listed but not selected, so a silent run installs none of its files.
    EXPECT_FALSE(testing::fileExists(wine->hostPath("C:\\Saddle Test\\docs.txt")))
        << "unselected component";
    EXPECT_FALSE(testing::fileExists(wine->hostPath("C:\\Saddle Test\\never.txt")))
        << "after a gap";
    // ${TempPath} resolves below the users folder of the prefix, so this walk covers the helper
    // and its saddle-e2e folder.
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(wine->prefix() + "/drive_c/users")) {
        EXPECT_EQ(entry.path().string().find("saddle-e2e"), std::string::npos)
            << "temporary items remain";
    }
    // Polls up to 50 times, 100 ms apart, so the deferred program gets about five seconds to write
    // its file.
    bool deferredRan = false;
    for (int i = 0; i < 50 && !deferredRan; ++i) {
        deferredRan = testing::fileExists(wine->hostPath("C:\\Saddle Test\\deferred.txt"));
        if (!deferredRan) ::usleep(100000);
    }
    EXPECT_TRUE(deferredRan) << "the deferred program started after the run";

    // The ${ProductPath} placeholder in the value's data must be expanded before it is written.
    EXPECT_NE(regQuery("HKCU\\Software\\SaddleTest", "Path").find("C:\\Saddle Test"),
              std::string::npos)
        << wine->lastOutput();
    // The uninstall entry runs the uninstaller with the log's path as its argument, both quoted
    // because of the space.
    EXPECT_NE(regQuery("HKLM\\" + uninstallKey, "UninstallString")
                  .find("\"C:\\Saddle Test\\Uninst.exe\" \"C:\\Saddle Test\\Uninst.log\""),
              std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery("HKLM\\" + uninstallKey, "DisplayName").find("Saddle Test"),
              std::string::npos);
}

// Files a and c have identical content, and b differs only by a trailing "!". Only a and c may
// share stored bytes.
TEST_P(SilentInstall, FilesSharingStoredBytesInstallAlike) {
    std::string repeated;
    // The 97 distinct lines repeat, so the content compresses well and is large enough for the
    // sharing to matter.
    for (int i = 0; i < 3000; ++i) repeated += "line " + std::to_string(i % 97) + "\r\n";
    InstallerPayload payload;
    payload.entry(keys::kProductName, "Shared");
    payload.entry(keys::kFlags, word(1));
    payload.componentFlags(0, 2);
    payload.file(0, 0, fileRecord("C:\\Shared\\a.txt"), repeated);
    payload.file(0, 1, fileRecord("C:\\Shared\\b.txt"), repeated + "!");
    payload.file(0, 2, fileRecord("C:\\Shared\\sub\\c.txt"), repeated);
    std::string installer = buildInstaller(payload, "shared.exe");
    {
        // The archive is read in its own scope, so it is closed before wine runs the same file.
        PayloadArchive archive(installer.c_str());
        const ArchiveEntry* a = archive.findEntry(actionFileKey(0, 0).c_str());
        const ArchiveEntry* c = archive.findEntry(actionFileKey(0, 2).c_str());
        ASSERT_TRUE(a != nullptr && c != nullptr);
        // Equal offsets show that both entries point at one stored copy; the install below then
        // checks that each file still gets the full content.
        ASSERT_EQ(a->offset, c->offset) << "the repeated content is stored once";
    }

    ASSERT_EQ(wine->run(installer), 0);
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Shared\\a.txt")), repeated);
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Shared\\b.txt")), repeated + "!");
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Shared\\sub\\c.txt")), repeated);
}

TEST_P(SilentInstall, ProgramsWithoutUsablePayloadEndWith1620) {
    // 1620 as the shell sees it: the low eight bits.
    const int kDamaged = 1620 & 0xFF;
    // The bare stub is copied, so the shared stub file stays as it is.
    std::string plain = dir.file("plain.exe");
    std::filesystem::copy_file(GetParam().stub, plain);
    EXPECT_EQ(wine->run(plain, "/S"), kDamaged) << "no payload: nothing is installed";

    InstallerPayload payload;
    payload.entry(keys::kProductName, "Damaged");
    payload.entry(keys::kFlags, word(1));
    payload.componentFlags(0, 2);
    payload.record(0, 0, fileRecord("C:\\Damaged\\x.txt"));
    std::string installer = buildInstaller(payload, "damaged.exe");
    std::string bytes = readWholeFile(installer);
    // XOR with 0x55 always changes the byte. Twenty bytes from the end falls inside the archive's
    // directory, per the comment, so the payload no longer reads as valid.
    bytes[bytes.size() - 20] =
        static_cast<char>(bytes[bytes.size() - 20] ^ 0x55);  // inside the directory
    testing::writeWholeFile(installer, bytes);
    EXPECT_EQ(wine->run(installer), kDamaged);
    // A damaged payload must stop the installer before it creates the product folder.
    EXPECT_FALSE(testing::fileExists(wine->hostPath("C:\\Damaged")));
}

// The lambda names each instance after its build, for example
// Builds/SilentInstall.InstallsSelectedComponentsAndWritesTheLog/x86_64.
INSTANTIATE_TEST_SUITE_P(Builds, SilentInstall, ::testing::ValuesIn(builds()),
                         [](const ::testing::TestParamInfo<Build>& build) {
                             return build.param.name;
                         });

#ifdef SADDLEBAG_STUB_X86
// The bytes of a literal, inner NULs included.
template <size_t N>
std::string raw(const char (&literal)[N]) {
    // N counts the literal's terminating NUL, so N - 1 keeps every written byte, inner NULs
    // included, and drops only the terminator.
    return std::string(literal, N - 1);
}

// Text that compresses well but not trivially: words drawn by a fixed
// generator, so the decoder's every stage has work to do.
std::string generatedText(size_t size) {
    // Ten words, so (state >> 16) % 10 picks each with an index in range.
    static const char* const words[] = {"saddle", "bag",  "install", "payload", "0x7f",
                                        "\r\n",   "stub", "    ",    "Z",       "quantum"};
    std::string text;
    uint32_t state = 12345;
    while (text.size() < size) {
        // A linear congruential step with a fixed seed, so both builds get byte-identical text
        // within one run.
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 10];
        // About one step in seven also adds a byte taken from the top bits, which can be any
        // value, so the text is not limited to the word list.
        if ((state >> 8) % 7 == 0) text.push_back(static_cast<char>(state >> 24));
    }
    // The last word may overshoot, so the text is cut to exactly size bytes.
    text.resize(size);
    return text;
}

// Bytes from a fixed-seed xorshift generator that barely compress, so the install also covers data
// stored without useful compression.
std::string noise(size_t size) {
    std::string bytes(size, '\0');
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (char& c : bytes) {
        // The three shifts 13, 7 and 17 form one xorshift64 step; each output byte is the top byte
        // of the new state.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 56);
    }
    return bytes;
}

// The folder placeholders the installer fills from the system.
const char* const kFolderPlaceholders[] = {
    "CommonProgramsMenu", "CommonStartMenu", "CommonStartupMenu", "UserProgramsMenu",
    "UserStartMenu",      "UserStartupMenu", "DesktopPath",       "FontsPath",
    "MyDocumentsPath",    "SystemPath",      "WindowsPath",       "TempPath",
    "ProgramsPath",       "CommonFiles"};

// The payload that both builds install: files in the data area and in the solid
// block, registry values of every kind, the folder placeholders, a shortcut,
// a program waited for, a temporary file and the uninstaller registration.
constexpr FileTimeValue kTwinWritten{0x2A5F1000u, 0x01D7C3E4u};  // some time in 2021

// Both builds call this with the same inputs, so any difference in their results comes from the
// builds themselves.
void addTwinPayload(InstallerPayload& payload, const std::string& text, const std::string& random) {
    const FileTimeValue written = kTwinWritten;
    payload.data(keys::kUninstaller, "MZ twin uninstaller");
    payload.entry(keys::kProductName, "Saddle Twin");
    payload.entry(keys::kProductPath, "C:\\${ProductName}");
    payload.entry(keys::kFlags, word(1));
    payload.component(0, "All", 3);
    payload.file(0, 0, fileRecord("${ProductPath}\\data\\text.txt", 0x20, written), text);
    payload.file(0, 1, fileRecord("${ProductPath}\\data\\deep\\er\\noise.bin", 0x01, written),
                 random);
    payload.file(0, 2, fileRecord("${ProductPath}\\data\\empty", 0x20, written), "");
    payload.file(0, 3, fileRecord("${TempPath}\\saddle-twin\\scratch.tmp", 0x20, written),
                 "scratch");
    // Files use indexes 0 to 3; the remaining records continue from 4 with no gap, because a
    // missing index stops the component.
    int index = 4;
    // Each call takes the next index, so adding or removing a record never leaves a gap.
    auto add = [&](const ActionRecord& record) { payload.record(0, index++, record); };
    add(registryRecord(kCurrentUser, "Software\\SaddleTwin\\Text", 1,
                       raw("${ProductName} in ${ProductPath}\0tail")));
    // Type 2 is REG_EXPAND_SZ; %SystemRoot% stays literal while ${ProductName} is expanded.
    add(registryRecord(kCurrentUser, "Software\\SaddleTwin\\Expand", 2,
                       raw("%SystemRoot%\\${ProductName}\0")));
    add(registryRecord(kCurrentUser, "Software\\SaddleTwin\\Multi", 7,
                       raw("one\0${ProductPath}\0\0")));
    add(registryRecord(kCurrentUser, "Software\\SaddleTwin\\Number", 4, word(0xDEADBEEF)));
    add(registryRecord(kCurrentUser, "Software\\SaddleTwin\\Raw", 3, raw("\x00\x01\xfe\xff raw")));
    add(registryRecord(kCurrentUser, "Software\\SaddleTwin\\Deep\\Er\\@", 1, raw("default\0")));
    // Each placeholder is written as its own REG_SZ value named after it, so reg.exe output shows
    // what the installer resolved for every system folder.
    for (const char* name : kFolderPlaceholders) {
        std::string data = std::string("${") + name + "}";
        add(registryRecord(kCurrentUser, std::string("Software\\SaddleTwin\\Folders\\") + name, 1,
                           data + std::string(1, '\0')));
    }
    ActionRecord shortcut =
        shortcutRecord("${ProductPath}\\Text", "${ProductPath}\\data\\text.txt");
    shortcut.arguments = "/view";
    shortcut.description = "the text";
    shortcut.workingDirectory = "${ProductPath}\\data";
    shortcut.showCommand = 3;
    add(shortcut);
    add(runRecord("${SystemPath}\\cmd.exe", "/c echo ran> \"${ProductPath}\\ran.txt\"", 0));
}

// A shortcut without its item ID list: the list holds the DOS times of the
// folders on the way to the target, made during the run, so it differs from
// run to run. What stays names the target, arguments, working folder and the
// rest.
std::string withoutItemIdList(const std::string& link) {
    // 0x4C is the fixed size of the shell link header; the item ID list, when present, follows it
    // with a two-byte little-endian size.
    constexpr size_t kHeaderSize = 0x4C;
    // Bit 0 of the flags at offset 0x14 says whether an item ID list is present; without it, or
    // when the link is too short to hold the size, the bytes are returned unchanged.
    if (link.size() < kHeaderSize + 2 || (static_cast<uint8_t>(link[0x14]) & 1) == 0) return link;
    // Example: size bytes 0x30 0x01 give listSize 0x130.
    size_t listSize = static_cast<uint8_t>(link[kHeaderSize]) |
                      static_cast<size_t>(static_cast<uint8_t>(link[kHeaderSize + 1])) << 8;
    // With listSize 0x130, bytes 0x4C to 0x17D (the size field and the list) are dropped. std::min
    // keeps substr in range when the list claims more bytes than the file has.
    return link.substr(0, kHeaderSize) +
           link.substr(std::min(link.size(), kHeaderSize + 2 + listSize));
}

// One item below the product folder.
struct ItemState {
    // Compared as well, so an empty folder or a file standing in for a folder would count as a
    // difference.
    bool folder = false;
    bool writable = false;
    int64_t written = -1;  // only for the files whose records set the time
    std::string bytes;     // shortcuts without their item ID list
    // Every field takes part, so equal items agree on kind, write permission, time and content.
    bool operator==(const ItemState& other) const {
        return folder == other.folder && writable == other.writable && written == other.written &&
               bytes == other.bytes;
    }
};

// What one build left behind: the log, the items below the product folder and
// the registry keys it wrote.
struct InstallResult {
    // Stays -1 when the build's prefix is not ready, so the comparison fails instead of matching
    // two empty results.
    int exitCode = -1;
    std::string log;
    std::map<std::string, ItemState> items;  // by path relative to the product folder
    std::string productKeys;
    std::string uninstallKey;
};

// Both builds may share dir because each installer file name includes the build name; each build
// installs into its own prefix.
InstallResult installTwin(const Build& build, const std::string& text, const std::string& random,
                          const testing::TempDir& dir) {
    InstallResult result;
    testing::WineSession* wine = WineEnvironment::session(build);
    // Returns the default result with empty items and log, which the test's assertions then
    // report.
    if (!wine->ready()) return result;
    InstallerPayload payload;
    addTwinPayload(payload, text, random);
    std::string installer = payload.write(build.stub, dir.file("twin-" + build.name + ".exe"));
    result.exitCode = wine->run(installer);

    result.log = readWholeFile(wine->hostPath("C:\\Saddle Twin\\Uninst.log"));
    std::string root = wine->hostPath("C:\\Saddle Twin");
    if (std::filesystem::exists(root)) {
        for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // Paths are host paths relative to the root, so they use '/' and look like
            // "data/deep/er/noise.bin".
            std::string relative = std::filesystem::relative(entry.path(), root).string();
            struct stat info;
            if (::stat(entry.path().c_str(), &info) != 0) continue;
            ItemState& item = result.items[relative];
            item.folder = S_ISDIR(info.st_mode);
            item.writable = (info.st_mode & 0222) != 0;
            if (item.folder) continue;
            // The records set the data files' times; the other files are made now.
            if (relative.rfind("data/", 0) == 0) item.written = static_cast<int64_t>(info.st_mtime);
            item.bytes = readWholeFile(entry.path().string());
            // Only the item ID list is removed, so the target, arguments, description, working
            // folder and show command are still compared.
            if (entry.path().extension() == ".lnk") item.bytes = withoutItemIdList(item.bytes);
        }
    }
    // A recursive query returns every value under the product key, including the folder
    // placeholders, as one text that the test compares in full.
    wine->run("C:\\windows\\system32\\reg.exe", "query 'HKCU\\Software\\SaddleTwin' /s");
    result.productKeys = wine->lastOutput();
    wine->run("C:\\windows\\system32\\reg.exe",
              "query 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Saddle "
              "Twin' /s");
    result.uninstallKey = wine->lastOutput();
    return result;
}

// The x86_64 result is checked on its own first, then every part of the i686 result must match it.
TEST(SilentInstallAcrossBuilds, I686InstallsWhatX8664Installs) {
    testing::TempDir dir;
    const std::string text = generatedText(1 << 20);
    const std::string random = noise(70000);
    InstallResult reference = installTwin(x8664Build(), text, random, dir);
    // builds().back() is the i686 build here, because this test only exists when
    // SADDLEBAG_STUB_X86 is defined.
    InstallResult shipped = installTwin(builds().back(), text, random, dir);

    // The reference is a full installation, so equal results mean something.
    ASSERT_EQ(reference.exitCode, 0);
    // Ten items: data, data/deep, data/deep/er, the three data files, ran.txt, Text.lnk,
    // uninst.exe and Uninst.log. The temp scratch file lies outside the product folder.
    ASSERT_EQ(reference.items.size(), 10u);
    const ItemState& textFile = reference.items["data/text.txt"];
    EXPECT_TRUE(textFile.bytes == text);
    // The same FILETIME-to-Unix conversion as in the single-build test; only files under data/
    // record a time.
    uint64_t fileTime = (uint64_t{kTwinWritten.high} << 32) | kTwinWritten.low;
    EXPECT_EQ(textFile.written, static_cast<int64_t>(fileTime / 10000000 - 11644473600ull));
    const ItemState& noiseFile = reference.items["data/deep/er/noise.bin"];
    EXPECT_TRUE(noiseFile.bytes == random);
    EXPECT_FALSE(noiseFile.writable);
    EXPECT_TRUE(reference.items["data/deep"].folder);
    EXPECT_EQ(reference.items["data/empty"].bytes, "");
    EXPECT_EQ(reference.items["ran.txt"].bytes, "ran\r\n");
    const std::string& link = reference.items["Text.lnk"].bytes;
    EXPECT_EQ(link.substr(0, 4), std::string("L\0\0\0", 4));
    EXPECT_NE(link.find("C:\\Saddle Twin\\data\\text.txt"), std::string::npos);
    EXPECT_NE(reference.log.find("3 C:\\Saddle Twin\\data\\deep\\er\\noise.bin\r\n"),
              std::string::npos)
        << reference.log;
    // The log read through the Windows path and the one found by the folder walk are the same
    // file.
    EXPECT_EQ(reference.items["Uninst.log"].bytes, reference.log);
    EXPECT_NE(reference.productKeys.find("0xdeadbeef"), std::string::npos) << reference.productKeys;
    EXPECT_NE(reference.productKeys.find("SystemPath    REG_SZ    C:\\windows\\system32"),
              std::string::npos)
        << reference.productKeys;
    EXPECT_NE(reference.uninstallKey.find("\"C:\\Saddle Twin\\Uninst.log\""), std::string::npos)
        << reference.uninstallKey;

    // The shipped build does exactly the same. In a win32 prefix no path
    // differs: the i686 program sees C:\windows\system32 and C:\Program Files as
    // the x86_64 one does in its win64 prefix.
    EXPECT_EQ(shipped.exitCode, 0);
    EXPECT_EQ(shipped.log, reference.log) << "Uninst.log";
    EXPECT_EQ(shipped.items.size(), reference.items.size());
    // Iterating the reference finds items missing from the i686 result; the size check above also
    // catches extra ones.
    for (const auto& [path, item] : reference.items) {
        auto found = shipped.items.find(path);
        ASSERT_NE(found, shipped.items.end()) << path << " is missing";
        EXPECT_TRUE(found->second == item) << path << " differs";
    }
    EXPECT_EQ(shipped.productKeys, reference.productKeys);
    EXPECT_EQ(shipped.uninstallKey, reference.uninstallKey);
}
#endif
}  // namespace
}  // namespace saddlebag

// gtest takes ownership of the environment; its SetUp runs before the first test, which session()
// relies on.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new saddlebag::WineEnvironment);
    return RUN_ALL_TESTS();
}
