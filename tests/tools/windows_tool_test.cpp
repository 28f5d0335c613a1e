// saddlebag.exe, the Windows build of the host tool, run under wine64, makes
// the same bytes as the Linux build from the same project.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"
#include "tools/saddlebag/build_command.h"

namespace saddlebag {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;

// Fixture: all tests in the suite share one wine session and one folder, created once per suite,
// while each test gets its own TempDir `dir` for the two installers it compares.
class WindowsTool : public ::testing::Test {
protected:
    // The folder is made first because the wine session is constructed from its path.
    static void SetUpTestSuite() {
        folder = new testing::TempDir;
        wine = new testing::WineSession(folder->path());
    }
    // The session is deleted before the folder whose path it was given.
    static void TearDownTestSuite() {
        delete wine;
        delete folder;
    }
    // Builds `project` with both tools and expects equal installers.
    void expectSameInstaller(const std::string& project, const std::string& arch) {
        // Both outputs go into the per-test directory, so tests never overwrite each other's
        // installers.
        std::string linuxBuilt = dir.file("linux.exe");
        std::string windowsBuilt = dir.file("windows.exe");
        commands::BuildOptions options;
        options.project = project;
        options.output = linuxBuilt;
        options.arch = arch;
        // Both builds use the same stub, so a difference between the two files can only come from
        // the tool itself.
        options.stub = SADDLEBAG_STUB_X64;
        options.quiet = true;
        std::ostringstream report;
        // The Linux side runs in this process through commands::build; its report text is
        // collected and not checked.
        commands::build(options, report);
        ASSERT_TRUE(wine->ready());
        // Every path is wrapped in single quotes so a path with spaces stays one argument; the
        // Windows tool must exit with 0, and its output is printed when it does not.
        ASSERT_EQ(wine->run(SADDLEBAG_WINDOWS_TOOL, "build '" + project + "' -o '" + windowsBuilt +
                                                        "' --arch " + arch + " --stub '" +
                                                        SADDLEBAG_STUB_X64 + "' -q"),
                  0)
            << wine->lastOutput();
        std::string a = readWholeFile(linuxBuilt);
        std::string b = readWholeFile(windowsBuilt);
        // A minimum size makes sure two empty or failed outputs cannot pass the comparison just by
        // being equal.
        EXPECT_GT(a.size(), 1000u);
        // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing megabytes of file
        // contents; only the project and both sizes are shown.
        EXPECT_TRUE(a == b) << project << ": " << a.size() << " bytes on Linux, " << b.size()
                            << " on Windows";
    }

    static testing::TempDir* folder;
    static testing::WineSession* wine;
    testing::TempDir dir;
};
testing::TempDir* WindowsTool::folder = nullptr;
testing::WineSession* WindowsTool::wine = nullptr;

TEST_F(WindowsTool, BuildsTheExampleByteForByte) {
    expectSameInstaller(SADDLEBAG_SOURCE_DIR "/examples/hello/saddlebag.toml", "x64");
}

TEST_F(WindowsTool, BuildsLargeFilesOnSeveralThreadsByteForByte) {
    // Several multi-block contents, compressible and not, compressed in
    // parallel on both sides; the suffix sorts differ (libdivsufsort on Linux).
    std::mt19937 random(7);
    std::string project =
        "[product]\nname = \"Large\"\n[build]\nfile_time = 0\n[[component]]\nname = \"Data\"\n";
    // Four files: for i from 0 to 2, text of at least 1.2, 2.4 and 3.6 million bytes, and for i =
    // 3, 1.5 million random bytes that hardly compress.
    for (int i = 0; i < 4; ++i) {
        std::string content;
        if (i == 3) {
            content.resize(1500000);
            for (char& c : content) c = static_cast<char>(random());
        } else {
            // The number range grows with i (100, 5100 and 10100 values), so each text file
            // repeats differently and compresses to a different degree.
            while (content.size() < 1200000u * (i + 1)) {
                content += "row " + std::to_string(random() % (100 + i * 5000)) + " of file " +
                           std::to_string(i) + "\n";
            }
        }
        std::string name = "data" + std::to_string(i) + ".bin";
        testing::writeWholeFile(dir.file(name), content);
        // Single quotes make the TOML string literal, so the backslash in C:\Large is not read as
        // an escape.
        project += "[[component.action]]\nfile = '" + name + "'\nto = 'C:\\Large'\n";
    }
    std::string path = dir.file("large.toml");
    testing::writeWholeFile(path, project);
    expectSameInstaller(path, "x86");
}

}  // namespace
}  // namespace saddlebag
