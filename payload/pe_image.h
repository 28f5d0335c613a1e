#pragma once
// What the payload reader and the host tools need to know about the executable
// image in front of a payload: its headers, sections and data directories, and
// the certificate table that an Authenticode signature appends behind
// everything else. A signed installer's payload ends where that table begins.
//
// Every read is checked against the file's length: a damaged header gives
// "not a PE image", never a read outside [file, file + fileSize).
#include <cstdint>

namespace saddlebag {

// Data directory indexes of the optional header.
constexpr uint32_t kPeImportDirectory = 1;
constexpr uint32_t kPeResourceDirectory = 2;
constexpr uint32_t kPeSecurityDirectory = 4;

struct PeDataDirectory {
    uint32_t address;  // an RVA; for the security directory a file offset
    uint32_t size;
};

struct PeSection {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

struct PeHeaders {
    bool is64 = false;           // PE32+ rather than PE32
    uint32_t checksumOffset;     // file offset of the optional header's CheckSum
    uint32_t directoryCount;     // data directories present
    uint32_t directoriesOffset;  // file offset of data directory 0
    uint32_t sectionCount;
    uint32_t sectionsOffset;  // file offset of the section table
    uint32_t imageEnd;        // end of the headers and of every section's raw data
};

// Parses the DOS, COFF and optional headers and checks that the section table
// lies inside the file. False when the file is not a PE image.
bool readPeHeaders(const uint8_t* file, uint32_t fileSize, PeHeaders* out);
// Data directory `index`, {0, 0} where the image has fewer.
PeDataDirectory peDataDirectory(const uint8_t* file, const PeHeaders& headers, uint32_t index);
PeSection peSection(const uint8_t* file, const PeHeaders& headers, uint32_t index);
// The file offset of `rva`, when a section's raw data holds the `length`
// bytes from there; false otherwise.
bool peOffsetOf(const uint8_t* file, const PeHeaders& headers, uint32_t rva, uint32_t length,
                uint32_t* offset);

// Where a signature lies: the certificate table, and the zero bytes in front
// of it, among which are those the signing tool added to align it to 8 bytes
// (the payload's own last bytes may be zero too).
struct CertificateTable {
    uint32_t offset;        // first byte of the table
    uint32_t size;          // ends exactly at the end of the file
    uint32_t zeroesBefore;  // zero bytes just before `offset`, at most 7
};

// True when the security data directory names a certificate table that lies
// behind the image, 8-byte aligned, ends exactly at the end of the file and
// is well formed (a chain of WIN_CERTIFICATE entries filling it). Anything
// else, a table pointing elsewhere or a damaged one, counts as unsigned.
bool findCertificateTable(const uint8_t* file, uint32_t fileSize, CertificateTable* out);

// The length of the file without its signature: the start of the certificate
// table, or `fileSize` for an unsigned file. `zeroesBefore` tells how many
// zero bytes before that end may also belong to the signature.
uint32_t unsignedLength(const uint8_t* file, uint32_t fileSize, uint32_t* zeroesBefore);

}  // namespace saddlebag
