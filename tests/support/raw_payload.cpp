/*
 * Builds installer files by hand, in the layout the reader expects. The layout is the image, then
 * the data area, then the directory header, then the compressed directory records, then the
 * trailer. Every header and trailer field comes from RawPayload or from the sizes worked out here,
 * so tests can set counts, sizes and record order that the real writer would never produce.
 * buildRawInstallerWithCrcs runs the same build and then adds a CRC to the finished bytes.
 */
#include "tests/support/raw_payload.h"

#include "io/byte_order.h"
#include "io/crc32.h"

namespace saddlebag::testing {

ArchiveEntry record(const std::string& name, uint32_t offset, uint32_t storedSize, uint32_t size,
                    uint32_t flags) {
    ArchiveEntry entry;
    entry.name = name;
    entry.offset = offset;
    entry.storedSize = storedSize;
    entry.size = size;
    entry.flags = flags;
    return entry;
}

std::string buildRawInstaller(const RawPayload& payload,
                              std::vector<uint8_t> (*compress)(const uint8_t*, size_t)) {
    std::string records;
    for (const ArchiveEntry& entry : payload.records) appendDirectoryRecord(entry, &records);
    // The tail is compressed together with the records but is not counted in entryCount, so a test
    // can add trailing bytes that no record accounts for.
    records += payload.recordTail;
    std::vector<uint8_t> stream =
        compress(reinterpret_cast<const uint8_t*>(records.data()), records.size());

    // directorySize is the size of the records before compression, not the size of the compressed
    // stream that follows the header.
    DirectoryHeader header{kDirectoryMagic, static_cast<uint32_t>(records.size()),
                           static_cast<int32_t>(payload.records.size())};
    if (payload.entryCountOverride) header.entryCount = *payload.entryCountOverride;
    if (payload.directorySizeOverride) header.directorySize = *payload.directorySizeOverride;
    uint8_t headerBytes[kDirectoryHeaderSize];
    serializeDirectoryHeader(header, headerBytes);

    std::string file = payload.image + payload.dataArea;
    file.append(reinterpret_cast<const char*>(headerBytes), sizeof headerBytes);
    file.append(reinterpret_cast<const char*>(stream.data()), stream.size());
    // The trailer stores the distance back from the end of the file to the directory header, as a
    // negative number. For example, with a 100-byte stream this is -(kDirectoryHeaderSize + 100 +
    // kTrailerSize).
    uint32_t tail = static_cast<uint32_t>(kDirectoryHeaderSize + stream.size() + kTrailerSize);
    uint8_t trailer[kTrailerSize];
    serializeTrailer(PayloadTrailer{kTrailerMagic, static_cast<uint32_t>(payload.dataArea.size()),
                                    -static_cast<int32_t>(tail), kFormatWordWritten},
                     trailer);
    file.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    return file;
}

std::string buildRawInstallerWithCrcs(const RawPayload& payload,
                                      std::vector<uint8_t> (*compress)(const uint8_t*, size_t)) {
    // Four zero bytes are added to the end of the data area. The build then works out its offsets
    // with them included, and afterwards the CRC is written into those four bytes.
    RawPayload withRoom = payload;
    withRoom.dataArea += std::string(4, '\0');
    std::string file = buildRawInstaller(withRoom, compress);
    size_t directoryStart = withRoom.image.size() + withRoom.dataArea.size();
    // The CRC covers the directory header and the compressed stream: it runs from directoryStart
    // up to the start of the trailer, and it does not include the data area itself.
    uint32_t crc = crc32Of(reinterpret_cast<const uint8_t*>(file.data()) + directoryStart,
                           file.size() - kTrailerSize - directoryStart);
    storeLe32(reinterpret_cast<uint8_t*>(&file[directoryStart - 4]), crc);
    // This overwrites the trailer's last four bytes with kFormatWordWritten plus both CRC flags.
    storeLe32(reinterpret_cast<uint8_t*>(&file[file.size() - 4]),
              kFormatWordWritten | kFormatCrcFlag | kFormatStoredCrcFlag);
    return file;
}

}  // namespace saddlebag::testing
