// Writes the generated part of the seed corpora (fuzz/corpus/<target>/): small
// installers made with the payload writer, streams from the encoder and action
// records as the builder serializes them. Run by scripts/fuzz.sh --seeds; the
// output is committed, so that a run starts from the same corpus everywhere.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/block_encoder.h"
#include "engine/action_record.h"
#include "engine/action_record_writer.h"
#include "payload/entry_keys.h"
#include "payload/payload_writer.h"

using namespace saddlebag;
namespace fs = std::filesystem;

namespace {

// Root folder from the command line; main sets it before any seed is written, and each target gets
// a subfolder beneath it.
fs::path corpus;

// Writes one seed as raw bytes, creating the target folder first, so zeros and high bytes in
// `bytes` reach the file unchanged.
void save(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(corpus / target);
    std::ofstream(corpus / target / name, std::ios::binary) << bytes;
}

// Four bytes, least significant first: word(40) gives 0x28 0x00 0x00 0x00, and each cast keeps
// only the low eight bits of its shift.
std::string word(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// A 2 x 2 bitmap of 24 bits per pixel.
std::string tinyBitmap() {
    std::string info = word(40) + word(2) + word(2) + std::string("\x01\x00\x18\x00", 4) + word(0) +
                       word(16) + word(2835) + word(2835) + word(0) + word(0);
    // Two rows of eight bytes, each holding two three-byte pixels and two bytes that pad the row
    // to a multiple of four.
    std::string pixels = std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8) +
                         std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);
    // The file header is 14 bytes ("BM" and three words) and the info header 40 (nine words and a
    // four-byte literal), so the size is 14 + 40 + 16 = 70 and the pixels start at 54.
    return "BM" + word(14 + 40 + 16) + word(0) + word(14 + 40) + info + pixels;
}

// Runs the codec's compressBuffer over the text and copies the result into a string for save.
std::string stream(const std::string& data) {
    std::vector<uint8_t> bytes =
        compressBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return std::string(bytes.begin(), bytes.end());
}

// One record of each of five types, using placeholders the installer expands; the payload seeds
// and the records_settings seeds both take them from here, so the two corpora hold the same
// records.
std::vector<ActionRecord> sampleRecords() {
    std::vector<ActionRecord> records;
    ActionRecord file;
    file.type = RecordType::File;
    file.attributes = 0x20;
    file.lastWriteTime = {0x12345678, 0x01D00000};
    file.destination = "${ProductPath}\\hello.exe";
    records.push_back(file);
    ActionRecord registry;
    registry.type = RecordType::RegistryValue;
    registry.rootKey = 0x80000002;
    registry.valueType = 7;
    registry.keyText = "SOFTWARE\\${CompanyName}\\${ProductName}\\Languages";
    // The length is given because the data holds zero bytes: "en", a zero, the 14-character
    // placeholder and two zeros make 19.
    registry.data = std::string("en\0${ProductPath}\0\0", 19);
    records.push_back(registry);
    ActionRecord run;
    run.type = RecordType::RunProgram;
    run.deferred = 1;
    run.program = "${ProductPath}\\hello.exe";
    run.arguments = "--first-run";
    records.push_back(run);
    ActionRecord shortcut;
    shortcut.type = RecordType::Shortcut;
    shortcut.shortcutFile = "${DesktopPath}\\Hello";
    shortcut.target = "${ProductPath}\\hello.exe";
    shortcut.description = "Says hello";
    shortcut.iconFile = "${ProductPath}\\hello.exe";
    shortcut.workingDirectory = "${ProductPath}";
    shortcut.hotkey = 0x0648;
    shortcut.showCommand = 3;
    records.push_back(shortcut);
    ActionRecord library;
    library.type = RecordType::TypeLibrary;
    library.libraryPath = "${ProductPath}\\x.tlb";
    library.helpDirectory = "${ProductPath}";
    records.push_back(library);
    return records;
}

// With withFiles the payload also carries data entries, one of them empty at actionFileKey(0, 1);
// both forms carry the same product texts, one component and the sample records.
void writeInstaller(const std::string& name, bool withFiles) {
    PayloadWriter writer;
    if (withFiles) {
        writer.addData(keys::kUninstaller, std::string("MZ uninstaller \x01\x02\x03", 18));
        writer.addData(keys::kLogo, tinyBitmap());
        writer.addData(actionFileKey(0, 0).c_str(), "Hello, hello, hello, hello!\r\n");
        writer.addData(actionFileKey(0, 1).c_str(), "");
    }
    writer.addBytes(keys::kProductName, "Hello");
    writer.addBytes(keys::kCompanyName, "Authors");
    writer.addBytes(keys::kProductVersion, "1.0");
    writer.addBytes(keys::kProductPath, "${ProgramsPath}\\${CompanyName}\\${ProductName}");
    writer.addBytes(keys::kAddedFolder, "${ProductName}");
    writer.addBytes(keys::kFlags, word(6));
    writer.addBytes(keys::kLicense, "{\\rtf1 Licence}");
    writer.addBytes(keys::kAddedMenu, "${ProductName}");
    writer.addBytes(keys::kUserMenu, "0");
    writer.addBytes(componentFlagsKey(0).c_str(), word(3));
    writer.addBytes(componentNameKey(0).c_str(), "Program");
    writer.addBytes(componentDescriptionKey(0).c_str(), "The program");
    std::vector<ActionRecord> records = sampleRecords();
    // Record i goes under actionRecordKey(0, i), in the order sampleRecords builds them.
    for (size_t i = 0; i < records.size(); ++i)
        writer.addBytes(actionRecordKey(0, static_cast<int>(i)).c_str(),
                        serializeActionRecord(records[i]));
    std::string path = (corpus / "payload" / name).string();
    // The writer writes the file itself, so the folder must exist before it gets the path.
    fs::create_directories(corpus / "payload");
    writer.writeWithImage("MZ", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 2;
    }
    corpus = argv[1];

    writeInstaller("small.exe", true);
    writeInstaller("texts-only.exe", false);

    const std::vector<std::pair<std::string, std::string>> texts = {
        {"empty", ""},
        {"short", "hello hello hello"},
        {"runs", std::string(1000, 'a') + std::string(300, 'b') + "abcabcabc"},
        {"bytes", std::string("\x00\xFF\x01\xFE\x80\x7F\x00\x00\x00\x00\x00\x10", 12)},
    };
    // Each text is seeded three ways: raw for the round-trip target, encoded, and encoded with its
    // first four bytes replaced by the other header.
    for (const auto& [name, text] : texts) {
        save("codec_roundtrip", name, text);
        std::string coded = stream(text);
        save("stream_decoder", name + ".bz", coded);
        // The other header the decoder takes: "Res" and a letter.
        save("stream_decoder", name + ".res", "ResJ" + coded.substr(4));
    }

    // One file per record, record0 to record4, since that target reads its whole input as one
    // record.
    std::vector<ActionRecord> records = sampleRecords();
    for (size_t i = 0; i < records.size(); ++i)
        save("records_settings", "record" + std::to_string(i), serializeActionRecord(records[i]));
    save("logo_licence", "tiny.bmp", tinyBitmap());
    return 0;
}
