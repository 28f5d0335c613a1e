// The uninstaller's command line as the Windows list and deployment tools give
// it: paths quoted or not, with spaces, /S anywhere before the log path.
#include <gtest/gtest.h>

#include <string>

#include "uninstaller/uninstall_command.h"

namespace saddlebag {
namespace {

// One row of the table: the raw command line and what parseUninstallCommand must report for it.
// Every field is compared, including logPath, so rejected rows expect an empty path.
struct CommandCase {
    const char* line;
    bool valid;
    bool silent;
    const char* logPath;
};

TEST(UninstallCommandLine, PathsQuotedOrNotAndTheSilentSwitch) {
    // The rows cover quoted and unquoted paths with spaces, an upper-case program name, trailing
    // blanks, repeated and tab-separated /S, and a folder named like "x.exed". The row with /S but
    // no log expects silent true while still being invalid. An unknown switch, a longer switch
    // such as /SILENT, text after a quoted log, an unclosed quote and an empty quoted path are all
    // rejected.
    const CommandCase cases[] = {
        {"\"C:\\Program Files\\P\\Uninst.exe\" \"C:\\Program Files\\P\\Uninst.log\"", true, false,
         "C:\\Program Files\\P\\Uninst.log"},
        {"C:\\Program Files\\P\\Uninst.exe C:\\Program Files\\P\\Uninst.log", true, false,
         "C:\\Program Files\\P\\Uninst.log"},
        {"C:\\Program Files\\P\\UNINST.EXE   C:\\Program Files\\P\\Uninst.log  ", true, false,
         "C:\\Program Files\\P\\Uninst.log"},
        {"\"C:\\P\\Uninst.exe\" /S \"C:\\My Files\\Uninst.log\"", true, true,
         "C:\\My Files\\Uninst.log"},
        {"C:\\My Apps\\P\\Uninst.exe /s C:\\My Apps\\P\\Uninst.log", true, true,
         "C:\\My Apps\\P\\Uninst.log"},
        {"Uninst /S /S C:\\P\\Uninst.log", true, true, "C:\\P\\Uninst.log"},
        {"\"C:\\P\\Uninst.exe\"\t/S\tC:\\P\\Uninst.log", true, true, "C:\\P\\Uninst.log"},
        // A folder whose name holds ".exe" but no blank after it.
        {"C:\\x.exed\\Uninst.exe C:\\x.exed\\Uninst.log", true, false, "C:\\x.exed\\Uninst.log"},
        // /S after the log path is part of the path, as written.
        {"\"C:\\P\\Uninst.exe\" C:\\P\\Uninst.log /S", true, false, "C:\\P\\Uninst.log /S"},
        // Not valid: no log, unknown switch, stray text after a quoted path.
        {"\"C:\\P\\Uninst.exe\"", false, false, ""},
        {"C:\\P\\Uninst.exe /S", false, true, ""},
        {"C:\\P\\Uninst.exe /Q C:\\P\\Uninst.log", false, false, ""},
        {"C:\\P\\Uninst.exe /SILENT C:\\P\\Uninst.log", false, false, ""},
        {"C:\\P\\Uninst.exe \"C:\\P\\Uninst.log\" extra", false, false, ""},
        {"C:\\P\\Uninst.exe \"C:\\P\\Uninst.log", false, false, ""},
        {"C:\\P\\Uninst.exe \"\"", false, false, ""},
        {"", false, false, ""},
    };
    for (const CommandCase& c : cases) {
        UninstallCommand command = parseUninstallCommand(c.line);
        EXPECT_EQ(command.valid, c.valid) << c.line;
        EXPECT_EQ(command.silent, c.silent) << c.line;
        EXPECT_EQ(command.logPath, c.logPath) << c.line;
        // No row carries /RELAY, so relayProcess has to stay zero for every row, valid or not.
        EXPECT_EQ(command.relayProcess, 0u) << c.line;
    }
}

TEST(UninstallCommandLine, TheWorkingCopyReadsWhatItIsGiven) {
    UninstallCommand original = parseUninstallCommand(
        "C:\\Program Files\\P\\Uninst.exe /S C:\\Program Files\\P\\Uninst.log");
    ASSERT_TRUE(original.valid);
    // The largest uint64_t is used as the process number to show that it is written in full
    // decimal. The expected line quotes the program and the log path and puts /S and
    // /RELAY:process:pipe between them.
    std::string line =
        relayCommandLine("C:\\Temp\\sb 1\\Uninst.exe", original, 18446744073709551615ull, 1234);
    EXPECT_EQ(line,
              "\"C:\\Temp\\sb 1\\Uninst.exe\" /S /RELAY:18446744073709551615:1234 "
              "\"C:\\Program Files\\P\\Uninst.log\"");
    // Parsing the relay line back must return the same log path, flag and both numbers, so
    // relayCommandLine and parseUninstallCommand have to agree on the format.
    UninstallCommand copy = parseUninstallCommand(line);
    EXPECT_TRUE(copy.valid);
    EXPECT_TRUE(copy.silent);
    EXPECT_EQ(copy.logPath, original.logPath);
    EXPECT_EQ(copy.relayProcess, 18446744073709551615ull);
    EXPECT_EQ(copy.relayPipe, 1234u);

    // Clearing silent on the original has to carry through the relay line, so the reparsed copy is
    // not silent either.
    original.silent = false;
    copy = parseUninstallCommand(relayCommandLine("C:\\T\\U.exe", original, 8, 12));
    EXPECT_FALSE(copy.silent);
    EXPECT_EQ(copy.relayProcess, 8u);

    // A /RELAY value that is empty, holds only one number, has a non-numeric pipe or an empty
    // process number makes the whole line invalid.
    for (const char* bad : {"U.exe /RELAY: C:\\l", "U.exe /RELAY:1 C:\\l", "U.exe /RELAY:1:x C:\\l",
                            "U.exe /RELAY::2 C:\\l"}) {
        EXPECT_FALSE(parseUninstallCommand(bad).valid) << bad;
    }
}

TEST(UninstallCommandLine, RelayNumbersAreWrittenInDecimal) {
    UninstallCommand original = parseUninstallCommand("U.exe C:\\l");
    ASSERT_TRUE(original.valid);
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {65535, "65535"},
        {65536, "65536"},
        {4294967295ull, "4294967295"},
        {4294967296ull, "4294967296"},
        {281474976710656ull, "281474976710656"},
        {10000000000000000000ull, "10000000000000000000"},
        {18446744073709551615ull, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        std::string line = relayCommandLine("U.exe", original, c.value, c.value);
        // The trailing blank fixes where the number ends: for 10, "/RELAY:10:10 " cannot be
        // matched by a line that holds extra digits, such as "/RELAY:10:100 ".
        std::string expected = std::string("/RELAY:") + c.text + ":" + c.text + " ";
        EXPECT_NE(line.find(expected), std::string::npos) << line;
        UninstallCommand copy = parseUninstallCommand(line);
        EXPECT_EQ(copy.relayProcess, c.value) << c.text;
        EXPECT_EQ(copy.relayPipe, c.value) << c.text;
    }
}

}  // namespace
}  // namespace saddlebag
