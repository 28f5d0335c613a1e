// What the run makes of the failures it collected: the final message and the
// operation log's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/failure_texts.h"
#include "engine/install_failure.h"
#include "engine/install_log.h"

namespace saddlebag {
namespace {

// Each failure gets its own path f0, f1, … with the same message, so the expected texts show which
// failures were listed. A count of 0 gives an empty list.
std::vector<InstallFailure> failuresOf(int count) {
    std::vector<InstallFailure> failures;
    for (int i = 0; i < count; ++i) {
        failures.push_back(
            InstallFailure{FailureKind::File, "C:\\App\\f" + std::to_string(i), "Access denied."});
    }
    return failures;
}

// The heading comes first. The %d text takes the count of failures not listed, and the %s text
// takes the log path, as the expected messages show.
const IncompleteTexts kTexts{"Incomplete:", "and %d more", "See %s."};

struct MessageCase {
    int failures;
    const char* logPath;
    const char* expected;
};

class IncompleteMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(IncompleteMessage, ListsTheFirstFailuresThenCountsTheRest) {
    const MessageCase& c = GetParam();
    // A limit of 2 lists at most two failures, one per CR LF line after a blank line. With 12
    // failures the other 10 become "and 10 more", and a non-empty log path adds a blank line and
    // "See C:\setup.log.".
    EXPECT_EQ(incompleteMessage(kTexts, failuresOf(c.failures), 2, c.logPath), c.expected);
}

// An empty log path leaves out the closing line. Up to the limit, no count line appears.
INSTANTIATE_TEST_SUITE_P(
    Counts, IncompleteMessage,
    ::testing::Values(
        MessageCase{1, "", "Incomplete:\r\n\r\nC:\\App\\f0: Access denied."},
        MessageCase{2, "",
                    "Incomplete:\r\n\r\nC:\\App\\f0: Access denied.\r\nC:\\App\\f1: Access "
                    "denied."},
        MessageCase{3, "",
                    "Incomplete:\r\n\r\nC:\\App\\f0: Access denied.\r\nC:\\App\\f1: Access "
                    "denied.\r\nand 1 more"},
        MessageCase{12, "C:\\setup.log",
                    "Incomplete:\r\n\r\nC:\\App\\f0: Access denied.\r\nC:\\App\\f1: Access "
                    "denied.\r\nand 10 more\r\n\r\nSee C:\\setup.log."}));

// Only the first occurrence is replaced, and the inserted text is not searched again, so putting
// "%s" in place of "%s" leaves the text as it was.
TEST(FailureTexts, PlaceholdersAreReplacedOnceAndLiterally) {
    EXPECT_EQ(substituteFirst("and %d more", "%d", "3"), "and 3 more");
    EXPECT_EQ(substituteFirst("no placeholder", "%s", "x"), "no placeholder");
    EXPECT_EQ(substituteFirst("%s and %s", "%s", "%s"), "%s and %s");
    // Every string the installer may need has an English text.
    for (int n = failure_text::kFirst; n <= failure_text::kLast; ++n)
        EXPECT_STRNE(englishFailureText(n), "") << n;
    // A number one past the table's last gives an empty text.
    EXPECT_STREQ(englishFailureText(failure_text::kLast + 1), "");
}

// Success lines read "OK", a phrase for the record code, then the path. Failure lines read
// "FAILED", a phrase for the failure kind, the path and the message. Each ends in CR LF.
TEST(OperationLogLines, NameWhatWasDoneAndWhatFailed) {
    EXPECT_EQ(successLogLine(RecordCode::DirectoryCreated, "C:\\App"),
              "OK folder created: C:\\App\r\n");
    EXPECT_EQ(successLogLine(RecordCode::RegistryValueSet, "HKCU\\Software\\App\\Path"),
              "OK registry value set: HKCU\\Software\\App\\Path\r\n");
    EXPECT_EQ(successLogLine(RecordCode::UninstallerText, "preamble"), "")
        << "the uninstaller's text is no operation";
    EXPECT_EQ(failureLogLine(InstallFailure{FailureKind::Program, "C:\\none.exe",
                                            "The system cannot find the file specified."}),
              "FAILED program not started: C:\\none.exe: The system cannot find the file "
              "specified.\r\n");
    EXPECT_EQ(failureLogLine(InstallFailure{FailureKind::File, "C:\\App\\a.txt", "Denied."}),
              "FAILED file not written: C:\\App\\a.txt: Denied.\r\n");
}

}  // namespace
}  // namespace saddlebag
