// The operations that change the machine, on the real Win32 API, with the
// reports each one gives.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/install_operations.h"
#include "engine/program_launch.h"
#include "tests/support/reader_fixtures.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using Reports = std::vector<std::pair<int32_t, std::string>>;

// Collects each report as a code and path pair, and each failure, in call order, while
// pumpMessages does nothing. Tests can then compare the exact sequence.
class RecordingOperations : public InstallOperations {
public:
    // path names the installer whose payload entries extractEntryToFile reads.
    explicit RecordingOperations(const char* path) : InstallOperations(path) {}
    void onRecord(int32_t code, const std::string& text) override {
        reports.emplace_back(code, text);
    }
    void onFailure(const InstallFailure& failure) override { failures.push_back(failure); }
    void pumpMessages() override {}
    Reports reports;
    std::vector<InstallFailure> failures;
};

std::string fixture(const char* name) {
    return std::string(SADDLEBAG_FIXTURES_DIR) + "/reader/" + name;
}

// Each test runs between OleInitialize and OleUninitialize, since shortcuts are saved and read
// back through COM shell link objects.
class Operations : public ::testing::Test {
protected:
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
    testing::TempDir dir;
    // ops reads from the written.exe fixture, whose entry 0\0.f holds the content that the
    // extraction test compares.
    RecordingOperations ops{fixture("written.exe").c_str()};
};

TEST_F(Operations, DirectoriesAreCreatedOutermostFirstWithBackslashes) {
    std::string root = dir.path();
    ops.createParentDirectories(root + "\\a\\b\\f.txt");
    // Code 2 marks each folder created, outermost first. The temporary root already exists and is
    // not reported.
    EXPECT_EQ(ops.reports, (Reports{{2, root + "\\a"}, {2, root + "\\a\\b"}}));
    ops.reports.clear();
    // Here a already exists, so only c and d are reported, and the forward slashes are turned into
    // backslashes.
    ops.createParentDirectories(root + "/a/c/d/f.txt");
    EXPECT_EQ(ops.reports, (Reports{{2, root + "\\a\\c"}, {2, root + "\\a\\c\\d"}}))
        << "existing parts pass silently; slashes become backslashes";
    EXPECT_TRUE(ops.failures.empty())
        << "the drive and existing folders are no failure: " << ops.failures.front().path;
    EXPECT_TRUE(GetFileAttributesA((root + "\\a\\c\\d").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Operations, ExtractsAnEntryAndReportsTheFileAfterItsFolders) {
    std::string target = dir.path() + "\\new\\content.txt";
    EXPECT_TRUE(ops.extractEntryToFile("0\\0.f", target));
    // Code 3 marks the written file, reported after the folder it needed.
    EXPECT_EQ(ops.reports, (Reports{{2, dir.path() + "\\new"}, {3, target}}));
    EXPECT_EQ(testing::readWholeFile(target), testing::compressedFileContent());
    ops.reports.clear();
    // A missing entry still creates its folder first. The call returns false, the folder report
    // stays, and no failure is recorded.
    EXPECT_FALSE(ops.extractEntryToFile("missing.f", dir.path() + "\\other\\x"));
    EXPECT_EQ(ops.reports, (Reports{{2, dir.path() + "\\other"}}))
        << "folders made before stay reported";
    EXPECT_TRUE(ops.failures.empty()) << "an entry that does not exist writes nothing";
}

// Reads one value of up to 256 bytes into data and returns its type. It returns 0 (REG_NONE, which
// no case uses) when the key or value cannot be read.
DWORD queryValue(HKEY root, const char* key, const char* name, std::string* data) {
    HKEY handle;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    char buffer[256];
    DWORD type = 0, size = sizeof buffer;
    LONG result =
        RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS) return 0;
    data->assign(buffer, size);
    return type;
}

TEST_F(Operations, RegistryValuesOfEveryTypeAndTheirReports) {
    const uint32_t kCurrentUser = 0x80000001;
    const char* key = "Software\\SaddlebagTest\\Values";
    // Leftovers from an earlier run are deleted first, so the key is new and its creation gets
    // reported.
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    HKEY parent = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\SaddlebagTest", &parent), ERROR_SUCCESS);
    RegCloseKey(parent);
    struct Value {
        const char* name;
        uint32_t type;
        // data includes the terminators: one NUL for the string types and a double NUL closing the
        // multi-string. A name of "@" stands for the default value.
        std::string data;
    } values[] = {{"Text", REG_SZ, std::string("abc\0", 4)},
                  {"Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15)},
                  {"Binary", REG_BINARY, std::string("\0\1\2\xFF", 4)},
                  {"Number", REG_DWORD, std::string("\x2A\0\0\0", 4)},
                  {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
                  {"@", REG_SZ, std::string("default\0", 8)}};
    for (const Value& v : values) {
        // The last backslash-separated segment is the value name, and the rest is the key.
        ops.setRegistryValue(kCurrentUser, std::string(key) + "\\" + v.name, v.type, v.data.data(),
                             static_cast<uint32_t>(v.data.size()));
    }
    // Only the first call creates the key, so one code 5 report comes first, followed by one code
    // 6 report for each value.
    Reports expected{{5, std::string("HKCU\\") + key}};
    for (const Value& v : values) {
        // "@" maps to the empty name, so that value's report ends in a backslash.
        std::string name = std::string(v.name) == "@" ? "" : v.name;
        expected.emplace_back(6, std::string("HKCU\\") + key + "\\" + name);
        std::string read;
        EXPECT_EQ(queryValue(HKEY_CURRENT_USER, key, name.c_str(), &read), v.type) << v.name;
        EXPECT_EQ(read, v.data) << v.name;
    }
    EXPECT_EQ(ops.reports, expected)
        << "code 5 only for the new key; the default value ends in a backslash";

    ops.reports.clear();
    // A path without a backslash has no key part and yields no report.
    ops.setRegistryValue(kCurrentUser, "NoBackslash", REG_SZ, "x", 2);
    EXPECT_TRUE(ops.reports.empty());
    ops.setRegistryValue(0x80000003, ".DEFAULT\\Software\\SaddlebagTest\\V", REG_SZ, "x", 2);
    ASSERT_FALSE(ops.reports.empty());
    EXPECT_EQ(ops.reports.back(),
              std::make_pair(6, std::string("???.DEFAULT\\Software\\SaddlebagTest\\V")));
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

TEST_F(Operations, EveryKeyLevelAValueCreatesIsReportedOutermostFirst) {
    const uint32_t kCurrentUser = 0x80000001;
    const std::string levels = "Software\\SaddlebagTest\\Levels";
    // Keys are deleted innermost first, because RegDeleteKeyA cannot delete a key that has
    // subkeys.
    RegDeleteKeyA(HKEY_CURRENT_USER, (levels + "\\One\\Two").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (levels + "\\One").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, levels.c_str());
    HKEY parent = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\SaddlebagTest", &parent), ERROR_SUCCESS);
    RegCloseKey(parent);

    ops.setRegistryValue(kCurrentUser, levels + "\\One\\Two\\V", REG_SZ, "x", 2);
    const std::string hkcu = "HKCU\\" + levels;
    // All three levels below SaddlebagTest are missing, so each one is reported with code 5, from
    // the outermost inward, before the value.
    EXPECT_EQ(ops.reports, (Reports{{5, hkcu},
                                    {5, hkcu + "\\One"},
                                    {5, hkcu + "\\One\\Two"},
                                    {6, hkcu + "\\One\\Two\\V"}}));
    ops.reports.clear();
    RegDeleteKeyA(HKEY_CURRENT_USER, (levels + "\\One\\Two").c_str());
    // With only Two deleted, One and Levels still exist and are not reported again.
    ops.setRegistryValue(kCurrentUser, levels + "\\One\\Two\\V", REG_SZ, "x", 2);
    EXPECT_EQ(ops.reports, (Reports{{5, hkcu + "\\One\\Two"}, {6, hkcu + "\\One\\Two\\V"}}))
        << "only the level that was missing";

    RegDeleteKeyA(HKEY_CURRENT_USER, (levels + "\\One\\Two").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (levels + "\\One").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, levels.c_str());
}

TEST_F(Operations, ShortcutIsSavedAndReadsBack) {
    std::string link = dir.path() + "\\menu\\App.lnk";
    // Icon index 2, a maximized show command, and the hotkey Ctrl+Alt+E packed as MAKEWORD(key,
    // modifiers).
    ops.createShortcut(link, "C:\\windows\\notepad.exe", "Edits text", "-x file.txt", "C:\\windows",
                       "C:\\windows\\notepad.exe", 2, SW_SHOWMAXIMIZED,
                       MAKEWORD('E', HOTKEYF_CONTROL | HOTKEYF_ALT));
    ASSERT_EQ(ops.reports, (Reports{{2, dir.path() + "\\menu"}, {3, link}}));

    // The saved link is loaded through the shell's own IShellLinkA and IPersistFile interfaces to
    // read its fields back.
    IShellLinkA* shell = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkA, reinterpret_cast<void**>(&shell))));
    IPersistFile* file = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    wchar_t wide[MAX_PATH];
    // IPersistFile::Load takes a wide path, so the ANSI path is converted with the active code
    // page.
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    ASSERT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ)));
    char text[MAX_PATH];
    shell->GetArguments(text, MAX_PATH);
    EXPECT_STREQ(text, "-x file.txt");
    shell->GetDescription(text, MAX_PATH);
    EXPECT_STREQ(text, "Edits text");
    shell->GetWorkingDirectory(text, MAX_PATH);
    EXPECT_STREQ(text, "C:\\windows");
    int icon = -1;
    shell->GetIconLocation(text, MAX_PATH, &icon);
    EXPECT_EQ(icon, 2);
    // Wine's loader does not restore the show command, so it is read from the
    // link header itself (a 32-bit field at 0x3C, the hotkey at 0x40).
    std::string bytes = testing::readWholeFile(link);
    // 0x44 bytes cover the show command at 0x3C and both hotkey bytes at 0x40 and 0x41.
    ASSERT_GE(bytes.size(), 0x44u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0x3C]), SW_SHOWMAXIMIZED);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0x40]), 'E');
    EXPECT_EQ(static_cast<uint8_t>(bytes[0x41]), HOTKEYF_CONTROL | HOTKEYF_ALT);
    WORD hotkey = 0;
    shell->GetHotkey(&hotkey);
    EXPECT_EQ(hotkey, MAKEWORD('E', HOTKEYF_CONTROL | HOTKEYF_ALT));
    // The resolved path may differ in form, so only the file name is compared.
    shell->GetPath(text, MAX_PATH, nullptr, 0);
    EXPECT_NE(std::string(text).find("notepad.exe"), std::string::npos) << text;
    file->Release();
    shell->Release();

    // Icon index -1: no icon location even with an icon file; hotkey 0: none.
    std::string plain = dir.path() + "\\menu\\Plain.lnk";
    ops.createShortcut(plain, "C:\\windows\\notepad.exe", "", "", "", "C:\\windows\\notepad.exe",
                       -1, SW_SHOWNORMAL, 0);
    std::string header = testing::readWholeFile(plain);
    ASSERT_GE(header.size(), 0x44u);
    const uint32_t kHasIconLocation = 0x40;
    // The icon location bit in the flags at 0x14 must be clear, and the hotkey byte at 0x40 must
    // be zero.
    EXPECT_EQ(static_cast<uint8_t>(header[0x14]) & kHasIconLocation, 0u);
    EXPECT_EQ(header[0x40], 0);
}

TEST_F(Operations, SelfRegistrationCountsNonNegativeResults) {
    ops.selfRegisterLibrary(SADDLEBAG_SELFREG_SFALSE);
    ops.selfRegisterLibrary(SADDLEBAG_SELFREG_FAIL);
    ops.selfRegisterLibrary(dir.path() + "\\absent.dll");
    // Only the library whose registration returns S_FALSE gets a code 4 report. The failing
    // library and the absent file become failures, in the order they were called.
    EXPECT_EQ(ops.reports, (Reports{{4, SADDLEBAG_SELFREG_SFALSE}}))
        << "S_FALSE registers; E_FAIL does not";
    ASSERT_EQ(ops.failures.size(), 2u);
    EXPECT_EQ(ops.failures[0].path, SADDLEBAG_SELFREG_FAIL);
    EXPECT_EQ(ops.failures[1].path, dir.path() + "\\absent.dll");
}

TEST_F(Operations, TypeLibraryIsRegisteredUnderItsGuid) {
    ops.registerTypeLibrary(SADDLEBAG_PROBE_TLB, "");
    // Code 7 reports the library's GUID rather than its path, and that GUID's key under
    // HKEY_CLASSES_ROOT\TypeLib must exist afterwards.
    EXPECT_EQ(ops.reports, (Reports{{7, "{8C6A3C5E-2F4B-4D2A-9E1F-5B7C3D9A1E24}"}}));
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "TypeLib\\{8C6A3C5E-2F4B-4D2A-9E1F-5B7C3D9A1E24}", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ops.reports.clear();
    // An executable is not a type library: it yields a TypeLibrary failure naming its path, and no
    // report.
    ops.registerTypeLibrary(fixture("written.exe"), "");
    EXPECT_TRUE(ops.reports.empty()) << "not a type library";
    ASSERT_EQ(ops.failures.size(), 1u);
    EXPECT_EQ(ops.failures[0].kind, FailureKind::TypeLibrary);
    EXPECT_EQ(ops.failures[0].path, fixture("written.exe"));
}

// One operation that fails, what it must report and what may have been
// reported as done before it failed.
struct FailingOperation {
    const char* name;
    // Makes the failing call on ops, with root set to the test's temporary folder.
    void (*run)(RecordingOperations& ops, const std::string& root);
    FailureKind kind;
    const char* path;  // below the test's folder, or a registry path from "HK" or "???"
    // A substring of the system's error text; an empty string accepts any text.
    const char* errorPart;
};

void writeFileInTheWayOfAFolder(RecordingOperations& ops, const std::string& root) {
    // A file named blocker sits where a folder must be created, so the Folder failure names
    // blocker itself.
    testing::writeWholeFile(root + "\\blocker", "a file");
    ops.createParentDirectories(root + "\\blocker\\sub\\f.txt");
}

void extractOntoAFolder(RecordingOperations& ops, const std::string& root) {
    // A folder occupies the target file's path, so the file cannot be opened for writing.
    CreateDirectoryA((root + "\\taken").c_str(), nullptr);
    ops.extractEntryToFile("0\\0.f", root + "\\taken");
}

void saveShortcutOntoAFolder(RecordingOperations& ops, const std::string& root) {
    CreateDirectoryA((root + "\\Menu.lnk").c_str(), nullptr);
    ops.createShortcut(root + "\\Menu.lnk", "C:\\windows\\notepad.exe", "", "", "", "", -1,
                       SW_SHOWNORMAL, 0);
}

// Wine keeps no access rights on registry keys; a key below a volatile one
// cannot be made non-volatile, the closest refusal it enforces.
void setValueBelowAVolatileKey(RecordingOperations& ops, const std::string&) {
    HKEY key;
    // The volatile key is created directly. The operation must then create Sub below it, which is
    // refused.
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\SaddlebagVolatile", 0, nullptr,
                    REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    ops.setRegistryValue(0x80000001, "Software\\SaddlebagVolatile\\Sub\\Value", REG_SZ, "x", 2);
}

void setValueUnderAnInvalidRoot(RecordingOperations& ops, const std::string&) {
    ops.setRegistryValue(0x80000009, "Software\\Value", REG_SZ, "x", 2);
}

void registerAMissingLibrary(RecordingOperations& ops, const std::string& root) {
    ops.selfRegisterLibrary(root + "\\absent.dll");
}

void registerAMissingTypeLibrary(RecordingOperations& ops, const std::string& root) {
    ops.registerTypeLibrary(root + "\\absent.tlb", "");
}

class OperationFailures : public Operations,
                          public ::testing::WithParamInterface<FailingOperation> {};

TEST_P(OperationFailures, NameThePathAndTheSystemsError) {
    const FailingOperation& c = GetParam();
    c.run(ops, dir.path());
    ASSERT_FALSE(ops.failures.empty()) << c.name;
    const InstallFailure& failure = ops.failures.front();
    EXPECT_EQ(failure.kind, c.kind);
    std::string path = c.path;
    bool registry = path.rfind("HK", 0) == 0 || path.rfind("???", 0) == 0;
    std::string expectedPath = registry ? path : dir.path() + "\\" + path;
    EXPECT_EQ(failure.path, expectedPath);
    EXPECT_NE(failure.error.find(c.errorPart), std::string::npos) << failure.error;
    EXPECT_NE(failure.error.back(), '\n') << "the line break of the system's text is removed";
    // No report may name the failing path.
    for (const auto& report : ops.reports) {
        EXPECT_NE(report.second, failure.path) << "a failure is never reported as done";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperationFailures,
    ::testing::Values(FailingOperation{"FileInTheWayOfAFolder", writeFileInTheWayOfAFolder,
                                       FailureKind::Folder, "blocker", "exists"},
                      FailingOperation{"FolderInTheWayOfAFile", extractOntoAFolder,
                                       FailureKind::File, "taken", "ccess"},
                      FailingOperation{"ShortcutOntoAFolder", saveShortcutOntoAFolder,
                                       FailureKind::Shortcut, "Menu.lnk", ""},
                      FailingOperation{"ValueBelowAVolatileKey", setValueBelowAVolatileKey,
                                       FailureKind::RegistryKey,
                                       "HKCU\\Software\\SaddlebagVolatile\\Sub", "volatile"},
                      FailingOperation{"InvalidRoot", setValueUnderAnInvalidRoot,
                                       FailureKind::RegistryKey, "???Software", "handle"},
                      FailingOperation{"MissingLibrary", registerAMissingLibrary,
                                       FailureKind::Library, "absent.dll", "not"},
                      FailingOperation{"MissingTypeLibrary", registerAMissingTypeLibrary,
                                       FailureKind::TypeLibrary, "absent.tlb", ""}),
    [](const ::testing::TestParamInfo<FailingOperation>& param) { return param.param.name; });

TEST(Programs, StartedWithAWaitOrDeferred) {
    testing::TempDir dir;
    std::string waited = dir.file("waited.txt");
    // The probe's output file must hold the command line it received: the 1,500-character argument
    // arrives whole, and the program path comes first in quotes.
    ASSERT_TRUE(launchProgram(SADDLEBAG_PROBE_PROGRAM,
                              "\"" + waited + "\" 300 " + std::string(1500, 'w'), true));
    std::string line = testing::readWholeFile(waited);
    EXPECT_NE(line.find(std::string(1500, 'w')), std::string::npos)
        << "a long command line arrives whole";
    EXPECT_EQ(line.rfind("\"", 0), 0u) << "the program path is quoted: " << line.substr(0, 80);
    // A missing program makes launchProgram return false.
    EXPECT_FALSE(launchProgram(dir.file("absent.exe"), "", true));

    std::string deferred = dir.file("deferred.txt");
    // When told not to wait, launchProgram returns before the probe has written its file. The test
    // then polls up to 100 times at 50 ms, five seconds in all, for the file to appear.
    ASSERT_TRUE(launchProgram(SADDLEBAG_PROBE_PROGRAM, "\"" + deferred + "\" 500", false));
    EXPECT_FALSE(testing::fileExists(deferred)) << "not waited for";
    for (int i = 0; i < 100 && !testing::fileExists(deferred); ++i) Sleep(50);
    EXPECT_TRUE(testing::fileExists(deferred));
}

}  // namespace
}  // namespace saddlebag
