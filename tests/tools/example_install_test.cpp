// The example product end to end: `saddlebag build` with the carried x86_64
// setup.exe and Uninst.exe, a silent installation under wine64, a
// reinstallation, then uninstalling with /S: everything the installations
// made goes, what was there before and what the user added stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"
#include "tools/saddlebag/build_command.h"

namespace saddlebag {
namespace {

namespace fs = std::filesystem;
using testing::fileExists;
using testing::readWholeFile;

const std::string kExample = SADDLEBAG_SOURCE_DIR "/examples/hello/";
const std::string kPrograms = SADDLEBAG_SOURCE_DIR "/out/win64/examples/hello/";
const std::string kProductPath = "C:\\Program Files\\Saddlebag Authors\\Hello Saddlebag";
const std::string kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Saddlebag";

class ExampleInstall : public ::testing::Test {
protected:
    std::string regQuery(const std::string& key, const std::string& value) {
        wine->run("C:\\windows\\system32\\reg.exe", "query '" + key + "' /v '" + value + "'");
        return wine->lastOutput();
    }
    // The wine user's folder name, as it appears in paths on drive C:.
    std::string userName() {
        for (const auto& entry : fs::directory_iterator(wine->prefix() + "/drive_c/users")) {
            std::string name = entry.path().filename().string();
            if (name != "Public" && entry.is_directory()) return name;
        }
        return "";
    }

    // Whether reg.exe finds the key.
    bool keyExists(const std::string& key) {
        return wine->run("C:\\windows\\system32\\reg.exe", "query '" + key + "'") == 0;
    }
    // Waits for the deferred hello.exe --first-run, which counts itself in "Runs".
    void waitForFirstRun() {
        for (int i = 0; i < 100; ++i) {
            if (regQuery(kUserKey, "Runs").find("REG_DWORD    0x1") != std::string::npos) break;
            ::usleep(100000);
        }
        ::sleep(1);  // and for the program to end: its file can then be deleted
    }
    // Whether the host path is gone within ten seconds: the uninstaller's
    // working copy removes Uninst.exe, the log and the folder after the
    // first process has ended.
    static bool goneSoon(const std::string& hostPath) {
        for (int i = 0; i < 100 && fileExists(hostPath); ++i) ::usleep(100000);
        return !fileExists(hostPath);
    }
    int uninstallSilently() {
        return wine->run(kProductPath + "\\Uninst.exe", "/S '" + kProductPath + "\\Uninst.log'");
    }

    static inline const std::string kUserKey = "HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag";
    testing::TempDir dir;
    std::unique_ptr<testing::WineSession> wine;
};

TEST_F(ExampleInstall, InstallsReinstallsAndUninstallsWithoutTrace) {
    commands::BuildOptions options;
    options.project = kExample + "saddlebag.toml";
    options.output = dir.file("hello-setup.exe");
    options.arch = "x64";
    options.silent = true;
    options.quiet = true;
    std::ostringstream report;
    commands::build(options, report);
    std::string installer = readWholeFile(options.output);
    std::string image = readWholeFile(SADDLEBAG_STUB_X64);
    ASSERT_EQ(installer.compare(0, image.size(), image), 0) << "the carried x64 setup.exe leads";

    wine = std::make_unique<testing::WineSession>(dir.path());
    ASSERT_TRUE(wine->ready());
    // A key that was there before: the installation adds a subkey and must
    // leave the key itself, with its value, behind.
    const std::string companyKey = "HKCU\\Software\\Saddlebag Authors";
    ASSERT_EQ(wine->run("C:\\windows\\system32\\reg.exe",
                        "add '" + companyKey + "' /v Kept /d before /f"),
              0);
    ASSERT_EQ(wine->run(options.output), 0);
    waitForFirstRun();

    const std::string user = userName();
    const std::string programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    const std::string uninstall = "HKLM\\" + kUninstallKey;
    const std::string p = kProductPath;
    const std::string desktopLink = "C:\\users\\" + user + "\\Desktop\\Hello Saddlebag.lnk";
    const std::vector<std::string> expectedLines = {
        "Hello Saddlebag",
        "1 Hello Saddlebag is removed with its settings.",
        "3 " + p + "\\Uninst.log",
        "3 " + p + "\\uninst.exe",
        "6 " + uninstall + "\\DisplayName",
        "6 " + uninstall + "\\SaddlebagLogDigest",
        "6 " + uninstall + "\\UninstallString",
        "6 " + uninstall + "\\NoRepair",
        "6 " + uninstall + "\\NoModify",
        "6 " + uninstall + "\\QuietUninstallString",
        "6 " + uninstall + "\\EstimatedSize",
        "6 " + uninstall + "\\DisplayIcon",
        "6 " + uninstall + "\\InstallLocation",
        "6 " + uninstall + "\\Publisher",
        "6 " + uninstall + "\\DisplayVersion",
        "5 " + uninstall,
        "3 " + p + "\\runtime\\greetings.dat",
        "2 " + p + "\\runtime",
        "3 " + programs + "\\Hello Saddlebag\\Hello Saddlebag.lnk",
        "2 " + programs + "\\Hello Saddlebag",
        "3 " + desktopLink,
        "6 " + kUserKey + "\\Signature",
        "6 " + kUserKey + "\\Languages",
        "6 " + kUserKey + "\\Runs",
        "6 " + kUserKey + "\\Greeting",
        "5 " + kUserKey,
        "6 HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag\\InstallPath",
        "6 HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag\\",
        "5 HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag",
        "5 HKLM\\SOFTWARE\\Saddlebag Authors",
        "3 " + p + "\\readme.txt",
        "3 " + p + "\\config\\settings.ini",
        "2 " + p + "\\config",
        "3 " + p + "\\hello.exe",
        "2 " + p,
        "2 C:\\Program Files\\Saddlebag Authors",
    };
    std::string expectedLog;
    for (const std::string& line : expectedLines) expectedLog += line + "\r\n";
    const std::string logPath = wine->hostPath(p + "\\Uninst.log");
    EXPECT_EQ(readWholeFile(logPath), expectedLog);
    EXPECT_NE(regQuery(uninstall, "SaddlebagLogDigest").find(logDigestOf(expectedLog)),
              std::string::npos)
        << wine->lastOutput();

    // Files with their content and the project's fixed time; the unticked
    // documentation stays out. The uninstaller is the carried one.
    const std::pair<std::string, std::string> files[] = {
        {"\\hello.exe", kPrograms + "hello.exe"},
        {"\\uninst.exe", SADDLEBAG_UNINST_X64},
        {"\\readme.txt", kExample + "files/readme.txt"},
        {"\\config\\settings.ini", kExample + "files/config/settings.ini"},
        {"\\runtime\\greetings.dat", kExample + "runtime/greetings.dat"}};
    for (const auto& [installed, source] : files) {
        EXPECT_EQ(readWholeFile(wine->hostPath(p + installed)), readWholeFile(source)) << installed;
    }
    struct stat info;
    ASSERT_EQ(::stat(wine->hostPath(p + "\\readme.txt").c_str(), &info), 0);
    EXPECT_EQ(static_cast<int64_t>(info.st_mtime), 1717243200) << "2024-06-01T12:00:00Z";
    EXPECT_FALSE(fileExists(wine->hostPath(p + "\\docs")));

    // The uninstall information beside the installer's own values.
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", "REG_SZ    Hello Saddlebag"},
        {"UninstallString", "REG_SZ    \"" + p + "\\Uninst.exe\" \"" + p + "\\Uninst.log\""},
        {"QuietUninstallString",
         "REG_SZ    \"" + p + "\\Uninst.exe\" /S \"" + p + "\\Uninst.log\""},
        {"NoModify", "REG_DWORD    0x1"},
        {"NoRepair", "REG_DWORD    0x1"},
        {"DisplayVersion", "REG_SZ    1.0.0"},
        {"Publisher", "REG_SZ    Saddlebag Authors"},
        {"InstallLocation", "REG_SZ    " + p},
        {"DisplayIcon", "REG_SZ    " + p + "\\hello.exe"}};
    for (const auto& [value, shown] : values) {
        EXPECT_NE(regQuery(uninstall, value).find(shown), std::string::npos) << wine->lastOutput();
    }
    uint64_t kb = 0;
    for (const auto& [installed, source] : files) kb += fs::file_size(source) >> 10;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(kb));
    EXPECT_NE(regQuery(uninstall, "EstimatedSize").find(std::string("REG_DWORD    ") + hex),
              std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery(kUserKey, "Languages").find("REG_MULTI_SZ    en\\0de"), std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery(kUserKey, "Signature").find("REG_BINARY    53420100"), std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery(kUserKey, "Greeting").find("REG_EXPAND_SZ    Hello, %USERNAME%"),
              std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery(kUserKey, "Runs").find("REG_DWORD    0x1"), std::string::npos)
        << "the deferred first run counted itself: " << wine->lastOutput();
    EXPECT_EQ(readWholeFile(wine->hostPath(desktopLink)).substr(0, 4), std::string("L\0\0\0", 4))
        << "a shell link";

    // Reinstalling: the keys and folders exist now and are not created again,
    // but the merged log still names them, and the digest covers the merge.
    ASSERT_EQ(wine->run(options.output), 0);
    waitForFirstRun();
    std::string merged = readWholeFile(logPath);
    EXPECT_NE(merged.find("5 HKLM\\SOFTWARE\\Saddlebag Authors\r\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("5 " + uninstall + "\r\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("2 C:\\Program Files\\Saddlebag Authors\r\n"), std::string::npos)
        << merged;
    EXPECT_EQ(merged.size(), expectedLog.size()) << "the same lines, in another order:\n" << merged;
    EXPECT_NE(regQuery(uninstall, "SaddlebagLogDigest").find(logDigestOf(merged)),
              std::string::npos)
        << wine->lastOutput();

    // Uninstalling removes everything both installations made.
    std::string saved = dir.file("Uninst-copy.exe");
    fs::copy_file(wine->hostPath(p + "\\uninst.exe"), saved);
    EXPECT_EQ(uninstallSilently(), 0) << wine->lastOutput();
    EXPECT_TRUE(goneSoon(wine->hostPath("C:\\Program Files\\Saddlebag Authors")))
        << "the product folder, its parent and the uninstaller itself";
    for (const std::string& gone : {desktopLink, programs + "\\Hello Saddlebag"}) {
        EXPECT_FALSE(fileExists(wine->hostPath(gone))) << gone;
    }
    for (const std::string& key :
         {uninstall, kUserKey, std::string("HKLM\\SOFTWARE\\Saddlebag Authors")}) {
        EXPECT_FALSE(keyExists(key)) << key;
    }
    EXPECT_NE(regQuery(companyKey, "Kept").find("REG_SZ    before"), std::string::npos)
        << "the key that was there before stays, with its value: " << wine->lastOutput();

    // A second time: the log is gone; the uninstaller says so (1603) and
    // changes nothing.
    std::string again = wine->hostPath("C:\\Uninst-again.exe");
    fs::copy_file(saved, again);
    // Exit codes reach the host shell cut to their low 8 bits.
    EXPECT_EQ(wine->run(again, "/S '" + p + "\\Uninst.log'"), 1603 & 0xFF);
    EXPECT_NE(regQuery(companyKey, "Kept").find("REG_SZ    before"), std::string::npos);

    // A file the user added inside the product folder stays, with its folder;
    // that is no failure.
    ASSERT_EQ(wine->run(options.output), 0);
    waitForFirstRun();
    std::string notes = wine->hostPath(p + "\\notes.txt");
    testing::writeWholeFile(notes, "mine");
    EXPECT_EQ(uninstallSilently(), 0) << wine->lastOutput();
    EXPECT_TRUE(goneSoon(wine->hostPath(p + "\\uninst.exe")));
    EXPECT_EQ(readWholeFile(notes), "mine");
    for (const char* gone :
         {"\\hello.exe", "\\readme.txt", "\\config", "\\runtime", "\\Uninst.log"}) {
        EXPECT_FALSE(fileExists(wine->hostPath(p + gone))) << gone;
    }
    EXPECT_FALSE(keyExists(uninstall));
    EXPECT_FALSE(keyExists(kUserKey));
}

#ifdef SADDLEBAG_WINE32_RUNNER
// The shipped i686 programs once: setup.exe and Uninst.exe as `saddlebag
// build` carries them, under 32-bit wine emulated by qemu-i386.
TEST_F(ExampleInstall, TheShippedI686BuildsInstallAndUninstall) {
    commands::BuildOptions options;
    options.project = kExample + "saddlebag.toml";
    options.output = dir.file("hello-setup-x86.exe");
    options.silent = true;
    options.quiet = true;
    std::ostringstream report;
    commands::build(options, report);

    wine = std::make_unique<testing::WineSession>(dir.path(), SADDLEBAG_WINE32_RUNNER);
    ASSERT_TRUE(wine->ready());
    ASSERT_EQ(wine->run(options.output), 0);
    waitForFirstRun();
    const std::string p = kProductPath;
    EXPECT_EQ(readWholeFile(wine->hostPath(p + "\\uninst.exe")),
              readWholeFile(SADDLEBAG_UNINST_X86));
    EXPECT_TRUE(fileExists(wine->hostPath(p + "\\hello.exe")));
    EXPECT_TRUE(keyExists("HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag"));

    EXPECT_EQ(uninstallSilently(), 0) << wine->lastOutput();
    EXPECT_TRUE(goneSoon(wine->hostPath("C:\\Program Files\\Saddlebag Authors")));
    for (const std::string& key :
         {"HKLM\\" + kUninstallKey, kUserKey, std::string("HKCU\\Software\\Saddlebag Authors"),
          std::string("HKLM\\SOFTWARE\\Saddlebag Authors")}) {
        EXPECT_FALSE(keyExists(key)) << key;
    }
}
#endif

}  // namespace
}  // namespace saddlebag
