/*
 * Checks the installer's action-record parser against byte strings built by hand from words and
 * NUL-terminated texts, laid out in each type's field order. It then checks the helpers an
 * installation applies around those records: preparing registry data, naming shortcuts, testing
 * whether a path lies under the temporary folder, and recording a change. recordChange is checked
 * on one InstallState over several calls, because its log and its temporary lists build up from
 * call to call.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/action_record.h"
#include "engine/install_log.h"
#include "tests/support/words.h"

namespace saddlebag {
namespace {

using testing::word;

// Appends the NUL that ends each text in a record. text("") is a lone NUL, which is how an empty
// field looks.
std::string text(const std::string& s) {
    return s + std::string(1, '\0');
}

// Hands the string's bytes and length to the parser, which takes a pointer and a 32-bit size.
bool parse(const std::string& bytes, ActionRecord* out) {
    return parseActionRecord(reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<uint32_t>(bytes.size()), out);
}

TEST(ActionRecords, ParseEveryType) {
    ActionRecord r;
    // Type 0 is followed by the low and high words of the three times (1 and 2, 3 and 4, 5 and 6),
    // then the attributes and the destination. So the last write time's high word is 6.
    ASSERT_TRUE(parse(word(0) + word(1) + word(2) + word(3) + word(4) + word(5) + word(6) +
                          word(0x21) + text("${ProductPath}\\a.txt"),
                      &r));
    EXPECT_EQ(r.type, RecordType::File);
    EXPECT_EQ(r.creationTime.low, 1u);
    EXPECT_EQ(r.lastWriteTime.high, 6u);
    EXPECT_EQ(r.attributes, 0x21u);
    EXPECT_EQ(r.destination, "${ProductPath}\\a.txt");

    // Type 3 is two texts, the library path and the help directory. An empty help directory is
    // just its NUL.
    ASSERT_TRUE(parse(word(3) + text("lib.tlb") + text(""), &r));
    EXPECT_EQ(r.libraryPath, "lib.tlb");
    EXPECT_EQ(r.helpDirectory, "");

    // Type 4 holds the value type, data length 3, root key and key text, then exactly three data
    // bytes. The length word, not a terminator, bounds the data, which may contain NULs.
    ASSERT_TRUE(parse(word(4) + word(3) + word(3) + word(0x80000001) + text("Software\\V\\@") +
                          std::string("\0\1\2", 3),
                      &r));
    EXPECT_EQ(r.valueType, 3u);
    EXPECT_EQ(r.rootKey, 0x80000001u);
    EXPECT_EQ(r.keyText, "Software\\V\\@");
    EXPECT_EQ(r.data, std::string("\0\1\2", 3));

    // In type 5 the deferred word comes before the program and argument texts.
    ASSERT_TRUE(parse(word(5) + word(1) + text("prog.exe") + text("/q"), &r));
    EXPECT_EQ(r.deferred, 1u);
    EXPECT_EQ(r.program, "prog.exe");
    EXPECT_EQ(r.arguments, "/q");

    // Icon index 0xFFFFFFFF is read as -1 and the bytes 45 06 as hotkey 0x0645. The two bytes "xx"
    // after them are passed over before the show command and the six texts.
    std::string shortcut = word(6) + word(0xFFFFFFFF) + std::string("\x45\x06", 2) + "xx" +
                           word(7) + text("t.exe") + text("-a") + text("desc") + text("i.ico") +
                           text("App") + text("C:\\w");
    ASSERT_TRUE(parse(shortcut, &r));
    EXPECT_EQ(r.iconIndex, -1);
    EXPECT_EQ(r.hotkey, 0x0645);
    EXPECT_EQ(r.showCommand, 7);
    EXPECT_EQ(r.target, "t.exe");
    EXPECT_EQ(r.shortcutFile, "App");
    EXPECT_EQ(r.workingDirectory, "C:\\w");

    // Type 9 parses even with bytes after its type word, and only the type is checked.
    ASSERT_TRUE(parse(word(9) + "anything", &r));
    EXPECT_EQ(r.type, 9u);
}

// Each record is valid whole. Every shorter prefix must be refused, from the empty one up to the
// one missing only its last NUL or data byte.
TEST(ActionRecords, MalformedRecordsAreRefusedAtEveryCut) {
    const std::string records[] = {
        word(0) + std::string(28, '\0') + text("dest"),
        word(2) + text("lib.dll"),
        word(3) + text("a") + text("b"),
        word(4) + word(1) + word(2) + word(0x80000002) + text("K\\V") + "ab",
        word(5) + word(0) + text("p") + text("a"),
        word(6) + std::string(12, '\0') + text("1") + text("2") + text("3") + text("4") +
            text("5") + text("6"),
    };
    for (const std::string& record : records) {
        ActionRecord r;
        ASSERT_TRUE(parse(record, &r));
        for (size_t cut = 0; cut < record.size(); ++cut) {
            EXPECT_FALSE(parse(record.substr(0, cut), &r))
                << "type " << record[0] << " cut at " << cut;
        }
    }
    ActionRecord r;
    // A data length larger than the bytes left after the key text is refused; here 0xFFFFFFFF
    // stands against two bytes.
    EXPECT_FALSE(
        parse(word(4) + word(1) + word(0xFFFFFFFF) + word(0x80000002) + text("K\\V") + "ab", &r))
        << "data length past the end";
}

// The lambda replaces only a whole string equal to the placeholder, so the type 7 case shows that
// each list item is expanded on its own. Types 1 and 2 keep the text up to its first NUL plus one
// NUL ("abc\0zz" gives "abc\0"). Type 7 ends with a double NUL, and types 3 and 4 pass through
// unchanged.
TEST(RegistryData, StringsAreExpandedAndGetOneNul) {
    auto expand = [](const std::string& s) {
        return s == "${ProductName}" ? std::string("Prod") : s;
    };
    EXPECT_EQ(prepareRegistryData(1, std::string("abc\0zz", 6), expand), std::string("abc\0", 4));
    EXPECT_EQ(prepareRegistryData(2, "${ProductName}", expand), std::string("Prod\0", 5));
    EXPECT_EQ(prepareRegistryData(7, std::string("${ProductName}\0x\0\0", 18), expand),
              std::string("Prod\0x\0\0", 8));
    EXPECT_EQ(prepareRegistryData(4, std::string("\1\0\0\0", 4), expand),
              std::string("\1\0\0\0", 4));
    EXPECT_EQ(prepareRegistryData(3, "${ProductName}", expand), "${ProductName}")
        << "binary data untouched";
}

// The suffix is kept when the name already ends in ".lnk" in any case. A name that merely ends in
// "lnk", or has ".lnk" earlier, still gets it.
TEST(ShortcutNames, GetTheLinkSuffixUnlessTheyHaveIt) {
    EXPECT_EQ(withLinkSuffix("App"), "App.lnk");
    EXPECT_EQ(withLinkSuffix("App.LNK"), "App.LNK");
    EXPECT_EQ(withLinkSuffix("lnk"), "lnk.lnk");
    EXPECT_EQ(withLinkSuffix("x.lnk.txt"), "x.lnk.txt.lnk");
    EXPECT_EQ(withLinkSuffix(""), ".lnk");
}

struct TempCase {
    const char* tempPath;
    const char* path;
    bool inside;
};

class UnderTempPath : public ::testing::TestWithParam<TempCase> {};

// The result is true only for paths strictly below the temporary path, compared without regard to
// case or slash direction. The path itself, a sibling such as Temp2, and an empty or drive-only
// temporary path all give false.
TEST_P(UnderTempPath, FoldsCaseAndSlashes) {
    EXPECT_EQ(isUnderTempPath(GetParam().tempPath, GetParam().path), GetParam().inside)
        << GetParam().tempPath << " / " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Table, UnderTempPath,
                         ::testing::Values(TempCase{"C:\\Temp", "C:\\TEMP\\x.dll", true},
                                           TempCase{"C:\\Temp", "C:/Temp/sub", true},
                                           TempCase{"c:/temp", "C:\\Temp\\a\\b", true},
                                           TempCase{"C:\\Temp", "C:\\Temp2\\x.dll", false},
                                           TempCase{"C:\\Temp", "C:\\Temp", false},
                                           TempCase{"C:\\Temp", "C:\\Tem", false},
                                           TempCase{"C:", "C:\\x", false},
                                           TempCase{"", "\\x", false}));

// Each logged change goes before the earlier ones, as code, space, text and CR LF. A code 2 or 3
// path under the temporary path returns false and goes into tempDirs or tempFiles as written, not
// into the log. Other codes are logged wherever they point.
TEST(RecordChange, LogsNewestFirstAndCollectsTemporaryItems) {
    InstallState state;
    state.tempPath = "C:\\Temp";
    EXPECT_TRUE(recordChange(state, 2, "C:\\App"));
    EXPECT_TRUE(recordChange(state, 3, "C:\\App\\a.txt"));
    EXPECT_FALSE(recordChange(state, 2, "C:\\TEMP\\sub"));
    EXPECT_FALSE(recordChange(state, 3, "c:/temp/sub/x.dll"));
    EXPECT_TRUE(recordChange(state, 4, "C:\\Temp\\x.dll")) << "only codes 2 and 3 are collected";
    EXPECT_TRUE(recordChange(state, 6, std::string(2000, 'k')));
    std::string expected = "6 " + std::string(2000, 'k') + "\r\n" +
                           "4 C:\\Temp\\x.dll\r\n3 C:\\App\\a.txt\r\n2 C:\\App\r\n";
    EXPECT_EQ(state.logText.text(), expected) << "long lines stay whole with their CR LF";
    EXPECT_EQ(state.tempDirs, std::vector<std::string>{"C:\\TEMP\\sub"});
    EXPECT_EQ(state.tempFiles, std::vector<std::string>{"c:/temp/sub/x.dll"});
}

}  // namespace
}  // namespace saddlebag
