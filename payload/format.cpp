/*
 * Converts the payload's trailer, directory header and directory records between their
 * little-endian byte form and plain structs, and finds where a payload lies in a file image.
 * locatePayload tries each end the payload may have, from the unsigned length backwards over
 * alignment zeros, and locateBefore tests one trailer there and derives the bounds of the data
 * area and the directory from it. Reading and appending a record mirror each other field for
 * field.
 */
#include "payload/format.h"

#include "io/byte_order.h"
#include "payload/pe_image.h"

namespace saddlebag {

PayloadTrailer parseTrailer(const uint8_t bytes[kTrailerSize]) {
    PayloadTrailer t;
    t.magic = loadLe32(bytes);
    t.payloadSpan = loadLe32(bytes + 4);
    // The word is reinterpreted as signed, keeping its two's-complement bits: 0xFFFFFF9C reads as
    // -100.
    t.directoryOffset = static_cast<int32_t>(loadLe32(bytes + 8));
    t.formatWord = loadLe32(bytes + 12);
    return t;
}

void serializeTrailer(const PayloadTrailer& t, uint8_t bytes[kTrailerSize]) {
    storeLe32(bytes, t.magic);
    storeLe32(bytes + 4, t.payloadSpan);
    storeLe32(bytes + 8, static_cast<uint32_t>(t.directoryOffset));
    storeLe32(bytes + 12, t.formatWord);
}

bool trailerAccepted(const PayloadTrailer& t) {
    // The low nibble must equal the version and the next nibble must be zero, while bits above are
    // not tested here. The written word 0x306 passes: the required bit 0x200 is set, the low
    // nibble is 6 and the second nibble is 0.
    return t.magic == kTrailerMagic && (t.formatWord & kFormatRequiredBit) != 0 &&
           (t.formatWord & 0x0F) == kFormatVersion && (t.formatWord & 0xF0) == 0;
}

namespace {

// The trailer test and the bounds of the parts for a payload that ends at
// `payloadEnd`.
bool locateBefore(const uint8_t* file, uint32_t payloadEnd, PayloadLocation* out) {
    // A payload shorter than the trailer cannot hold one, and this check keeps the subtraction
    // below from wrapping.
    if (payloadEnd < kTrailerSize) return false;
    uint32_t trailerStart = payloadEnd - kTrailerSize;
    ByteSource source(file + trailerStart, kTrailerSize);
    uint8_t bytes[kTrailerSize] = {};
    source.read(bytes, kTrailerSize);
    PayloadTrailer trailer = parseTrailer(bytes);
    if (!trailerAccepted(trailer)) return false;

    // The directory lies |directoryOffset| bytes before the end of the payload
    // and needs room for its header before the trailer. 64-bit arithmetic
    // keeps every sum exact.
    int64_t directoryPosition = int64_t{payloadEnd} + trailer.directoryOffset;
    // Example: a payload end of 1000 and an offset of -100 put the directory at 900 and the
    // trailer at 984; 900 plus the 12-byte header must not pass 984.
    if (directoryPosition < 0 || directoryPosition + kDirectoryHeaderSize > trailerStart)
        return false;
    // The data area ends where the directory begins, so it starts payloadSpan bytes earlier; a
    // span larger than the directory position would start it before the file.
    int64_t dataBase = directoryPosition - int64_t{trailer.payloadSpan};
    if (dataBase < 0) return false;

    out->dataBase = static_cast<uint32_t>(dataBase);
    out->directoryPosition = static_cast<uint32_t>(directoryPosition);
    out->directoryEnd = trailerStart;
    out->payloadEnd = payloadEnd;
    out->formatWord = trailer.formatWord;
    return true;
}

}  // namespace

bool locatePayload(const uint8_t* file, uint32_t fileSize, PayloadLocation* out) {
    // A signed file carries its certificate table behind the payload, perhaps
    // after zero bytes that the signing tool added to align it: the nearest
    // accepted trailer among those ends is the payload's.
    uint32_t zeroes = 0;
    uint32_t end = unsignedLength(file, fileSize, &zeroes);
    // Candidate ends go from `end` down to `end - zeroes`, nearest first, and the first accepted
    // trailer wins.
    for (uint32_t skipped = 0; skipped <= zeroes; ++skipped) {
        if (locateBefore(file, end - skipped, out)) return true;
    }
    return false;
}

bool readDirectoryHeader(ByteSource& source, DirectoryHeader* out) {
    uint8_t bytes[kDirectoryHeaderSize];
    if (source.read(bytes, kDirectoryHeaderSize) != kDirectoryHeaderSize) return false;
    out->magic = loadLe32(bytes);
    out->directorySize = loadLe32(bytes + 4);
    out->entryCount = static_cast<int32_t>(loadLe32(bytes + 8));
    return out->magic == kDirectoryMagic;
}

void serializeDirectoryHeader(const DirectoryHeader& h, uint8_t bytes[kDirectoryHeaderSize]) {
    storeLe32(bytes, h.magic);
    storeLe32(bytes + 4, h.directorySize);
    storeLe32(bytes + 8, static_cast<uint32_t>(h.entryCount));
}

bool readDirectoryRecord(ByteSource& source, ArchiveEntry* out) {
    uint8_t lengthBytes[2];
    if (source.read(lengthBytes, 2) != 2) return false;
    // The length is signed: a stored value of 0x8000 or more reads as negative and is refused,
    // which limits names to 32767 bytes.
    auto length = static_cast<int16_t>(loadLe16(lengthBytes));
    if (length < 0) return false;
    out->name.resize(static_cast<size_t>(length));
    // An empty name skips the read, since there is no first byte to address.
    if (length > 0 && source.read(&out->name[0], static_cast<uint32_t>(length)) !=
                          static_cast<uint32_t>(length)) {
        return false;
    }
    uint8_t words[24];
    if (source.read(words, sizeof words) != sizeof words) return false;
    out->offset = loadLe32(words);
    out->storedSize = loadLe32(words + 4);
    out->size = loadLe32(words + 8);
    out->reserved1 = loadLe32(words + 12);
    out->reserved2 = loadLe32(words + 16);
    out->flags = loadLe32(words + 20);
    return true;
}

void appendDirectoryRecord(const ArchiveEntry& entry, Text* out) {
    // The six words take 24 bytes, the fixed size less the 2-byte length.
    uint8_t bytes[kRecordFixedSize - 2];
    uint8_t lengthBytes[2];
    // The precondition of at most kMaxNameLength bytes keeps this 16-bit length non-negative when
    // it is read back as signed.
    storeLe16(lengthBytes, static_cast<uint16_t>(entry.name.size()));
    out->append(reinterpret_cast<const char*>(lengthBytes), 2);
    out->append(entry.name);
    const uint32_t words[6] = {entry.offset,    entry.storedSize, entry.size,
                               entry.reserved1, entry.reserved2,  entry.flags};
    for (int i = 0; i < 6; ++i) storeLe32(bytes + 4 * i, words[i]);
    out->append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace saddlebag
