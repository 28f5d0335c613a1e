// The example product end to end: `saddlebag build` with the carried x86_64
// setup.exe, a silent installation under wine64, then the example's own
// uninstaller.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"
#include "tools/saddlebag/build_command.h"

namespace saddlebag {
namespace {

namespace fs = std::filesystem;
using testing::fileExists;
using testing::readWholeFile;

// These are the example's project sources and its built Windows programs under the source tree.
// kProductPath is where the project installs, and kUninstallKey is where it registers for removal.
const std::string kExample = SADDLEBAG_SOURCE_DIR "/examples/hello/";
const std::string kPrograms = SADDLEBAG_SOURCE_DIR "/out/win64/examples/hello/";
const std::string kProductPath = "C:\\Program Files\\Saddlebag Authors\\Hello Saddlebag";
const std::string kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Saddlebag";

class ExampleInstall : public ::testing::Test {
protected:
    // Runs reg.exe inside the session with the key and value name in single quotes, so names with
    // spaces stay one argument, and returns its printed output for substring checks.
    std::string regQuery(const std::string& key, const std::string& value) {
        wine->run("C:\\windows\\system32\\reg.exe", "query '" + key + "' /v '" + value + "'");
        return wine->lastOutput();
    }
    // The wine user's folder name, as it appears in paths on drive C:.
    std::string userName() {
        // Takes the first directory under drive_c/users other than Public. It returns an empty
        // name when none is found, and the paths built from it then fail to match.
        for (const auto& entry : fs::directory_iterator(wine->prefix() + "/drive_c/users")) {
            std::string name = entry.path().filename().string();
            if (name != "Public" && entry.is_directory()) return name;
        }
        return "";
    }

    // dir is declared before wine, so members are destroyed in reverse order and the session ends
    // before the directory it was given is removed.
    testing::TempDir dir;
    std::unique_ptr<testing::WineSession> wine;
};

TEST_F(ExampleInstall, InstallsSilentlyAndUninstalls) {
    commands::BuildOptions options;
    options.project = kExample + "saddlebag.toml";
    options.output = dir.file("hello-setup.exe");
    options.arch = "x64";
    options.silent = true;
    options.quiet = true;
    std::ostringstream report;
    commands::build(options, report);
    // The built installer must begin with the whole carried x64 stub image, byte for byte.
    std::string installer = readWholeFile(options.output);
    std::string image = readWholeFile(SADDLEBAG_STUB_X64);
    ASSERT_EQ(installer.compare(0, image.size(), image), 0) << "the carried x64 setup.exe leads";

    // The session is created only after the build, in the same temporary directory, and the silent
    // installer must exit with 0.
    wine = std::make_unique<testing::WineSession>(dir.path());
    ASSERT_TRUE(wine->ready());
    ASSERT_EQ(wine->run(options.output), 0);

    const std::string user = userName();
    const std::string programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    const std::string uninstall = "HKLM\\" + kUninstallKey;
    const std::string p = kProductPath;
    // The log starts with the product name and a message line marked 1. Each later line is a
    // number and a path: 3 for files, 2 for directories, 6 for registry values and 5 for registry
    // keys. Contents come before their folder, so each directory can be emptied before it is
    // removed. The line ending in a lone backslash is the key's value with an empty name.
    const std::string expectedLog =
        "Hello Saddlebag\r\n"
        "1 Hello Saddlebag is removed with its settings.\r\n"
        "3 " +
        p +
        "\\Uninst.log\r\n"
        "3 " +
        p +
        "\\uninst.exe\r\n"
        "6 " +
        uninstall +
        "\\DisplayName\r\n"
        "6 " +
        uninstall +
        "\\UninstallString\r\n"
        "6 " +
        uninstall +
        "\\EstimatedSize\r\n"
        "6 " +
        uninstall +
        "\\DisplayIcon\r\n"
        "6 " +
        uninstall +
        "\\InstallLocation\r\n"
        "6 " +
        uninstall +
        "\\Publisher\r\n"
        "6 " +
        uninstall +
        "\\DisplayVersion\r\n"
        "5 " +
        uninstall +
        "\r\n"
        "3 " +
        p +
        "\\runtime\\greetings.dat\r\n"
        "2 " +
        p +
        "\\runtime\r\n"
        "3 " +
        programs +
        "\\Hello Saddlebag\\Hello Saddlebag.lnk\r\n"
        "2 " +
        programs +
        "\\Hello Saddlebag\r\n"
        "3 C:\\users\\" +
        user +
        "\\Desktop\\Hello Saddlebag.lnk\r\n"
        "6 HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag\\Signature\r\n"
        "6 HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag\\Languages\r\n"
        "6 HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag\\Runs\r\n"
        "6 HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag\\Greeting\r\n"
        "5 HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag\r\n"
        "6 HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag\\InstallPath\r\n"
        "6 HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag\\\r\n"
        "5 HKLM\\SOFTWARE\\Saddlebag Authors\\Hello Saddlebag\r\n"
        "3 " +
        p +
        "\\readme.txt\r\n"
        "3 " +
        p +
        "\\config\\settings.ini\r\n"
        "2 " +
        p +
        "\\config\r\n"
        "3 " +
        p +
        "\\hello.exe\r\n"
        "2 " +
        p +
        "\r\n"
        "2 C:\\Program Files\\Saddlebag Authors\r\n";
    // hostPath maps a drive C: path to the host file, so the log is compared byte for byte, CRLF
    // line endings included.
    EXPECT_EQ(readWholeFile(wine->hostPath(p + "\\Uninst.log")), expectedLog);

    // Files with their content and the project's fixed time; the unticked
    // documentation stays out.
    const std::pair<std::string, std::string> files[] = {
        {"\\hello.exe", kPrograms + "hello.exe"},
        {"\\uninst.exe", kPrograms + "uninstall.exe"},
        {"\\readme.txt", kExample + "files/readme.txt"},
        {"\\config\\settings.ini", kExample + "files/config/settings.ini"},
        {"\\runtime\\greetings.dat", kExample + "runtime/greetings.dat"}};
    // Each installed file must match its source; uninst.exe is installed from the built
    // uninstall.exe under another name.
    for (const auto& [installed, source] : files) {
        EXPECT_EQ(readWholeFile(wine->hostPath(p + installed)), readWholeFile(source)) << installed;
    }
    // readme.txt must carry the project's fixed modification time as Unix seconds, not the time it
    // was installed.
    struct stat info;
    ASSERT_EQ(::stat(wine->hostPath(p + "\\readme.txt").c_str(), &info), 0);
    EXPECT_EQ(static_cast<int64_t>(info.st_mtime), 1717243200) << "2024-06-01T12:00:00Z";
    EXPECT_FALSE(fileExists(wine->hostPath(p + "\\docs")));

    // The deferred program ran after the installation.
    std::string firstRun = wine->hostPath(p + "\\first-run.txt");
    // The deferred program runs after the installer exits. The test therefore polls for its output
    // up to 100 times at 100 ms, about ten seconds, before reading it.
    for (int i = 0; i < 100 && !fileExists(firstRun); ++i) ::usleep(100000);
    EXPECT_EQ(readWholeFile(firstRun), "Hello! Hello Saddlebag was installed in " + p + "\r\n");

    // The uninstall information beside the installer's own two values.
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", "REG_SZ    Hello Saddlebag"},
        {"DisplayVersion", "REG_SZ    1.0.0"},
        {"Publisher", "REG_SZ    Saddlebag Authors"},
        {"InstallLocation", "REG_SZ    " + p},
        {"DisplayIcon", "REG_SZ    " + p + "\\hello.exe"}};
    for (const auto& [value, shown] : values) {
        EXPECT_NE(regQuery(uninstall, value).find(shown), std::string::npos) << wine->lastOutput();
    }
    // EstimatedSize is the sum of each file's size in KiB, rounded down per file by the shift:
    // files of 2048 and 1500 bytes give 2 + 1 = 3. reg.exe shows DWORD data in hex, so the
    // expected text would be 0x3.
    uint64_t kb = 0;
    for (const auto& [installed, source] : files) kb += fs::file_size(source) >> 10;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(kb));
    EXPECT_NE(regQuery(uninstall, "EstimatedSize").find(std::string("REG_DWORD    ") + hex),
              std::string::npos)
        << wine->lastOutput();
    const std::string hkcu = "HKCU\\Software\\Saddlebag Authors\\Hello Saddlebag";
    // reg.exe shows a multi-string with \0 between its items, and binary data as hex digits.
    EXPECT_NE(regQuery(hkcu, "Languages").find("REG_MULTI_SZ    en\\0de"), std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery(hkcu, "Signature").find("REG_BINARY    53420100"), std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery(hkcu, "Greeting").find("REG_EXPAND_SZ    Hello, %USERNAME%"),
              std::string::npos)
        << wine->lastOutput();
    // The desktop shortcut must start with the four bytes every shell link file starts with.
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\users\\" + user + "\\Desktop\\Hello Saddlebag.lnk"))
                  .substr(0, 4),
              std::string("L\0\0\0", 4))
        << "a shell link";

    // The example's uninstaller undoes what the log lists.
    EXPECT_EQ(wine->run(wine->hostPath(p + "\\uninst.exe"), "'" + p + "\\Uninst.log'"), 0)
        << wine->lastOutput();
    // After the uninstaller runs with the log path as its one argument, the listed files, folders
    // and desktop link must be gone.
    for (const char* gone : {"\\hello.exe", "\\readme.txt", "\\config", "\\runtime"}) {
        EXPECT_FALSE(fileExists(wine->hostPath(p + gone))) << gone;
    }
    EXPECT_FALSE(
        fileExists(wine->hostPath("C:\\users\\" + user + "\\Desktop\\Hello Saddlebag.lnk")));
    // A query for a removed value no longer prints the old data, which is how the test checks that
    // the uninstall entry and the Runs value were removed.
    EXPECT_EQ(regQuery(uninstall, "DisplayName").find("Hello Saddlebag"), std::string::npos)
        << wine->lastOutput();
    EXPECT_EQ(regQuery(hkcu, "Runs").find("REG_DWORD"), std::string::npos) << wine->lastOutput();
}

}  // namespace
}  // namespace saddlebag
