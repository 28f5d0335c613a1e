// setup.exe under wine64 when operations fail, when its payload is damaged
// or missing, and with the switches administrators give it: the exit code,
// what was installed, the uninstall log of what succeeded and the /LOG file
// naming each failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "codec/block_encoder.h"
#include "engine/action_record.h"
#include "engine/action_record_writer.h"
#include "engine/install_failure.h"
#include "io/crc32.h"
#include "payload/format.h"
#include "payload/payload_writer.h"
#include "tests/support/action_records.h"
#include "tests/support/raw_payload.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"
#include "tests/support/words.h"

namespace saddlebag {
namespace {

using testing::fileExists;
using testing::readWholeFile;

// Root key number of the current user; the uninstall log and /LOG expectations below show it as
// HKCU.
constexpr uint32_t kCurrentUser = 0x80000001;

using testing::word;

// These helpers serialize a record built by the test support library into the bytes stored under a
// component entry.
std::string fileRecord(const std::string& destination) {
    return serializeActionRecord(testing::fileRecord(destination));
}

// The value data is the three letters of "yes" plus their terminating NUL, four bytes in all.
std::string registryRecord(uint32_t root, const std::string& keyText) {
    return serializeActionRecord(
        testing::registryRecord(root, keyText, 1, std::string("yes\0", 4)));
}

// A run record for program with an empty argument string.
std::string programRecord(const std::string& program) {
    return serializeActionRecord(testing::runRecord(program, ""));
}

// The process exit code as the shell sees it: its low eight bits.
int shellCode(int exitCode) {
    // Exit codes larger than a byte are compared by their low byte, e.g. 1603 (0x643) becomes 0x43
    // = 67.
    return exitCode & 0xFF;
}

// The entries of an installer: one component whose record 0\1 is the case's,
// between a file written before it and a registry value set after it.
using Entries = std::map<std::string, std::string>;

// Record 0\0 writes before.txt from 0\0.f. Record 0\1 is the case's record, with 0\1.f as its
// content. Record 0\2 sets a value under HKCU\Software\<product>\After. Between them, the logs can
// show what ran before the failure and what ran after it.
Entries productEntries(const std::string& product, const std::string& failingRecord, bool silent) {
    std::string folder = "C:\\" + product;
    return Entries{
        {"uninst.exe", "MZ uninstaller stand-in"},
        {"ProductName", product},
        {"ProductPath", folder},
        // Bit 1: the destination may be changed; bit 0: silent.
        {"flags", word(silent ? 3 : 2)},
        {"0\\flags", word(3)},
        {"0\\name", "Core"},
        {"0\\0", fileRecord(folder + "\\before.txt")},
        {"0\\0.f", "written before the failure"},
        {"0\\1", failingRecord},
        {"0\\1.f", "the case's content"},
        {"0\\2", registryRecord(kCurrentUser, "Software\\" + product + "\\After")},
    };
}

// The temporary folder and the wine session are shared by the whole suite: they are created once
// in SetUpTestSuite and deleted in reverse order in TearDownTestSuite. Each test gets its own
// TempDir for the installers it writes.
class FailureRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testing::TempDir;
        wine_ = new testing::WineSession(folder_->path(), SADDLEBAG_WINE_SCRIPT);
    }
    static void TearDownTestSuite() {
        delete wine_;
        delete folder_;
    }
    // Every test stops at once if the shared session failed to start.
    void SetUp() override { ASSERT_TRUE(wine_->ready()); }

public:
    // This is public so that the prepare callbacks of FailureCase, which receive a FailureRun&,
    // can map a Windows path to the host file system.
    std::string host(const std::string& windowsPath) { return wine_->hostPath(windowsPath); }

protected:
    // Keys ending in ".f" and the uninstaller are added with addData, and names, flags and records
    // with addBytes. The payload is then appended to the x64 stub and written into the test's own
    // folder.
    std::string writeInstaller(const Entries& entries, const std::string& name) {
        PayloadWriter writer;
        for (const auto& [key, content] : entries) {
            if (key.size() > 2 && key.compare(key.size() - 2, 2, ".f") == 0) {
                writer.addData(key, content);
            } else if (key == "uninst.exe") {
                writer.addData(key, content);
            } else {
                writer.addBytes(key, content);
            }
        }
        std::string path = dir.file(name);
        writer.write(SADDLEBAG_STUB_X64, path);
        return path;
    }
    // The switches as separate words, as a command prompt would pass them.
    int run(const std::string& installer, const std::vector<std::string>& words) {
        std::string line;
        // Each word is quoted separately, so it stays one argument in the command line handed to
        // the session.
        for (const std::string& w : words) line += " '" + w + "'";
        return wine_->run(installer, line);
    }

    // Raw pointers owned by the suite: the session is deleted before the folder it was started in.
    static testing::TempDir* folder_;
    static testing::WineSession* wine_;
    // Per-test folder where the installers are written.
    testing::TempDir dir;
};
testing::TempDir* FailureRun::folder_ = nullptr;
testing::WineSession* FailureRun::wine_ = nullptr;

// One failing operation in a silent installation.
struct FailureCase {
    const char* product;
    // Builds record 0\1 from the product folder.
    std::function<std::string(const std::string& folder)> record;  // record 0\1
    // Optional; it is null when no setup is needed, and otherwise runs before the installer is
    // built.
    std::function<void(FailureRun&, const std::string& folder)> prepare;
    const char* logPart;  // what the /LOG file says about the failure
};

// gtest prints parameters through PrintTo, so failure messages name the product instead of dumping
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.product;
}

class OperationFails : public FailureRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OperationFails, EndsWith1603AndLogsWhatSucceeded) {
    const FailureCase& c = GetParam();
    std::string folder = std::string("C:\\") + c.product;
    // Preparation runs first, so that, for example, a folder already occupies the target path when
    // setup.exe starts.
    if (c.prepare) c.prepare(*this, folder);
    std::string installer =
        writeInstaller(productEntries(c.product, c.record(folder), true), "setup.exe");
    // The log path is the folder name with " log.txt" appended, e.g. "C:\Fail Program log.txt".
    std::string log = folder + " log.txt";

    EXPECT_EQ(run(installer, {"/LOG=" + log}), shellCode(ExitCode::kInstallFailure));

    // Uninst.log lines begin with the same codes as the operation reports: 3 for a written file, 6
    // for a registry value. Finding the After value shows that the installation continued past the
    // failure.
    std::string uninstallLog = readWholeFile(host(folder + "\\Uninst.log"));
    EXPECT_NE(uninstallLog.find("3 " + folder + "\\before.txt\r\n"), std::string::npos)
        << uninstallLog;
    EXPECT_NE(uninstallLog.find("6 HKCU\\Software\\" + std::string(c.product) + "\\After\r\n"),
              std::string::npos)
        << "the installation went on after the failure: " << uninstallLog;
    std::string operations = readWholeFile(host(log));
    EXPECT_NE(operations.find("OK file written: " + folder + "\\before.txt\r\n"), std::string::npos)
        << operations;
    EXPECT_NE(operations.find(std::string("FAILED ") + c.logPart), std::string::npos) << operations;
    // before.txt must appear before the first FAILED, matching the order of records 0\0 and 0\1.
    EXPECT_LT(operations.find("before.txt"), operations.find("FAILED")) << "in the order done";
    EXPECT_NE(operations.find("Finished: incomplete, 1 failed (exit code 1603)"), std::string::npos)
        << operations;
}

// The content entry 0\1.f carries a wrong CRC-32: the payload is made by
// hand, every entry stored, with the CRC flags of our writer.
std::string installerWithWrongContentCrc(const Entries& entries, const std::string& path) {
    testing::RawPayload payload;
    payload.image = readWholeFile(SADDLEBAG_STUB_X64);
    for (const auto& [key, content] : entries) {
        auto size = static_cast<uint32_t>(content.size());
        // Every entry is stored uncompressed at the current end of the data area, so its offset is
        // the area's size before the content is appended.
        ArchiveEntry entry = testing::record(key, static_cast<uint32_t>(payload.dataArea.size()),
                                             size, size, EntryFlag::Stored);
        uint32_t crc = crc32Of(reinterpret_cast<const uint8_t*>(content.data()), content.size());
        // Both fields get the content's CRC-32, except that reserved1 of 0\1.f has its lowest bit
        // flipped. This creates a mismatch on that single entry.
        entry.reserved1 = key == "0\\1.f" ? crc ^ 0x1 : crc;
        entry.reserved2 = crc;
        payload.dataArea += content;
        payload.records.push_back(entry);
    }
    testing::writeWholeFile(path, testing::buildRawInstallerWithCrcs(payload, &compressBuffer));
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperationFails,
    ::testing::Values(
        FailureCase{"Fail Folder In The Way",
                    [](const std::string& folder) { return fileRecord(folder + "\\taken.txt"); },
                    [](FailureRun& run, const std::string& folder) {
                        // A folder created at the path of taken.txt makes the file write fail.
                        std::filesystem::create_directories(run.host(folder + "\\taken.txt"));
                    },
                    "file not written: C:\\Fail Folder In The Way\\taken.txt: "},
        // Wine keeps no access rights on registry keys; an invalid root key is
        // the refusal it gives for a registry value that cannot be set.
        FailureCase{
            "Fail Registry",
            [](const std::string&) { return registryRecord(0x80000009, "Software\\Fail\\Value"); },
            nullptr, "registry key not created: ???Software\\Fail: "},
        FailureCase{"Fail Program",
                    [](const std::string& folder) {
                        return programRecord(folder + "\\does-not-exist.exe");
                    },
                    nullptr, "program not started: C:\\Fail Program\\does-not-exist.exe: "}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
        std::string name;
        for (char ch : std::string(param.param.product)) {
            if (ch != ' ') name += ch;
        }
        return name;
    });

TEST_F(FailureRun, ContentWithAWrongCrcIsRemovedAndCountsAsAFailure) {
    std::string folder = "C:\\Fail Content";
    std::string installer = installerWithWrongContentCrc(
        productEntries("Fail Content", fileRecord(folder + "\\wrong.txt"), true),
        dir.file("setup.exe"));
    std::string log = folder + " log.txt";
    EXPECT_EQ(run(installer, {"/LOG=" + log}), shellCode(ExitCode::kInstallFailure));
    // The file that failed its check must be deleted, while the file written before it keeps its
    // content.
    EXPECT_FALSE(fileExists(host(folder + "\\wrong.txt"))) << "no half-right file stays";
    EXPECT_EQ(readWholeFile(host(folder + "\\before.txt")), "written before the failure");
    std::string operations = readWholeFile(host(log));
    EXPECT_NE(operations.find("FAILED file not written: " + folder +
                              "\\wrong.txt: The content written does not match its checksum"),
              std::string::npos)
        << operations;
    std::string uninstallLog = readWholeFile(host(folder + "\\Uninst.log"));
    // The removed file must not be listed in the uninstall log.
    EXPECT_EQ(uninstallLog.find("wrong.txt"), std::string::npos) << uninstallLog;
}

// Damaged and missing payloads install nothing and end with 1620.
TEST_F(FailureRun, DamagedInstallersChangeNothing) {
    std::string folder = "C:\\Fail Damaged";
    std::string installer = writeInstaller(
        productEntries("Fail Damaged", fileRecord(folder + "\\a.txt"), true), "intact.exe");
    std::string intact = readWholeFile(installer);
    // imageSize is the length of the bare stub, so imageSize + 5 falls in the data area right
    // after it, and 20 bytes before the end falls in the directory block.
    size_t imageSize = readWholeFile(SADDLEBAG_STUB_X64).size();
    struct Damage {
        const char* where;
        size_t at;
    } damages[] = {
        {"data area", imageSize + 5},
        {"directory block", intact.size() - 20},
    };
    for (const Damage& damage : damages) {
        std::string bytes = intact;
        // Flipping bit 0x20 of a single byte is enough damage to be detected.
        bytes[damage.at] = static_cast<char>(bytes[damage.at] ^ 0x20);
        std::string damaged = dir.file("damaged.exe");
        testing::writeWholeFile(damaged, bytes);
        EXPECT_EQ(run(damaged, {"/S", "/LOG=C:\\damaged.log"}),
                  shellCode(ExitCode::kDamagedInstaller))
            << damage.where;
        // Neither the product folder nor the /LOG file may appear: nothing is written when the
        // payload is damaged.
        EXPECT_FALSE(fileExists(host(folder))) << damage.where;
        EXPECT_FALSE(fileExists(host("C:\\damaged.log"))) << damage.where;
    }
    // A plain copy of the stub, with no payload appended.
    std::string plain = dir.file("plain.exe");
    std::filesystem::copy_file(SADDLEBAG_STUB_X64, plain);
    EXPECT_EQ(run(plain, {"/S"}), shellCode(ExitCode::kDamagedInstaller)) << "no payload";
}

TEST_F(FailureRun, SwitchesInstallADialogPayloadSilentlyIntoTheFolderGiven) {
    // The record's destination uses ${ProductPath}, and silent is false, so the flags allow a
    // changed destination but do not ask for silence; /S supplies that.
    std::string installer = writeInstaller(
        productEntries("Fail Switches", fileRecord("${ProductPath}\\moved.txt"), false),
        "setup.exe");
    std::string folder = "C:\\Other Place\\Sub Folder";
    // The words after "/D=" are joined with single spaces: "/D=C:\Other", "Place\Sub" and "Folder"
    // give "C:\Other Place\Sub Folder".
    EXPECT_EQ(
        run(installer, {"/S", "/LOG=C:\\switches.log", "/D=C:\\Other", "Place\\Sub", "Folder"}), 0);
    EXPECT_EQ(readWholeFile(host(folder + "\\moved.txt")), "the case's content");
    // before.txt uses a literal path, so /D moves only the records built from ${ProductPath}.
    EXPECT_TRUE(fileExists(host("C:\\Fail Switches\\before.txt"))) << "a literal path stays";
    std::string operations = readWholeFile(host("C:\\switches.log"));
    EXPECT_NE(operations.find("OK file written: " + folder + "\\moved.txt\r\n"), std::string::npos)
        << operations;
    EXPECT_EQ(operations.find("FAILED"), std::string::npos) << operations;
    EXPECT_NE(operations.find("Finished: complete (exit code 0)"), std::string::npos) << operations;
}

TEST_F(FailureRun, SwitchesNotUnderstoodInstallNothing) {
    struct Refused {
        const char* name;
        std::vector<std::string> words;
        bool fixedDestination;
    } cases[] = {
        {"unknown switch", {"/S", "/Q"}, false},
        {"empty destination", {"/S", "/D="}, false},
        {"destination of a product that fixes it", {"/S", "/D=C:\\Elsewhere"}, true},
    };
    for (const Refused& c : cases) {
        Entries entries =
            productEntries("Fail Refused", fileRecord("${ProductPath}\\x.txt"), false);
        // A flags word of 0 clears bit 1, so this product's destination may not be changed and any
        // /D is refused.
        if (c.fixedDestination) entries["flags"] = word(0);
        std::string installer = writeInstaller(entries, "refused.exe");
        // Each refused case exits with kInvalidArgument and creates neither the product folder nor
        // the requested destination.
        EXPECT_EQ(run(installer, c.words), shellCode(ExitCode::kInvalidArgument)) << c.name;
        EXPECT_FALSE(fileExists(host("C:\\Fail Refused"))) << c.name;
        EXPECT_FALSE(fileExists(host("C:\\Elsewhere"))) << c.name;
    }
}

}  // namespace
}  // namespace saddlebag
