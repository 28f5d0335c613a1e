#pragma once
// The payload appended behind the installer's executable image:
//
//   [image][data area][directory block: header + compressed records][trailer]
//
// The 16-byte trailer at the end of the payload locates everything else: the
// payload ends at the end of the file, or where a signature's certificate
// table begins. All integers are little-endian; nothing inside the trailer,
// directory header or records is aligned or padded. Writers pad between the
// directory stream and the trailer so that the file's length is a multiple of
// 8, which signing tools need; readers ignore those bytes.
#include <cstdint>
#include "runtime/text.h"

#include "io/byte_source.h"

namespace saddlebag {

constexpr uint32_t kTrailerSize = 16;
constexpr uint32_t kTrailerMagic = 0x56425273;  // "sRBV"
constexpr uint32_t kFormatVersion = 6;
constexpr uint32_t kFormatRequiredBit = 0x200;
// What writers store. Our writer also sets kFormatCrcFlag: reserved1 then holds
// the CRC-32 of the entry's content; and kFormatStoredCrcFlag: reserved2 then
// holds the CRC-32 of the entry's stored bytes in the data area (0 for members
// of the solid block, whose stored bytes are the block's), the last 4 bytes of
// the data area (owned by no entry) hold the CRC-32 of the whole directory
// block, and the directory's records fill its decoded size exactly. Readers
// that do not know them ignore these bits.
constexpr uint32_t kFormatWordWritten = 0x306;
constexpr uint32_t kFormatCrcFlag = 0x10000;
constexpr uint32_t kFormatStoredCrcFlag = 0x20000;

constexpr uint32_t kDirectoryMagic = 0x30357869;  // "ix50"
constexpr uint32_t kDirectoryHeaderSize = 12;

struct PayloadTrailer {
    uint32_t magic;
    uint32_t payloadSpan;     // length of the data area
    int32_t directoryOffset;  // directory position - payload end; negative
    uint32_t formatWord;
};

PayloadTrailer parseTrailer(const uint8_t bytes[kTrailerSize]);
void serializeTrailer(const PayloadTrailer& trailer, uint8_t bytes[kTrailerSize]);
// The trailer test proper, after the 16 bytes were found inside the file.
bool trailerAccepted(const PayloadTrailer& trailer);

// Where the parts of a payload lie, as offsets from the start of the file.
struct PayloadLocation {
    uint32_t dataBase;           // first byte of the data area
    uint32_t directoryPosition;  // first byte of the directory block
    uint32_t directoryEnd;       // first byte of the trailer
    uint32_t payloadEnd;         // one past the trailer: the file's end, or its signature's start
    uint32_t formatWord;
};

// Validates the trailer of a file image of `fileSize` bytes and locates its
// payload. The payload ends at the end of the file, or, in a signed file, where
// its certificate table begins (up to 7 zero bytes of alignment before that
// table are passed over; payload/pe_image.h). False means the file carries no
// payload; nothing outside [file, file + fileSize) is read, whatever the
// trailer or the image's headers say.
bool locatePayload(const uint8_t* file, uint32_t fileSize, PayloadLocation* out);

struct DirectoryHeader {
    uint32_t magic;
    uint32_t directorySize;  // bytes of records after decompression
    int32_t entryCount;
};

// Reads the 12-byte header; false when it is short or its magic is wrong.
bool readDirectoryHeader(ByteSource& source, DirectoryHeader* out);
void serializeDirectoryHeader(const DirectoryHeader& header, uint8_t bytes[kDirectoryHeaderSize]);

namespace EntryFlag {
constexpr uint32_t Compressed = 0x1;
constexpr uint32_t BlockSorted = 0x4;
constexpr uint32_t InSolidBlock = 0x8;
// The flags of the two forms writers produce besides solid members.
constexpr uint32_t Stored = 0;
constexpr uint32_t BlockSortedStream = Compressed | BlockSorted;
}  // namespace EntryFlag

struct ArchiveEntry {
    Text name;  // all stored bytes, a zero byte included
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t size = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t flags = 0;
};

// A directory record: signed 16-bit name length L, L name bytes, then six
// 32-bit words in the order of ArchiveEntry's fields.
constexpr uint32_t kRecordFixedSize = 26;
constexpr uint32_t kMaxNameLength = 32767;
constexpr uint32_t kLargestRecordSize = kRecordFixedSize + kMaxNameLength;

// Reads one record. False when the record runs past the source's end or its
// name length is negative; `out` is then unspecified.
bool readDirectoryRecord(ByteSource& source, ArchiveEntry* out);
// Appends one record to `out`; the name must be at most kMaxNameLength bytes.
void appendDirectoryRecord(const ArchiveEntry& entry, Text* out);

// The solid block: found as "~", stored by writers under an 8-byte name that
// holds a zero byte, so that only "~" counts for lookups.
constexpr char kSolidBlockName[] = "~";
constexpr char kSolidBlockStoredName[] = "~\0solid0";
constexpr uint32_t kSolidBlockStoredNameLength = 8;

}  // namespace saddlebag
