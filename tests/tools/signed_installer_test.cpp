// Signed installers end to end: the example product built by `saddlebag
// build`, signed by osslsigncode with a throwaway self-signed certificate that
// openssl makes, accepted by `osslsigncode verify`, read by every command, and
// installed under wine64 with the same files and log as the unsigned build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "io/byte_order.h"
#include "payload/format.h"
#include "payload/pe_image.h"
#include "tests/support/command_error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_session.h"
#include "tools/builder/manifest_patch.h"
#include "tools/saddlebag/build_command.h"
#include "tools/saddlebag/info_command.h"
#include "tools/saddlebag/payload_commands.h"

namespace saddlebag {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::writeWholeFile;

const std::string kExample = SADDLEBAG_SOURCE_DIR "/examples/hello/";
const std::string kProductPath = "C:\\Program Files\\Saddlebag Authors\\Hello Saddlebag";

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

const uint8_t* bytesOf(const std::string& file) {
    return reinterpret_cast<const uint8_t*>(file.data());
}

uint32_t sizeOf(const std::string& file) {
    return static_cast<uint32_t>(file.size());
}

// The same payload with its trailer `extra` bytes further back, so that the
// file's length is no multiple of 8 and signing has to pad it.
std::string withUnalignedEnd(std::string file, uint32_t extra) {
    std::string trailer = file.substr(file.size() - kTrailerSize);
    file.resize(file.size() - kTrailerSize);
    file.append(extra, '\0');
    auto* offset = reinterpret_cast<uint8_t*>(&trailer[8]);
    storeLe32(offset, loadLe32(offset) - extra);
    // Such a writer stored no CRCs of stored bytes: the directory's would
    // cover the bytes added here.
    auto* formatWord = reinterpret_cast<uint8_t*>(&trailer[12]);
    storeLe32(formatWord, loadLe32(formatWord) & ~kFormatStoredCrcFlag);
    return file + trailer;
}

// The file offset of the security data directory entry.
uint32_t securityEntryOffset(const std::string& file) {
    PeHeaders headers;
    EXPECT_TRUE(readPeHeaders(bytesOf(file), sizeOf(file), &headers));
    return headers.directoriesOffset + 8 * kPeSecurityDirectory;
}

// Every file below `folder` with its content, by path relative to it.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = readWholeFile(entry.path());
        }
    }
    return files;
}

// A security directory pointing into the image, as left by some tool: ignored.
std::string elsewhere(const std::string& plain) {
    std::string file = plain;
    auto* entry = reinterpret_cast<uint8_t*>(&file[securityEntryOffset(file)]);
    storeLe32(entry, 0x400);
    storeLe32(entry + 4, 0x200);
    return file;
}

// The first certificate entry claims more bytes than the table holds.
std::string damaged(const std::string& signedFile) {
    std::string file = signedFile;
    CertificateTable table;
    EXPECT_TRUE(findCertificateTable(bytesOf(file), sizeOf(file), &table));
    storeLe32(reinterpret_cast<uint8_t*>(&file[table.offset]), table.size + 8);
    return file;
}

class SignedInstaller : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testing::TempDir;
        commands::BuildOptions options;
        options.project = kExample + "saddlebag.toml";
        options.output = path("unsigned.exe");
        options.arch = "x64";
        options.silent = true;
        options.quiet = true;
        std::ostringstream out;
        commands::build(options, out);
        writeWholeFile(path("unaligned.exe"),
                       withUnalignedEnd(readWholeFile(path("unsigned.exe")), 5));

        ASSERT_EQ(shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Saddlebag "
                        "Test Signer' -keyout " +
                        quoted(path("key.pem")) + " -out " + quoted(path("cert.pem")) +
                        " >/dev/null 2>&1"),
                  0);
        ASSERT_EQ(sign("unsigned.exe", "signed.exe"), 0);
        ASSERT_EQ(sign("unaligned.exe", "signed-padded.exe"), 0);
        writeWholeFile(path("elsewhere.exe"), elsewhere(readWholeFile(path("unsigned.exe"))));
        writeWholeFile(path("damaged.exe"), damaged(readWholeFile(path("signed.exe"))));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static std::string path(const std::string& name) { return dir->file(name); }
    static int sign(const std::string& in, const std::string& out) {
        return shell("osslsigncode sign -certs " + quoted(path("cert.pem")) + " -key " +
                     quoted(path("key.pem")) + " -n 'Hello Saddlebag' -in " + quoted(path(in)) +
                     " -out " + quoted(path(out)) + " >/dev/null 2>&1");
    }
    static int verifySignature(const std::string& name) {
        return shell("osslsigncode verify -CAfile " + quoted(path("cert.pem")) + " -in " +
                     quoted(path(name)) + " >/dev/null 2>&1");
    }
    // What `saddlebag list` prints for `name`.
    static std::string listed(const std::string& name) {
        commands::ListOptions options;
        options.installer = path(name);
        std::ostringstream out;
        std::string error = testing::errorOf([&] { commands::list(options, out); });
        return error.empty() ? out.str() : "error: " + error;
    }
    static std::map<std::string, std::string> extracted(const std::string& name) {
        commands::ExtractOptions options;
        options.installer = path(name);
        options.outputDir = path(name + ".extracted");
        options.force = true;
        commands::extract(options);
        return filesBelow(options.outputDir);
    }
    static std::string verifyError(const std::string& name) {
        commands::VerifyOptions options;
        options.installer = path(name);
        std::ostringstream out;
        return testing::errorOf([&] { commands::verify(options, out); });
    }

    static testing::TempDir* dir;
};

testing::TempDir* SignedInstaller::dir = nullptr;

TEST_F(SignedInstaller, SigningToolsAddNoPaddingToOurInstallers) {
    std::string plain = readWholeFile(path("unsigned.exe"));
    EXPECT_EQ(plain.size() % 8, 0u);
    std::string signedFile = readWholeFile(path("signed.exe"));
    CertificateTable table;
    ASSERT_TRUE(findCertificateTable(bytesOf(signedFile), sizeOf(signedFile), &table));
    EXPECT_EQ(table.offset, plain.size()) << "the table follows the payload directly";
    EXPECT_EQ(table.offset + table.size, signedFile.size());
    // Past the headers, where signing changed the checksum and the security
    // directory, the signed file begins with the unsigned one.
    EXPECT_EQ(signedFile.compare(0x1000, plain.size() - 0x1000, plain, 0x1000), 0);
    EXPECT_FALSE(findCertificateTable(bytesOf(plain), sizeOf(plain), &table));
}

TEST_F(SignedInstaller, OsslsigncodeAcceptsTheSignature) {
    EXPECT_EQ(verifySignature("signed.exe"), 0);
    EXPECT_EQ(verifySignature("signed-padded.exe"), 0);
    EXPECT_NE(verifySignature("unsigned.exe"), 0);
}

TEST_F(SignedInstaller, AChangedPayloadBreaksTheSignature) {
    std::string file = readWholeFile(path("signed.exe"));
    std::string plain = readWholeFile(path("unsigned.exe"));
    file[plain.size() - kTrailerSize - 20] ^= 0x01;  // inside the directory stream
    writeWholeFile(path("tampered.exe"), file);
    EXPECT_NE(verifySignature("tampered.exe"), 0);
}

// The commands read every form the same way, or refuse a damaged one.
struct Variant {
    const char* name;
    bool signedFile;
    bool readable;
};

class SignedInstallerVariants : public SignedInstaller,
                                public ::testing::WithParamInterface<Variant> {};

TEST_P(SignedInstallerVariants, CommandsReadThePayload) {
    const Variant& v = GetParam();
    std::string file = readWholeFile(path(v.name));
    CertificateTable table;
    EXPECT_EQ(findCertificateTable(bytesOf(file), sizeOf(file), &table), v.signedFile);
    if (!v.readable) {
        EXPECT_NE(verifyError(v.name).find("no payload"), std::string::npos) << verifyError(v.name);
        EXPECT_NE(listed(v.name).find("no payload"), std::string::npos);
        return;
    }
    EXPECT_EQ(verifyError(v.name), "");
    EXPECT_EQ(listed(v.name), listed("unsigned.exe"));
    commands::InfoOptions info;
    info.installer = path(v.name);
    std::ostringstream out;
    EXPECT_EQ(testing::errorOf([&] { commands::info(info, out); }), "");
    std::string shown = out.str();
    EXPECT_NE(shown.find("Hello Saddlebag"), std::string::npos) << shown;
    const std::string signedLine = "Signed: certificate table at offset " +
                                   std::to_string(table.offset) + ", " +
                                   std::to_string(table.size) + " bytes";
    EXPECT_EQ(shown.find(v.signedFile ? signedLine : "Not signed") != std::string::npos, true)
        << shown;
    std::map<std::string, std::string> files = extracted(v.name);
    EXPECT_GT(files.size(), 10u);
    EXPECT_EQ(files, extracted("unsigned.exe"));
}

INSTANTIATE_TEST_SUITE_P(Forms, SignedInstallerVariants,
                         ::testing::Values(Variant{"unsigned.exe", false, true},
                                           Variant{"signed.exe", true, true},
                                           Variant{"signed-padded.exe", true, true},
                                           Variant{"elsewhere.exe", false, true},
                                           Variant{"damaged.exe", false, false}),
                         [](const auto& test) {
                             std::string name = test.param.name;
                             name.resize(name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(SignedInstaller, InstallsUnderWineLikeTheUnsignedOne) {
    struct Installed {
        std::map<std::string, std::string> files;
        std::string log;
    };
    auto install = [](const std::string& name) {
        Installed result;
        std::string folder = path(name + ".wine");
        fs::create_directories(folder);
        testing::WineSession wine(folder);
        EXPECT_TRUE(wine.ready());
        EXPECT_EQ(wine.run(path(name)), 0) << name;
        // The example's deferred program writes one more file after the run.
        std::string firstRun = wine.hostPath(kProductPath + "\\first-run.txt");
        for (int i = 0; i < 100 && !testing::fileExists(firstRun); ++i) ::usleep(100000);
        result.files = filesBelow(wine.hostPath(kProductPath));
        result.log = readWholeFile(wine.hostPath(kProductPath + "\\Uninst.log"));
        return result;
    };
    Installed plain = install("unsigned.exe");
    ASSERT_GT(plain.files.size(), 4u);
    EXPECT_NE(plain.log.find("hello.exe"), std::string::npos);
    for (const char* name : {"signed.exe", "signed-padded.exe"}) {
        Installed signedInstall = install(name);
        EXPECT_EQ(signedInstall.files, plain.files) << name;
        EXPECT_EQ(signedInstall.log, plain.log) << name;
    }
}

// The builder's manifest values as Windows (here wine64) meets them: images
// patched to asInvoker, with and without the UTF-8 code page, start and
// install. Wine applies the manifest's code page, as Windows 10 1903 and later
// do, so the one marked for UTF-8 runs in code page 65001 and does not refuse.
TEST_F(SignedInstaller, PatchedManifestsRunAndInstall) {
    const std::string stub = testing::readWholeFile(SADDLEBAG_STUB_X64);
    auto buildWith = [](const std::string& image, const std::string& name) {
        writeWholeFile(path(name + ".stub"), image);
        commands::BuildOptions options;
        options.project = kExample + "saddlebag.toml";
        options.output = path(name);
        options.arch = "x64";
        options.silent = true;
        options.quiet = true;
        options.stub = path(name + ".stub");
        std::ostringstream out;
        commands::build(options, out);
    };
    buildWith(builder::patchManifest(stub, {builder::ExecutionLevel::AsInvoker, true}), "utf8.exe");
    buildWith(builder::patchManifest(stub, {builder::ExecutionLevel::AsInvoker, false}),
              "as-invoker.exe");

    std::string folder = path("manifest.wine");
    fs::create_directories(folder);
    testing::WineSession wine(folder);
    ASSERT_TRUE(wine.ready());
    for (const char* name : {"utf8.exe", "as-invoker.exe"}) {
        EXPECT_EQ(wine.run(path(name)), 0) << name;
        EXPECT_TRUE(testing::fileExists(wine.hostPath(kProductPath + "\\Uninst.log"))) << name;
        // The deferred program writes into the folder after the run; once
        // it has, the folder can go for the next installation.
        std::string firstRun = wine.hostPath(kProductPath + "\\first-run.txt");
        for (int i = 0; i < 100 && !testing::fileExists(firstRun); ++i) ::usleep(100000);
        std::error_code error;
        fs::remove_all(wine.hostPath(kProductPath), error);
        EXPECT_FALSE(error) << error.message();
    }
}
}  // namespace
}  // namespace saddlebag
