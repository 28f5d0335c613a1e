/*
 * Reads the headers of a PE image held in memory and, from them, finds its sections, data
 * directories and Authenticode certificate table. readPeHeaders checks the DOS header, the PE
 * signature and the optional header, then records file offsets in PeHeaders. peDataDirectory,
 * peSection and peOffsetOf read through those offsets without bounds checks of their own, so they
 * need headers filled by a successful readPeHeaders on the same buffer. findCertificateTable
 * builds on readPeHeaders to check the certificate chain and count the zero bytes in front of it.
 * unsignedLength reduces that to the file's length without a signature.
 */
#include "payload/pe_image.h"

#include "io/byte_order.h"

namespace saddlebag {

namespace {

constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kNewHeaderPointer = 0x3C;
constexpr uint32_t kCoffHeaderSize = 20;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint16_t kOptionalMagic32 = 0x10B;
constexpr uint16_t kOptionalMagic64 = 0x20B;
constexpr uint16_t kCertificateRevision1 = 0x0100;
constexpr uint16_t kCertificateRevision2 = 0x0200;
constexpr uint32_t kCertificateHeaderSize = 8;  // dwLength, wRevision, wCertificateType

// True when [offset, offset + length) lies inside the file.
bool inside(uint64_t offset, uint64_t length, uint32_t fileSize) {
    // Bounds offset first and then compares against fileSize - offset, so offset + length is never
    // computed and cannot wrap; e.g. offset 100 and length 50 in a 120-byte file give 50 > 20,
    // which is false.
    return offset <= fileSize && length <= fileSize - offset;
}

uint64_t alignUp8(uint64_t value) {
    return (value + 7) & ~uint64_t{7};
}

}  // namespace

bool readPeHeaders(const uint8_t* file, uint32_t fileSize, PeHeaders* out) {
    if (fileSize < kDosHeaderSize || file[0] != 'M' || file[1] != 'Z') return false;
    uint32_t peOffset = loadLe32(file + kNewHeaderPointer);
    if (!inside(peOffset, 4 + kCoffHeaderSize, fileSize)) return false;
    const uint8_t* pe = file + peOffset;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return false;
    const uint8_t* coff = pe + 4;
    // NumberOfSections is at byte 2 of the COFF header and SizeOfOptionalHeader at byte 16.
    uint32_t sectionCount = loadLe16(coff + 2);
    uint32_t optionalSize = loadLe16(coff + 16);

    uint64_t optionalOffset = uint64_t{peOffset} + 4 + kCoffHeaderSize;
    if (optionalSize < 2 || !inside(optionalOffset, optionalSize, fileSize)) return false;
    const uint8_t* optional = file + optionalOffset;
    uint16_t magic = loadLe16(optional);
    uint32_t countField;
    uint32_t directoriesStart;
    // The magic selects the layout: NumberOfRvaAndSizes is at 92 in PE32 and at 108 in PE32+, and
    // the data directories follow it directly.
    if (magic == kOptionalMagic32) {
        countField = 92;
        directoriesStart = 96;
    } else if (magic == kOptionalMagic64) {
        countField = 108;
        directoriesStart = 112;
    } else {
        return false;
    }
    if (optionalSize < directoriesStart) return false;
    uint32_t declared = loadLe32(optional + countField);
    // The count is capped by the room the optional header has, at 8 bytes per directory, so a
    // larger declared count never sends peDataDirectory past the header; e.g. optionalSize 224 in
    // PE32 gives (224 - 96) / 8 = 16.
    uint32_t room = (optionalSize - directoriesStart) / 8;

    uint64_t sectionsOffset = optionalOffset + optionalSize;
    if (!inside(sectionsOffset, uint64_t{sectionCount} * kSectionHeaderSize, fileSize)) {
        return false;
    }

    // These fields are filled before the section loop below, because peSection reads
    // sectionsOffset from *out.
    out->is64 = magic == kOptionalMagic64;
    out->checksumOffset = static_cast<uint32_t>(optionalOffset + 64);
    out->directoryCount = declared < room ? declared : room;
    out->directoriesOffset = static_cast<uint32_t>(optionalOffset + directoriesStart);
    out->sectionCount = sectionCount;
    out->sectionsOffset = static_cast<uint32_t>(sectionsOffset);

    // imageEnd becomes the furthest of SizeOfHeaders, the end of the section table and the end of
    // each section's raw data; sections without raw data add nothing.
    uint64_t imageEnd = loadLe32(optional + 60);  // SizeOfHeaders
    if (imageEnd < sectionsOffset + uint64_t{sectionCount} * kSectionHeaderSize)
        imageEnd = sectionsOffset + uint64_t{sectionCount} * kSectionHeaderSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        PeSection section = peSection(file, *out, i);
        if (section.rawSize == 0) continue;
        uint64_t end = uint64_t{section.rawOffset} + section.rawSize;
        if (end > imageEnd) imageEnd = end;
    }
    out->imageEnd = imageEnd > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(imageEnd);
    return true;
}

PeDataDirectory peDataDirectory(const uint8_t* file, const PeHeaders& headers, uint32_t index) {
    if (index >= headers.directoryCount) return PeDataDirectory{0, 0};
    const uint8_t* entry = file + headers.directoriesOffset + 8 * index;
    return PeDataDirectory{loadLe32(entry), loadLe32(entry + 4)};
}

PeSection peSection(const uint8_t* file, const PeHeaders& headers, uint32_t index) {
    const uint8_t* entry = file + headers.sectionsOffset + kSectionHeaderSize * index;
    return PeSection{loadLe32(entry + 12), loadLe32(entry + 8), loadLe32(entry + 20),
                     loadLe32(entry + 16)};
}

bool peOffsetOf(const uint8_t* file, const PeHeaders& headers, uint32_t rva, uint32_t length,
                uint32_t* offset) {
    for (uint32_t i = 0; i < headers.sectionCount; ++i) {
        PeSection section = peSection(file, headers, i);
        if (rva < section.virtualAddress) continue;
        uint64_t into = uint64_t{rva} - section.virtualAddress;
        // into is 64-bit, so into + length cannot wrap; the whole range must lie within the
        // section's raw data, not just its virtual extent.
        if (into + length > section.rawSize) continue;
        *offset = static_cast<uint32_t>(section.rawOffset + into);
        return true;
    }
    return false;
}

bool findCertificateTable(const uint8_t* file, uint32_t fileSize, CertificateTable* out) {
    PeHeaders headers;
    if (!readPeHeaders(file, fileSize, &headers)) return false;
    PeDataDirectory table = peDataDirectory(file, headers, kPeSecurityDirectory);
    // The table must start at or after imageEnd, on a multiple of 8, and end exactly at the end of
    // the file, so any bytes after the table make the file count as unsigned.
    if (table.size < kCertificateHeaderSize || table.address < headers.imageEnd ||
        table.address % 8 != 0 || uint64_t{table.address} + table.size != fileSize) {
        return false;
    }
    // The table is a chain of entries, each 8-byte aligned, that fills it.
    uint64_t position = table.address;
    while (position < fileSize) {
        if (!inside(position, kCertificateHeaderSize, fileSize)) return false;
        const uint8_t* entry = file + position;
        uint32_t length = loadLe32(entry);
        uint16_t revision = loadLe16(entry + 4);
        if (length < kCertificateHeaderSize || !inside(position, length, fileSize)) return false;
        if (revision != kCertificateRevision1 && revision != kCertificateRevision2) return false;
        // Each entry starts on the next multiple of 8; when a last entry's padding reaches past
        // the end, the loop stops with position >= fileSize.
        position = alignUp8(position + length);
    }

    uint32_t zeroes = 0;
    // Counts up to 7 zero bytes just before the table and never reaches into the image; e.g.
    // address 1000 and imageEnd 990, with zeroes at 997 to 999 but not at 996, give 3.
    while (zeroes < 7 && table.address - zeroes > headers.imageEnd &&
           file[table.address - zeroes - 1] == 0) {
        ++zeroes;
    }
    out->offset = table.address;
    out->size = table.size;
    out->zeroesBefore = zeroes;
    return true;
}

uint32_t unsignedLength(const uint8_t* file, uint32_t fileSize, uint32_t* zeroesBefore) {
    CertificateTable table;
    if (!findCertificateTable(file, fileSize, &table)) {
        *zeroesBefore = 0;
        return fileSize;
    }
    *zeroesBefore = table.zeroesBefore;
    return table.offset;
}

}  // namespace saddlebag
