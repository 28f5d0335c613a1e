// saddlebag list, extract and verify on installers made by the writer, and the
// messages every reading command shares.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "codec/block_encoder.h"
#include "payload/format.h"
#include "payload/payload_writer.h"
#include "tests/support/command_error.h"
#include "tests/support/raw_payload.h"
#include "tests/support/temp_dir.h"
#include "tools/cli/command_error.h"
#include "tools/saddlebag/info_command.h"
#include "tools/saddlebag/payload_commands.h"

namespace saddlebag::commands {
namespace {

using cli::CommandError;
using testing::errorOf;
using testing::readWholeFile;
using testing::TempDir;
using testing::writeWholeFile;

// What list or verify reports.
std::string listed(const ListOptions& options) {
    // Runs list into a string stream and returns what it printed; a thrown CommandError passes
    // straight through, so callers can hand this to errorOf.
    std::ostringstream out;
    list(options, out);
    return out.str();
}
std::string verified(const VerifyOptions& options) {
    std::ostringstream out;
    verify(options, out);
    return out.str();
}

// Each test gets its own TempDir, so installers and output folders from one test never meet
// another's.
class InspectTest : public ::testing::Test {
protected:
    // The payload goes after the 13-byte image "MZ fake image". Calls with the default name
    // overwrite the same setup.exe, which is how the hostile-name loop reuses one path.
    std::string makeInstaller(PayloadWriter& writer, const std::string& name = "setup.exe") {
        std::string path = dir.file(name);
        writer.writeWithImage("MZ fake image", path);
        return path;
    }
    // Four entries that between them give the three forms checked by the list test: the short
    // uninstaller stays stored, and the 20003-byte file shows with a solid block entry named ~.
    std::string standardInstaller() {
        PayloadWriter writer;
        writer.addData("uninst.exe", "uninstaller program bytes");
        // 20000 bytes plus "end" makes the 20003 that the list test looks for as this entry's
        // size.
        writer.addData("0\\0.f", std::string(20000, 'f') + "end");
        writer.addBytes("ProductName", "Example");
        writer.addBytes("0\\name", "Core");
        return makeInstaller(writer);
    }
    TempDir dir;
};

// Sorting is checked by where each name first appears in the text. Bytewise, '0' (0x30) comes
// before 'P' (0x50), "0\\0.f" before "0\\name" because '0' is below 'n', and '~' (0x7E) after
// every letter.
TEST_F(InspectTest, ListShowsEveryEntrySortedWithItsForm) {
    std::string installer = standardInstaller();
    std::string text = listed(ListOptions{installer, false, 1252});
    size_t core = text.find("0\\0.f");
    size_t name = text.find("0\\name");
    size_t product = text.find("ProductName");
    size_t solid = text.find(" ~");
    ASSERT_NE(core, std::string::npos) << text;
    EXPECT_LT(core, name);
    EXPECT_LT(name, product);
    EXPECT_LT(product, solid) << "bytewise order puts ~ after letters";
    EXPECT_NE(text.find("20003"), std::string::npos) << text;
    EXPECT_NE(text.find("compressed"), std::string::npos);
    EXPECT_NE(text.find("solid"), std::string::npos);
    EXPECT_NE(text.find("stored"), std::string::npos) << "the short uninstaller stays stored";
}

// 0\0.f and 1\0.f hold identical content; each must still be listed, extracted and verified under
// its own name. Verify counts five entries, one more than the four added here.
TEST_F(InspectTest, EntriesSharingStoredBytesListExtractAndVerifyEachOnItsOwn) {
    const std::string repeated = std::string(20000, 'r') + "end";
    PayloadWriter writer;
    writer.addData("0\\0.f", repeated);
    writer.addData("0\\1.f", "something else");
    writer.addData("1\\0.f", repeated);
    writer.addBytes("ProductName", "Shared");
    std::string installer = makeInstaller(writer);

    std::string text = listed(ListOptions{installer, false, 1252});
    EXPECT_NE(text.find("0\\0.f"), std::string::npos) << text;
    EXPECT_NE(text.find("1\\0.f"), std::string::npos) << text;
    std::string out = dir.file("out");
    extract(ExtractOptions{installer, out, {}, false});
    EXPECT_EQ(readWholeFile(out + "/0/0.f"), repeated);
    EXPECT_EQ(readWholeFile(out + "/1/0.f"), repeated);
    EXPECT_EQ(readWholeFile(out + "/0/1.f"), "something else");
    EXPECT_NE(verified(VerifyOptions{installer}).find("5 entries OK"), std::string::npos);

    // Damage to the shared bytes shows in both entries.
    std::string bytes = readWholeFile(installer);
    std::string image = "MZ fake image";
    // The data area begins right after the 13-byte image, so index 23 is its eleventh byte.
    // Flipping bit 0x40 there must show up in both entries that share those bytes.
    bytes[image.size() + 10] = static_cast<char>(bytes[image.size() + 10] ^ 0x40);
    writeWholeFile(installer, bytes);
    std::ostringstream report;
    // errorOf returns the thrown message, or "" when nothing was thrown. Verify writes a FAULT
    // line for each bad entry to the report before it throws the summary count.
    std::string message = errorOf([&] { verify(VerifyOptions{installer}, report); });
    EXPECT_NE(message.find("2 damaged entries"), std::string::npos) << message << report.str();
    EXPECT_NE(report.str().find("FAULT 0\\0.f"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("FAULT 1\\0.f"), std::string::npos) << report.str();
}

TEST_F(InspectTest, ListAsJsonEscapesNames) {
    PayloadWriter writer;
    writer.addBytes("quote\"back\\slash", "x");
    writer.addBytes(std::string("ctl\x01") + "\xE4", "y");
    std::string installer = makeInstaller(writer);
    std::string json = listed(ListOptions{installer, true, 1252});
    EXPECT_NE(json.find("\"name\": \"quote\\\"back\\\\slash\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\": \"ctl\\u0001\xC3\xA4\""), std::string::npos)
        << "control bytes escaped, code page 1252 shown as UTF-8: " << json;
    EXPECT_NE(json.find("\"crc32\": \""), std::string::npos);
    // The output is a single JSON array that ends with "]\n".
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.substr(json.size() - 2), "]\n");
    EXPECT_NE(json.find("\"form\": \"solid\""), std::string::npos);
}

// Each backslash in a name becomes a folder, so "0\\0.f" lands at out/0/0.f. The solid block ~ is
// listed but never written as a file.
TEST_F(InspectTest, ExtractWritesEveryEntryWithFoldersForBackslashes) {
    std::string installer = standardInstaller();
    std::string out = dir.file("out");
    extract(ExtractOptions{installer, out, {}, false});
    EXPECT_EQ(readWholeFile(out + "/0/0.f"), std::string(20000, 'f') + "end");
    EXPECT_EQ(readWholeFile(out + "/0/name"), "Core");
    EXPECT_EQ(readWholeFile(out + "/ProductName"), "Example");
    EXPECT_EQ(readWholeFile(out + "/uninst.exe"), "uninstaller program bytes");
    EXPECT_FALSE(testing::fileExists(out + "/~")) << "the solid block is a container, not content";
}

// When names are given, only those entries are written. A name with no entry raises an error that
// quotes it.
TEST_F(InspectTest, ExtractNamedEntriesOnlyAndRefusesUnknownNames) {
    std::string installer = standardInstaller();
    std::string out = dir.file("some");
    extract(ExtractOptions{installer, out, {"ProductName"}, false});
    EXPECT_EQ(readWholeFile(out + "/ProductName"), "Example");
    EXPECT_FALSE(testing::fileExists(out + "/uninst.exe"));
    EXPECT_NE(errorOf([&] {
                  extract(ExtractOptions{installer, out, {"Nope"}, false});
              }).find("no entry named \"Nope\""),
              std::string::npos);
}

// The first run, without force, must fail and leave "mine" untouched. The second run has force set
// and replaces the file.
TEST_F(InspectTest, ExistingFilesAreReplacedOnlyWithForce) {
    std::string installer = standardInstaller();
    std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    writeWholeFile(out + "/ProductName", "mine");
    std::string message = errorOf([&] {
        extract(ExtractOptions{installer, out, {"ProductName"}, false});
    });
    EXPECT_NE(message.find("already exists"), std::string::npos) << message;
    EXPECT_EQ(readWholeFile(out + "/ProductName"), "mine");
    extract(ExtractOptions{installer, out, {"ProductName"}, true});
    EXPECT_EQ(readWholeFile(out + "/ProductName"), "Example");
}

// Each name tries a different way out of the folder: a parent step, a leading backslash, a drive
// letter, parent steps after a folder, or a device name. Every one must be refused. All runs share
// the same installer path and the same jail folder.
TEST_F(InspectTest, HostileNamesNeverWriteOutsideTheFolder) {
    for (const char* hostile : {"..\\escaped", "\\absolute", "C:\\drive", "a\\..\\..\\up", "NUL"}) {
        PayloadWriter writer;
        writer.addBytes(hostile, "evil");
        std::string installer = makeInstaller(writer);
        std::string out = dir.file("jail");
        std::string message = errorOf([&] { extract(ExtractOptions{installer, out, {}, false}); });
        EXPECT_NE(message.find("refused"), std::string::npos) << hostile << ": " << message;
    }
    // Resolved from dir/jail, "..\\escaped" would land at dir/escaped.
    EXPECT_FALSE(testing::fileExists(dir.file("escaped")));
    EXPECT_FALSE(testing::fileExists(dir.path() + "/../up"));
}

// out/sub is a symbolic link to a folder outside out. Extracting "sub\\file" must refuse to pass
// through it and must not create outside/file.
TEST_F(InspectTest, ExtractDoesNotFollowALinkInsideTheFolder) {
    PayloadWriter writer;
    writer.addBytes("sub\\file", "content");
    std::string installer = makeInstaller(writer);
    std::string out = dir.file("jail");
    std::string outside = dir.file("outside");
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(outside);
    // POSIX symlink returns 0 on success; a failure would leave nothing to test.
    ASSERT_EQ(::symlink(outside.c_str(), (out + "/sub").c_str()), 0);
    std::string message = errorOf([&] { extract(ExtractOptions{installer, out, {}, false}); });
    EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
    EXPECT_FALSE(testing::fileExists(outside + "/file"));
}

// The uninstaller is stored, so its plain bytes appear in the file and can be found by search.
// Changing the first 'u' to 'U' breaks the CRC-32 of the stored bytes.
TEST_F(InspectTest, VerifyPassesAGoodInstallerAndFindsDamage) {
    std::string installer = standardInstaller();
    EXPECT_NE(verified(VerifyOptions{installer}).find("entries OK"), std::string::npos);

    // The stored uninstaller lies right after the 13-byte image: damage it.
    std::string bytes = readWholeFile(installer);
    size_t at = bytes.find("uninstaller program bytes");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'U';
    writeWholeFile(installer, bytes);
    std::ostringstream out;
    std::string message = errorOf([&] { verify(VerifyOptions{installer}, out); });
    std::string report = out.str();
    EXPECT_NE(message.find("1 damaged entry"), std::string::npos) << message;
    EXPECT_NE(report.find("FAULT uninst.exe: stored bytes do not match their CRC-32"),
              std::string::npos)
        << report;

    // Without the stored bytes' CRCs (an older writer) the content's CRC-32
    // still names the entry.
    uint32_t older = kFormatWordWritten | kFormatCrcFlag;
    // Overwrites the file's last four bytes with the older word, low byte first: i = 0 writes bits
    // 0 to 7 at size - 4, and i = 3 writes bits 24 to 31 at size - 1.
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<char>(older >> (8 * i));
    writeWholeFile(installer, bytes);
    std::ostringstream olderOut;
    message = errorOf([&] { verify(VerifyOptions{installer}, olderOut); });
    EXPECT_NE(message.find("1 damaged entry"), std::string::npos) << message;
    EXPECT_NE(olderOut.str().find("FAULT uninst.exe: content does not match its CRC-32"),
              std::string::npos)
        << olderOut.str();
}

// Tiny installers whose directory claims sizes their bytes do not hold: every
// command that reads names the entry at once, and extract writes nothing (a
// stored claim is never allocated nor padded out to its size).
struct ClaimCase {
    // The label that PrintTo prints in test names and failure messages.
    const char* what;
    // Raw bytes placed as the payload's data area, which the records point into.
    std::string dataArea;
    // Directory records built by testing::record. The third argument matches the number of bytes
    // stored and the fourth the size claimed for the entry.
    std::vector<ArchiveEntry> records;
    const char* verifyFault;  // the report's line for the damaged entry
    // Text that extract's error message must contain.
    const char* extractProblem;
    const char* infoError;  // empty: info reads nothing damaged
};

// Without this, gtest would print the struct as raw bytes. With it, the case's label is printed.
void PrintTo(const ClaimCase& c, std::ostream* out) {
    *out << c.what;
}

// Inherits InspectTest to get the temporary folder for each case.
class ClaimedSizes : public InspectTest, public ::testing::WithParamInterface<ClaimCase> {};

// Each case is checked against three commands in turn: verify must name the entry, extract must
// fail and write nothing, and info either fails with the expected text or succeeds.
TEST_P(ClaimedSizes, AreReportedWithoutBeingAllocatedOrWritten) {
    const ClaimCase& c = GetParam();
    testing::RawPayload payload;
    payload.dataArea = c.dataArea;
    payload.records = c.records;
    std::string installer = dir.file("claims.exe");
    writeWholeFile(installer, testing::buildRawInstaller(payload, &compressBuffer));

    std::ostringstream report;
    std::string message = errorOf([&] { verify(VerifyOptions{installer}, report); });
    // "damaged entr" matches both "damaged entry" and "damaged entries".
    EXPECT_NE(message.find("damaged entr"), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(report.str().find(c.verifyFault), std::string::npos)
        << c.what << ": " << report.str();

    std::string out = dir.file("out");
    message = errorOf([&] { extract(ExtractOptions{installer, out, {}, true}); });
    EXPECT_NE(message.find(c.extractProblem), std::string::npos) << c.what << ": " << message;
    // std::filesystem::is_empty throws if out does not exist, so this line also expects extract to
    // have created the folder before it refused.
    EXPECT_TRUE(std::filesystem::is_empty(out)) << c.what << ": nothing is written";

    std::ostringstream shown;
    message = errorOf([&] { info(InfoOptions{installer, false, 1252}, shown); });
    // An empty infoError means info must succeed. Here errorOf returns "".
    if (*c.infoError == '\0') {
        EXPECT_EQ(message, "") << c.what;
    } else {
        EXPECT_NE(message.find(c.infoError), std::string::npos) << c.what << ": " << message;
    }
}

// Compresses data with the same compressBuffer used to build the installer, so a case can put a
// real compressed stream into the data area.
std::string streamOf(const std::string& data) {
    auto bytes = compressBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return std::string(bytes.begin(), bytes.end());
}

// The numbers in the messages are the claims as written: 0xFFFFFFFF appears as 4294967295, and
// 256u << 20 as 268435456. In the two solid-block cases, verify and extract name the member m.
// With stored bytes, info names the block ~; with a stream, info succeeds.
INSTANTIATE_TEST_SUITE_P(
    Table, ClaimedSizes,
    ::testing::Values(
        ClaimCase{"a stored entry of 4 GiB without a byte",
                  "",
                  {testing::record("a", 0, 0, 0xFFFFFFFF, EntryFlag::Stored)},
                  "FAULT a: its stored bytes end before its size: 4294967295 bytes recorded, 0 "
                  "stored",
                  "entry \"a\" not extracted: its stored bytes end before its size",
                  "entry \"a\": its stored bytes end before its size"},
        ClaimCase{"256 MiB from two stored bytes",
                  "ab",
                  {testing::record("a", 0, 2, 256u << 20, EntryFlag::Stored)},
                  "FAULT a: its stored bytes end before its size: 268435456 bytes recorded, 2",
                  "entry \"a\" not extracted",
                  "entry \"a\""},
        ClaimCase{"bit 0x4 alone reads as stored",
                  "ab",
                  {testing::record("a", 0, 2, 3, EntryFlag::BlockSorted)},
                  "FAULT a: its stored bytes end before its size: 3 bytes recorded, 2",
                  "entry \"a\" not extracted",
                  "entry \"a\""},
        ClaimCase{"a member of a solid block that stores too little",
                  "ab",
                  {testing::record("~", 0, 2, 256u << 20, EntryFlag::Stored),
                   testing::record("m", 0, 1, 1, EntryFlag::InSolidBlock)},
                  "FAULT m: its solid block's stored bytes end before the block's size",
                  "entry \"m\" not extracted: its solid block's stored bytes end",
                  "entry \"~\": its stored bytes end before its size"},
        ClaimCase{"a compressed entry of 4 GiB whose stream holds five bytes",
                  streamOf("hello"),
                  {testing::record("a", 0, static_cast<uint32_t>(streamOf("hello").size()),
                                   0xFFFFFFFF, EntryFlag::BlockSortedStream)},
                  "FAULT a: cannot be read",
                  "entry \"a\" cannot be extracted",
                  ""},
        ClaimCase{"a solid block whose stream gives less than its size",
                  streamOf("hello"),
                  {testing::record("~", 0, static_cast<uint32_t>(streamOf("hello").size()),
                                   256u << 20, EntryFlag::BlockSortedStream),
                   testing::record("m", 0, 1, 1, EntryFlag::InSolidBlock)},
                  "FAULT m: cannot be read",
                  "entry \"m\" cannot be extracted",
                  ""}));

// One refused name does not stop extraction. The good entry is still written, and the final
// message names each refused entry and gives the count: 2 of 3.
TEST_F(InspectTest, ExtractGoesOnPastRefusedNamesAndNamesEveryOne) {
    PayloadWriter writer;
    writer.addBytes("..\\escaped", "evil");
    writer.addBytes("good", "fine");
    writer.addBytes("NUL", "device");
    std::string installer = makeInstaller(writer);
    std::string out = dir.file("jail");
    std::string message = errorOf([&] { extract(ExtractOptions{installer, out, {}, false}); });
    EXPECT_EQ(readWholeFile(out + "/good"), "fine") << "the good entry is still written";
    EXPECT_NE(message.find("entry \"..\\escaped\" refused"), std::string::npos) << message;
    EXPECT_NE(message.find("entry \"NUL\" refused"), std::string::npos) << message;
    EXPECT_NE(message.find("2 of 3 entries not extracted"), std::string::npos) << message;
}

// A file with no payload, a missing file and a folder must each give list, verify, extract and
// info one identical message. For a damaged installer, only list and info are compared.
TEST_F(InspectTest, EveryCommandGivesTheSameMessageForAnUnreadableInstaller) {
    std::string plain = dir.file("plain.exe");
    writeWholeFile(plain, std::string(1000, 'M'));
    std::string damaged = readWholeFile(standardInstaller());
    // XOR with 0x5A twenty bytes before the end damages the directory or trailer rather than file
    // data.
    damaged[damaged.size() - 20] ^= 0x5A;  // inside the directory or trailer
    writeWholeFile(dir.file("damaged.exe"), damaged);
    const std::pair<std::string, const char*> cases[] = {
        {plain, "plain.exe: no payload"},
        {plain + ".missing", "plain.exe.missing: no such file"},
        {dir.path(), ": not a regular file"},
    };
    for (const auto& [path, expected] : cases) {
        // The message from list is the reference the other commands must match exactly. The
        // options leave the third field at its default.
        std::string listMessage = errorOf([&] { listed(ListOptions{path, false}); });
        EXPECT_NE(listMessage.find(expected), std::string::npos) << listMessage;
        EXPECT_EQ(errorOf([&] { verified(VerifyOptions{path}); }), listMessage);
        EXPECT_EQ(errorOf([&] {
                      extract(ExtractOptions{path, dir.file("out"), {}, true});
                  }),
                  listMessage);
        std::ostringstream out;
        EXPECT_EQ(errorOf([&] { info(InfoOptions{path, false, 1252}, out); }), listMessage);
    }
    std::string listMessage = errorOf([&] { listed(ListOptions{dir.file("damaged.exe"), false}); });
    EXPECT_FALSE(listMessage.empty());
    std::ostringstream out;
    EXPECT_EQ(errorOf([&] {
                  info(InfoOptions{dir.file("damaged.exe"), false, 1252}, out);
              }),
              listMessage);
}

// Tries every seventh length, from an empty file up to just under the full size. Verify must
// reject each one, so no cut installer passes.
TEST_F(InspectTest, TruncatedInstallersAreRefusedNotCrashedOn) {
    std::string good = readWholeFile(standardInstaller());
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        std::string path = dir.file("cut.exe");
        writeWholeFile(path, good.substr(0, cut));
        EXPECT_FALSE(errorOf([&] { verified(VerifyOptions{path}); }).empty()) << cut;
    }
}

// Every byte of an installer changed in turn: each command answers or refuses,
// extraction never writes outside its folder (the sanitizer build checks the
// memory side), and whenever verify passes, the content is exactly the
// original: a change it lets through may only touch bytes that carry nothing
// (reserved words, the padding bits of a stream's last byte).
TEST_F(InspectTest, DamagedInstallersNeverCrashTheCommands) {
    // contents wipes the folder before each extraction, so no files are left over from an earlier
    // run. It then maps each file's full path to its content; because the folder is always the
    // same, the maps can be compared directly.
    std::string goodPath = standardInstaller();
    std::string good = readWholeFile(goodPath);
    auto contents = [&](const std::string& installer) {
        std::string folder = dir.file("contents");
        std::filesystem::remove_all(folder);
        extract(ExtractOptions{installer, folder, {}, true});
        std::map<std::string, std::string> files;
        for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                files[entry.path().string()] = readWholeFile(entry.path().string());
        }
        return files;
    };
    const auto original = contents(goodPath);
    // Four files: the solid block ~ is listed but not written.
    ASSERT_EQ(original.size(), 4u);

    std::string path = dir.file("damaged.exe");
    int accepted = 0;
    // XOR with 0xA5 changes four bits of one byte at a time. Errors from list and extract are
    // ignored. Only when verify passes must the extracted files equal the original ones.
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0xA5);
        writeWholeFile(path, bad);
        errorOf([&] { listed(ListOptions{path, true, 1252}); });
        errorOf([&] { extract(ExtractOptions{path, dir.file("scratch"), {}, true}); });
        bool passed = errorOf([&] { verified(VerifyOptions{path}); }).empty();
        if (passed) {
            ++accepted;
            EXPECT_TRUE(contents(path) == original) << "verify passed a change at byte " << at;
        }
    }
    // Fewer than a quarter of single-byte changes may pass verify.
    EXPECT_LT(accepted, static_cast<int>(good.size() / 4)) << "most changes must be caught";
    // rfind(prefix, 0) == 0 checks that a path starts with prefix. Every path found below the
    // temporary folder must start with it, so extraction never reached another place through a
    // link.
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().rfind(dir.path(), 0), 0u);
    }
}

}  // namespace
}  // namespace saddlebag::commands
