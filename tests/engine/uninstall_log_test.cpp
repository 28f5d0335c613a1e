// Reading the uninstall log back, its digest, the key levels a registry value
// creates and the merge of a reinstallation's log with the earlier one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/log_digest.h"
#include "engine/log_merge.h"
#include "engine/registry_key_levels.h"
#include "engine/uninstall_log_reader.h"

namespace saddlebag {
namespace {

// One log line, the code readLogLine should give for it, and the text it should keep.
struct LineCase {
    const char* line;
    int32_t code;  // 0: not understood
    const char* text;
};

// A line is understood only as a digit 1 to 7, one space and a text that fits the code. Code 1
// needs a non-empty message, and code 3 needs a path starting with a drive and backslash or with
// two backslashes. Code 5 needs a key under a short root name with no empty or trailing segment.
// Code 6 needs a key and a value name, where a trailing backslash names the default value. Code 7
// needs a braced GUID of hex digits in either case. Any other line gives code 0 with the text left
// whole.
TEST(UninstallLogReader, LinesOfEveryCodeAndLinesNotUnderstood) {
    const LineCase cases[] = {
        {"1 Close the program first.", 1, "Close the program first."},
        {"2 C:\\Program Files\\P", 2, "C:\\Program Files\\P"},
        {"3 c:\\p\\a b.txt", 3, "c:\\p\\a b.txt"},
        {"3 \\\\server\\share\\f.dll", 3, "\\\\server\\share\\f.dll"},
        {"4 C:\\P\\lib.dll", 4, "C:\\P\\lib.dll"},
        {"5 HKLM\\SOFTWARE\\P", 5, "HKLM\\SOFTWARE\\P"},
        {"5 HKCU\\Software\\A\\B", 5, "HKCU\\Software\\A\\B"},
        {"6 HKCR\\.ext\\", 6, "HKCR\\.ext\\"},  // the default value
        {"6 HKCC\\Key\\Name", 6, "HKCC\\Key\\Name"},
        {"7 {12345678-9abc-DEF0-1234-56789abcdef0}", 7, "{12345678-9abc-DEF0-1234-56789abcdef0}"},
        // Not understood: kept whole.
        {"", 0, ""},
        {"3", 0, "3"},
        {"3 ", 0, "3 "},
        {"8 C:\\x", 0, "8 C:\\x"},
        {"0 C:\\x", 0, "0 C:\\x"},
        {"33 C:\\x", 0, "33 C:\\x"},
        {"3  C:\\x", 0, "3  C:\\x"},
        {"3 relative\\file", 0, "3 relative\\file"},
        {"3 C:relative", 0, "3 C:relative"},
        {"3 \\rooted\\no\\drive", 0, "3 \\rooted\\no\\drive"},
        {"2 \\\\\\x", 0, "2 \\\\\\x"},
        {"5 ???Software\\P", 0, "5 ???Software\\P"},
        {"5 HKLM\\", 0, "5 HKLM\\"},
        {"5 HKLM\\\\SOFTWARE", 0, "5 HKLM\\\\SOFTWARE"},
        {"5 HKLM\\SOFTWARE\\P\\", 0, "5 HKLM\\SOFTWARE\\P\\"},
        {"6 HKLM\\NoValueName", 0, "6 HKLM\\NoValueName"},
        {"5 HKEY_LOCAL_MACHINE\\SOFTWARE", 0, "5 HKEY_LOCAL_MACHINE\\SOFTWARE"},
        {"7 12345678-9abc-def0-1234-56789abcdef0", 0, "7 12345678-9abc-def0-1234-56789abcdef0"},
        {"7 {12345678-9abc-def0-1234-56789abcdefg}", 0, "7 {12345678-9abc-def0-1234-56789abcdefg}"},
        {"7 {123456789-abc-def0-1234-56789abcdef0}", 0, "7 {123456789-abc-def0-1234-56789abcdef0}"},
        {"1 ", 0, "1 "},
    };
    for (const LineCase& c : cases) {
        LogRecord record = readLogLine(c.line);
        EXPECT_EQ(record.code, c.code) << c.line;
        EXPECT_EQ(record.text, c.text) << c.line;
    }
}

// The first line is the product name, and the rest are records in file order. A line not
// understood after a code 1 record joins that record's text along with its CR LF. After any other
// record it becomes a code 0 record of its own, and a final line without CR LF is still read.
TEST(UninstallLogReader, ProductLineThenRecordsNewestFirst) {
    ReadLog log = readUninstallLog(
        "Hello App\r\n"
        "1 Quit Hello first.\r\nIt is still running?\r\n"
        "3 C:\\P\\Uninst.log\r\n"
        "garbage line\r\n"
        "2 C:\\P\r\n"
        "6 HKLM\\SOFTWARE\\P\\V");  // a last line without its line break
    EXPECT_EQ(log.productName, "Hello App");
    ASSERT_EQ(log.records.size(), 5u);
    EXPECT_EQ(log.records[0].code, 1);
    EXPECT_EQ(log.records[0].text, "Quit Hello first.\r\nIt is still running?")
        << "line breaks of the code 1 text stay in it";
    EXPECT_EQ(log.records[1].code, 3);
    EXPECT_EQ(log.records[2].code, 0) << "after a record, a strange line is its own";
    EXPECT_EQ(log.records[2].text, "garbage line");
    EXPECT_EQ(log.records[3].text, "C:\\P");
    EXPECT_EQ(log.records[4].code, 6);
    EXPECT_EQ(log.records[4].text, "HKLM\\SOFTWARE\\P\\V");

    // An empty text gives an empty product name. A lone CR LF gives no records, while a second one
    // yields one empty record.
    EXPECT_EQ(readUninstallLog("").productName, "");
    EXPECT_TRUE(readUninstallLog("\r\n").records.empty()) << "an empty product name";
    EXPECT_EQ(readUninstallLog("\r\n\r\n").records.size(), 1u) << "an empty line is kept";
}

// The digest is 64 hex characters and is checked without regard to case. An empty digest gives
// NotStored. Any change to the log, and any digest of another length (even one with a trailing
// space), gives Differs.
TEST(LogDigest, MatchesOnlyTheTextItWasMadeOf) {
    std::string log = "P\r\n3 C:\\P\\a.txt\r\n2 C:\\P\r\n";
    std::string digest = logDigestOf(log);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(checkLogDigest(log, digest), LogDigestCheck::Matches);
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    EXPECT_EQ(checkLogDigest(log, upper), LogDigestCheck::Matches);
    EXPECT_EQ(checkLogDigest(log, ""), LogDigestCheck::NotStored);
    std::string edited = log;
    // Index 6 is the colon after the drive letter, so a single changed character must make the
    // check fail.
    edited[6] = 'D';
    EXPECT_EQ(checkLogDigest(edited, digest), LogDigestCheck::Differs);
    EXPECT_EQ(checkLogDigest(log, digest.substr(1)), LogDigestCheck::Differs);
    EXPECT_EQ(checkLogDigest(log, digest + " "), LogDigestCheck::Differs);
    EXPECT_EQ(checkLogDigest(log + "\r\n", digest), LogDigestCheck::Differs);
}

// A probe that reports exactly the key paths it was given, compared as exact strings.
class KnownKeys final : public RegistryKeyProbe {
public:
    explicit KnownKeys(std::set<std::string> keys) : keys_(std::move(keys)) {}
    bool keyExists(const std::string& keyPath) const override { return keys_.count(keyPath) != 0; }

private:
    std::set<std::string> keys_;
};

// registryKeyLevels returns each prefix of the path ending at a backslash, outermost first, and
// skips empty segments, so "A\\B\" gives A and A\B. missingRegistryKeyLevels keeps the levels the
// probe does not report; with only Software known, the three deeper levels remain.
TEST(RegistryKeyLevels, EveryMissingLevelOutermostFirst) {
    using Levels = std::vector<std::string>;
    EXPECT_EQ(registryKeyLevels("A\\B\\C"), (Levels{"A", "A\\B", "A\\B\\C"}));
    EXPECT_EQ(registryKeyLevels("A\\\\B\\"), (Levels{"A", "A\\B"}));
    EXPECT_EQ(registryKeyLevels(""), Levels{});

    KnownKeys software({"Software"});
    EXPECT_EQ(missingRegistryKeyLevels("Software\\Vendor\\Product\\Settings", software),
              (Levels{"Software\\Vendor", "Software\\Vendor\\Product",
                      "Software\\Vendor\\Product\\Settings"}));
    KnownKeys all({"Software", "Software\\Vendor"});
    EXPECT_EQ(missingRegistryKeyLevels("Software\\Vendor", all), Levels{})
        << "an existing key creates nothing";
    KnownKeys none({});
    EXPECT_EQ(missingRegistryKeyLevels("New\\Key", none), (Levels{"New", "New\\Key"}));
}

// The merged log is the fresh log followed by the earlier log's lines that the fresh log lacks,
// taken after its product line and kept in their earlier order. The earlier code 1 line is not
// carried over, but an odd line is. The log of another product, an empty digest, or a log changed
// since its digest leaves the fresh log unchanged, and repeating a merge adds nothing.
TEST(LogMerge, EarlierLinesNotRepeatedFollowTheNewOnes) {
    std::string earlier =
        "P\r\n1 Old text\r\n3 C:\\P\\Uninst.log\r\n5 HKLM\\SOFTWARE\\P\r\n3 C:\\P\\old.txt\r\n"
        "odd line\r\n3 C:\\P\\both.txt\r\n2 C:\\P\r\n";
    std::string fresh =
        "P\r\n1 New text\r\n3 C:\\P\\Uninst.log\r\n3 C:\\P\\both.txt\r\n2 C:\\P\r\n";
    std::string merged = mergeReinstallLog(fresh, earlier, logDigestOf(earlier));
    EXPECT_EQ(merged, fresh + "5 HKLM\\SOFTWARE\\P\r\n3 C:\\P\\old.txt\r\nodd line\r\n");
    EXPECT_EQ(mergeReinstallLog(fresh, fresh, logDigestOf(fresh)), fresh)
        << "the same installation twice";
    EXPECT_EQ(mergeReinstallLog(merged, earlier, logDigestOf(earlier)), merged)
        << "a third installation adds nothing";

    std::string other = "Other\r\n3 C:\\Other\\x\r\n";
    EXPECT_EQ(mergeReinstallLog(fresh, other, logDigestOf(other)), fresh)
        << "the log of another product stays out";
    EXPECT_EQ(mergeReinstallLog(fresh, "", ""), fresh) << "no earlier log";
    EXPECT_EQ(mergeReinstallLog(fresh, earlier, ""), fresh)
        << "an earlier log without a digest cannot be vouched for";
    std::string edited = earlier + "3 C:\\Windows\\important.dll\r\n";
    EXPECT_EQ(mergeReinstallLog(fresh, edited, logDigestOf(earlier)), fresh)
        << "nor one changed since its installation";
}

}  // namespace
}  // namespace saddlebag
