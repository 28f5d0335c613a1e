// The builder's record serialiser, checked against the installer's parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action_record.h"
#include "engine/action_record_writer.h"

namespace saddlebag {
namespace {

// Parses the bytes as the installer would. A refused record fails the test through the expectation
// but still returns the record, so any comparison that follows fails as well.
ActionRecord parsed(const std::string& bytes) {
    ActionRecord r;
    EXPECT_TRUE(parseActionRecord(reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()), &r));
    return r;
}

// Builds one record of each type the writer gives fields, plus three registry values whose data
// differ. FixedFieldsLieAtTheirOffsets relies on the file record coming first, the binary value
// fourth and the shortcut last.
std::vector<ActionRecord> sampleRecords() {
    std::vector<ActionRecord> records;
    ActionRecord file;
    file.type = RecordType::File;
    // Each time has distinct low and high words, so a swapped word or a swapped time shows up both
    // in the round trip and in the byte offsets.
    file.creationTime = {0x11111111, 0x01D00001};
    file.lastAccessTime = {0x22222222, 0x01D00002};
    file.lastWriteTime = {0x33333333, 0x01D00003};
    file.attributes = 0x21;
    file.destination = "${ProductPath}\\bin\\app.exe";
    records.push_back(file);

    ActionRecord library;
    library.type = RecordType::SelfRegisteringLibrary;
    library.libraryPath = "${ProductPath}\\com.dll";
    records.push_back(library);

    ActionRecord typeLibrary;
    typeLibrary.type = RecordType::TypeLibrary;
    typeLibrary.libraryPath = "${ProductPath}\\types.tlb";
    typeLibrary.helpDirectory = "";
    records.push_back(typeLibrary);

    ActionRecord binary;
    binary.type = RecordType::RegistryValue;
    binary.valueType = 3;
    binary.rootKey = 0x80000002;
    binary.keyText = "SOFTWARE\\Co\\P\\Blob";
    // The length argument keeps the bytes after the first NUL. These data hold a NUL and 0xFF, so
    // they must be written by length, not as text.
    binary.data = std::string("\0\1\0\xFF", 4);
    records.push_back(binary);

    ActionRecord multi = binary;
    multi.valueType = 7;
    multi.rootKey = 0x80000001;
    multi.keyText = "Software\\Co\\P\\";  // the default value
    // These are 18 bytes: "a", a NUL, the 14-character placeholder and two NULs. The placeholder
    // stays unexpanded in the record.
    multi.data = std::string("a\0${ProductName}\0\0", 18);
    records.push_back(multi);

    // Zero-length data must still round-trip, with nothing written after the key text.
    ActionRecord empty = binary;
    empty.data.clear();
    records.push_back(empty);

    ActionRecord run;
    run.type = RecordType::RunProgram;
    run.deferred = 1;
    run.program = "${ProductPath}\\hello.exe";
    run.arguments = "--first-run";
    records.push_back(run);

    ActionRecord shortcut;
    shortcut.type = RecordType::Shortcut;
    // A negative icon index and a two-byte hotkey check that signed and narrow fields keep their
    // values through the writer and parser.
    shortcut.iconIndex = -1;
    shortcut.hotkey = 0x0645;
    shortcut.showCommand = 7;
    shortcut.target = "t.exe";
    shortcut.arguments = "-a";
    shortcut.description = "desc";
    shortcut.iconFile = "i.ico";
    shortcut.shortcutFile = "${DesktopPath}\\App.lnk";
    shortcut.workingDirectory = "C:\\w";
    records.push_back(shortcut);
    return records;
}

// Compares every field the parser can fill, so a field the writer drops, moves or cuts short fails
// the round trip.
bool sameRecord(const ActionRecord& a, const ActionRecord& b) {
    return a.type == b.type && a.creationTime.low == b.creationTime.low &&
           a.creationTime.high == b.creationTime.high &&
           a.lastAccessTime.low == b.lastAccessTime.low &&
           a.lastAccessTime.high == b.lastAccessTime.high &&
           a.lastWriteTime.low == b.lastWriteTime.low &&
           a.lastWriteTime.high == b.lastWriteTime.high && a.attributes == b.attributes &&
           a.destination == b.destination && a.libraryPath == b.libraryPath &&
           a.helpDirectory == b.helpDirectory && a.valueType == b.valueType &&
           a.rootKey == b.rootKey && a.keyText == b.keyText && a.data == b.data &&
           a.deferred == b.deferred && a.program == b.program && a.arguments == b.arguments &&
           a.iconIndex == b.iconIndex && a.hotkey == b.hotkey && a.showCommand == b.showCommand &&
           a.target == b.target && a.description == b.description && a.iconFile == b.iconFile &&
           a.shortcutFile == b.shortcutFile && a.workingDirectory == b.workingDirectory;
}

// Each sample is serialised, parsed back and compared field by field, and the shortened copy must
// then be refused.
TEST(RecordWriter, EveryTypeRoundTripsThroughTheInstallersParser) {
    for (const ActionRecord& record : sampleRecords()) {
        std::string bytes = serializeActionRecord(record);
        EXPECT_TRUE(sameRecord(parsed(bytes), record)) << "type " << record.type;
        // The record ends exactly with its last field: one byte less is refused.
        ActionRecord r;
        EXPECT_FALSE(parseActionRecord(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       static_cast<uint32_t>(bytes.size() - 1), &r))
            << "type " << record.type;
    }
}

// A file record holds the type word, then three 8-byte times at offsets 4, 12 and 20. The
// attributes sit at 28, and the NUL-terminated destination starts at 32.
TEST(RecordWriter, FixedFieldsLieAtTheirOffsets) {
    std::vector<ActionRecord> records = sampleRecords();
    std::string file = serializeActionRecord(records[0]);
    ASSERT_EQ(file.size(), 32u + records[0].destination.size() + 1);
    EXPECT_EQ(file.substr(0, 4), std::string("\0\0\0\0", 4));
    // The two words are 0x11111111 and then 0x01D00001, each written little-endian.
    EXPECT_EQ(file.substr(4, 8), std::string("\x11\x11\x11\x11\x01\x00\xD0\x01", 8))
        << "creation time, low word first";
    EXPECT_EQ(file.substr(28, 4), std::string("\x21\0\0\0", 4));
    EXPECT_EQ(file.substr(32), records[0].destination + std::string(1, '\0'));

    std::string registry = serializeActionRecord(records[3]);
    // Value type 3, data length 4 and root key 0x80000002, each written as a little-endian word.
    EXPECT_EQ(registry.substr(4, 12), std::string("\3\0\0\0\4\0\0\0\2\0\0\x80", 12))
        << "value type, data length, root key";
    EXPECT_EQ(registry.substr(registry.size() - 4), records[3].data)
        << "data follow the key text unterminated";

    std::string shortcut = serializeActionRecord(records.back());
    // Icon index -1 is FF FF FF FF, and hotkey 0x0645 is 45 06 followed by two zero bytes. Show
    // command 7 comes next, and the target text starts at 16.
    EXPECT_EQ(shortcut.substr(0, 16),
              std::string("\6\0\0\0\xFF\xFF\xFF\xFF\x45\x06\0\0\7\0\0\0", 16))
        << "type, icon index, hotkey, reserved, show command";
    EXPECT_EQ(shortcut.substr(16, 6), std::string("t.exe\0", 6));
}

// A type the writer gives no fields gets only its type word, whatever other fields are set.
TEST(RecordWriter, TypesWithoutMeaningAreTheirWordAlone) {
    ActionRecord skipped;
    skipped.type = 9;
    skipped.destination = "ignored";
    EXPECT_EQ(serializeActionRecord(skipped), std::string("\x09\0\0\0", 4));
}

// Texts end at a NUL in the record, so a NUL inside a text could not be read back. The writer
// throws instead.
TEST(RecordWriter, RefusesATextWithANul) {
    ActionRecord run;
    run.type = RecordType::RunProgram;
    run.program = std::string("a\0b", 3);
    EXPECT_THROW(serializeActionRecord(run), std::invalid_argument);
}

}  // namespace
}  // namespace saddlebag
