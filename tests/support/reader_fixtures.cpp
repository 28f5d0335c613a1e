#include "tests/support/reader_fixtures.h"

#include "codec/block_encoder.h"
#include "payload/payload_writer.h"
#include "tests/support/raw_payload.h"
#include "tests/support/temp_dir.h"

namespace saddlebag::testing {

namespace {

std::string written(PayloadWriter& writer) {
    TempDir dir;
    writer.writeWithImage("MZ fixture image", dir.file("f.exe"));
    return readWholeFile(dir.file("f.exe"));
}

std::string compressedText(const std::string& text) {
    auto bytes = compressBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<Fixture> makeReaderFixtures() {
    std::vector<Fixture> fixtures;

    // As the writer makes them: solid members, a compressed and a stored file.
    PayloadWriter writer;
    writer.addData("uninst.exe", "tiny");
    writer.addData("0\\0.f", compressedFileContent());
    writer.addData("0\\1.f", "");
    for (const FixtureEntry& entry : mixedCaseEntries()) writer.addBytes(entry.name, entry.content);
    fixtures.push_back({"written.exe", written(writer)});

    // By hand: records out of order, a zero byte inside a name, the empty name,
    // the odd flag combinations and a slice one past the solid block.
    std::string stream = compressedText("hello");
    RawPayload raw;
    raw.dataArea = "abcdef" + stream + "xyz";
    uint32_t streamSize = static_cast<uint32_t>(stream.size());
    raw.records = {
        record("zulu", 0, 1, 1, 0),
        record(std::string("key\0hidden", 10), 1, 1, 1, 0),
        record("", 2, 1, 1, 0),
        record("flags1", 6, streamSize, 5, EntryFlag::Compressed),
        record("flags4", 6, streamSize, 5, EntryFlag::BlockSorted),
        record("flags5", 6, streamSize, 5, EntryFlag::BlockSortedStream),
        record(std::string(kSolidBlockStoredName, kSolidBlockStoredNameLength), 6 + streamSize, 3,
               3, 0),
        record("solidAll", 0, 0, 3, EntryFlag::InSolidBlock),
        record("solidPast", 1, 0, 3, EntryFlag::InSolidBlock),
        record("alpha", 3, 1, 1, 0),
    };
    fixtures.push_back({"handmade.exe", buildRawInstaller(raw, &compressBuffer)});
    return fixtures;
}

}  // namespace saddlebag::testing
