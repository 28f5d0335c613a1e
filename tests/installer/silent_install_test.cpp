// setup.exe installs a silent payload end to end under wine64; the installed
// files, registry values, shortcut and "Uninst.log" are compared with what the
// installer must produce.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/action_record.h"
#include "engine/action_record_writer.h"
#include "payload/entry_keys.h"
#include "payload/payload_writer.h"
#include "tests/installer/wine_session.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::readWholeFile;

constexpr uint32_t kCurrentUser = 0x80000001;

std::string word(uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return bytes;
}

ActionRecord fileRecord(const std::string& destination, uint32_t attributes,
                        FileTimeValue written) {
    ActionRecord r;
    r.type = RecordType::File;
    r.creationTime = written;
    r.lastAccessTime = written;
    r.lastWriteTime = written;
    r.attributes = attributes;
    r.destination = destination;
    return r;
}

ActionRecord registryRecord(uint32_t root, const std::string& keyText, uint32_t type,
                            const std::string& data) {
    ActionRecord r;
    r.type = RecordType::RegistryValue;
    r.rootKey = root;
    r.keyText = keyText;
    r.valueType = type;
    r.data = data;
    return r;
}

ActionRecord runRecord(const std::string& program, const std::string& arguments,
                       uint32_t deferred) {
    ActionRecord r;
    r.type = RecordType::RunProgram;
    r.program = program;
    r.arguments = arguments;
    r.deferred = deferred;
    return r;
}

// One wine prefix for the whole program.
class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder = std::make_unique<testing::TempDir>();
        wine = std::make_unique<testing::WineSession>(folder->path());
    }
    void TearDown() override {
        wine.reset();
        folder.reset();
    }
    static std::unique_ptr<testing::TempDir> folder;
    static std::unique_ptr<testing::WineSession> wine;
};
std::unique_ptr<testing::TempDir> WineEnvironment::folder;
std::unique_ptr<testing::WineSession> WineEnvironment::wine;

class SilentInstall : public ::testing::Test {
protected:
    void SetUp() override {
        wine = WineEnvironment::wine.get();
        ASSERT_TRUE(wine != nullptr && wine->ready()) << "no wine prefix";
    }
    std::string buildInstaller(PayloadWriter& writer, const std::string& name) {
        std::string path = dir.file(name);
        writer.write(SADDLEBAG_STUB_X64, path);
        return path;
    }
    std::string regQuery(const std::string& key, const std::string& value) {
        wine->run("C:\\windows\\system32\\reg.exe", "query '" + key + "' /v '" + value + "'");
        return wine->lastOutput();
    }
    testing::TempDir dir;
    testing::WineSession* wine = nullptr;
};

TEST_F(SilentInstall, InstallsSelectedComponentsAndWritesTheLog) {
    const FileTimeValue written{0xD53E8000u, 0x01D9A1B2u};  // some time in 2023
    std::string content(5000, 'c');
    PayloadWriter writer;
    writer.addData("uninst.exe", "MZ uninstaller stand-in");
    writer.addData("0\\0.f", content);
    writer.addData("0\\7.f", "temporary helper");
    writer.addData("1\\0.f", "docs");
    writer.addData("0\\12.f", "never");
    writer.addBytes("ProductName", "Saddle Test");
    writer.addBytes("CompanyName", "Saddle Co");
    writer.addBytes("ProductVersion", "1.0");
    writer.addBytes("ProductPath", "C:\\${ProductName}");
    writer.addBytes("flags", word(1));
    writer.addBytes("UEBefore", "line one\r\nline two");

    writer.addBytes("0\\flags", word(3));
    writer.addBytes("0\\name", "Core");
    writer.addBytes(
        "0\\0", serializeActionRecord(fileRecord("${ProductPath}\\bin\\tool.dat", 0x21, written)));
    writer.addBytes("0\\1", word(1));
    writer.addBytes("0\\2", word(9) + "ignored");
    writer.addBytes(
        "0\\3", serializeActionRecord(registryRecord(kCurrentUser, "Software\\SaddleTest\\Path", 1,
                                                     std::string("${ProductPath}\0junk", 19))));
    writer.addBytes(
        "0\\4", serializeActionRecord(registryRecord(kCurrentUser, "Software\\SaddleTest\\Multi", 7,
                                                     std::string("${ProductName}\0x\0\0", 18))));
    writer.addBytes("0\\5", serializeActionRecord(registryRecord(
                                kCurrentUser, "Software\\SaddleTest\\@", 4, word(42))));
    ActionRecord shortcut;
    shortcut.type = RecordType::Shortcut;
    shortcut.target = "${ProductPath}\\bin\\tool.dat";
    shortcut.shortcutFile = "${ProductPath}\\Tool";
    shortcut.showCommand = 1;
    shortcut.iconIndex = -1;
    writer.addBytes("0\\6", serializeActionRecord(shortcut));
    writer.addBytes("0\\7", serializeActionRecord(
                                fileRecord("${TempPath}\\saddle-e2e\\helper.dll", 0x20, written)));
    writer.addBytes("0\\8", serializeActionRecord(
                                runRecord("${SystemPath}\\cmd.exe",
                                          "/c echo waited> \"${ProductPath}\\waited.txt\"", 0)));
    writer.addBytes("0\\9", serializeActionRecord(runRecord(
                                "${SystemPath}\\cmd.exe",
                                "/c echo deferred> \"${ProductPath}\\deferred.txt\"", 1)));
    writer.addBytes("0\\12",
                    serializeActionRecord(fileRecord("${ProductPath}\\never.txt", 0x20, written)));

    writer.addBytes("1\\flags", word(1));  // listed, not selected
    writer.addBytes("1\\0",
                    serializeActionRecord(fileRecord("${ProductPath}\\docs.txt", 0x20, written)));
    writer.addBytes("2\\flags", word(2));  // selected, not listed
    writer.addBytes("2\\0", serializeActionRecord(
                                registryRecord(kCurrentUser, "Software\\SaddleTest\\Hidden\\Value",
                                               1, std::string("yes\0", 4))));
    writer.addBytes("3\\flags", word(2));
    writer.addBytes("3\\0", word(0) + "short");  // cut short: skipped
    writer.addBytes(
        "3\\1", serializeActionRecord(registryRecord(kCurrentUser, "Software\\SaddleTest\\After", 1,
                                                     std::string("1\0", 2))));
    std::string installer = buildInstaller(writer, "setup.exe");

    ASSERT_EQ(wine->run(installer, "ignored arguments"), 0);

    const std::string uninstallKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Saddle Test";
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
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\Uninst.log")), expectedLog);

    std::string tool = wine->hostPath("C:\\Saddle Test\\bin\\tool.dat");
    EXPECT_EQ(readWholeFile(tool), content);
    struct stat info;
    ASSERT_EQ(::stat(tool.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u) << "read-only attribute";
    uint64_t fileTime = (uint64_t{written.high} << 32) | written.low;
    EXPECT_EQ(static_cast<int64_t>(info.st_mtime),
              static_cast<int64_t>(fileTime / 10000000 - 11644473600ull));
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\uninst.exe")),
              "MZ uninstaller stand-in");
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\waited.txt")), "waited\r\n")
        << "the installer waited for the program before it went on";
    EXPECT_EQ(readWholeFile(wine->hostPath("C:\\Saddle Test\\Tool.lnk")).substr(0, 4),
              std::string("L\0\0\0", 4));
    EXPECT_FALSE(testing::fileExists(wine->hostPath("C:\\Saddle Test\\docs.txt")))
        << "unselected component";
    EXPECT_FALSE(testing::fileExists(wine->hostPath("C:\\Saddle Test\\never.txt")))
        << "after a gap";
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(wine->prefix() + "/drive_c/users")) {
        EXPECT_EQ(entry.path().string().find("saddle-e2e"), std::string::npos)
            << "temporary items remain";
    }
    bool deferredRan = false;
    for (int i = 0; i < 50 && !deferredRan; ++i) {
        deferredRan = testing::fileExists(wine->hostPath("C:\\Saddle Test\\deferred.txt"));
        if (!deferredRan) ::usleep(100000);
    }
    EXPECT_TRUE(deferredRan) << "the deferred program started after the run";

    EXPECT_NE(regQuery("HKCU\\Software\\SaddleTest", "Path").find("C:\\Saddle Test"),
              std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery("HKLM\\" + uninstallKey, "UninstallString")
                  .find("\"C:\\Saddle Test\\Uninst.exe\" \"C:\\Saddle Test\\Uninst.log\""),
              std::string::npos)
        << wine->lastOutput();
    EXPECT_NE(regQuery("HKLM\\" + uninstallKey, "DisplayName").find("Saddle Test"),
              std::string::npos);
}

TEST_F(SilentInstall, ProgramsWithoutUsablePayloadEndWithZero) {
    std::string plain = dir.file("plain.exe");
    std::filesystem::copy_file(SADDLEBAG_STUB_X64, plain);
    EXPECT_EQ(wine->run(plain), 0)
        << "no payload: the dialog cannot be shown, nothing is installed";

    PayloadWriter writer;
    writer.addBytes("ProductName", "Damaged");
    writer.addBytes("flags", word(1));
    writer.addBytes("0\\flags", word(2));
    writer.addBytes("0\\0", serializeActionRecord(fileRecord("C:\\Damaged\\x.txt", 0x20, {})));
    std::string installer = buildInstaller(writer, "damaged.exe");
    std::string bytes = readWholeFile(installer);
    bytes[bytes.size() - 20] =
        static_cast<char>(bytes[bytes.size() - 20] ^ 0x55);  // inside the directory
    testing::writeWholeFile(installer, bytes);
    EXPECT_EQ(wine->run(installer), 0);
    EXPECT_FALSE(testing::fileExists(wine->hostPath("C:\\Damaged")));
}

}  // namespace
}  // namespace saddlebag

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new saddlebag::WineEnvironment);
    return RUN_ALL_TESTS();
}
