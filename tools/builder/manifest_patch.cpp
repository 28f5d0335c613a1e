/*
 * Reads and rewrites the manifest resource of a PE image without moving any other byte. headersOf
 * parses the image. findManifest walks the resource tree through three levels, type, then id, then
 * the first language, and returns the data's file offset and size. patchedText then overwrites two
 * space-padded slots in the manifest text, the execution level and the active code page, keeping
 * the text at the same length. patchManifest splices the text back in and writes a new checksum.
 */
#include "tools/builder/manifest_patch.h"

#include <cstdint>

#include "io/byte_order.h"
#include "payload/pe_image.h"

namespace saddlebag::builder {

namespace {

constexpr uint32_t kManifestType = 24;  // RT_MANIFEST
constexpr uint32_t kManifestId = 1;     // CREATEPROCESS_MANIFEST_RESOURCE_ID
// When this bit is set in an entry's OffsetToData, the entry points to another directory; when it
// is clear, it points to a data entry.
constexpr uint32_t kSubdirectoryFlag = 0x80000000;
// A resource directory is a 16-byte header followed by 8-byte entries. The counts of named and
// numbered entries sit at bytes 12 and 14 of the header.
constexpr uint32_t kResourceDirectoryHeader = 16;
constexpr uint32_t kResourceEntrySize = 8;

const char kLevelAttribute[] = "level=\"";
const char kCodePageComment[] = "<!--activeCodePage";
const char kCodePageElementStart[] = "<activeCodePage ";
const char kCodePageElement[] =
    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
    "</activeCodePage>";
const char kCodePageElementEnd[] = "</activeCodePage>";
const char kCommentEnd[] = "-->";

const uint8_t* bytesOf(const std::string& image) {
    return reinterpret_cast<const uint8_t*>(image.data());
}

// The file offset and size of the manifest resource's data.
struct ManifestPlace {
    uint32_t offset;
    uint32_t size;
};

class ResourceWalker {
public:
    ResourceWalker(const std::string& image, const PeHeaders& headers, uint32_t rootRva,
                   uint32_t rootSize)
        : image_(image), headers_(headers), rootRva_(rootRva), rootSize_(rootSize) {}

    // The entry of the directory at `directoryOffset` (from the section's
    // start) with the numeric id `id`, or the first entry when `id` is 0;
    // its OffsetToData field.
    uint32_t entry(uint32_t directoryOffset, uint32_t id) const {
        // Named and numbered entries are searched together. id 0 takes the first entry, which is
        // how the single language under the manifest id is chosen.
        const uint8_t* directory = at(directoryOffset, kResourceDirectoryHeader);
        uint32_t named = loadLe16(directory + 12);
        uint32_t numbered = loadLe16(directory + 14);
        uint32_t count = named + numbered;
        const uint8_t* entries =
            at(directoryOffset + kResourceDirectoryHeader, count * kResourceEntrySize);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = loadLe32(entries + i * kResourceEntrySize);
            if (id == 0 || name == id) return loadLe32(entries + i * kResourceEntrySize + 4);
        }
        throw ManifestPatchError("the image carries no manifest");
    }
    uint32_t subdirectory(uint32_t offsetToData) const {
        if ((offsetToData & kSubdirectoryFlag) == 0)
            throw ManifestPatchError("the image's resources are damaged");
        return offsetToData & ~kSubdirectoryFlag;
    }
    ManifestPlace data(uint32_t offsetToData) const {
        if (offsetToData & kSubdirectoryFlag)
            throw ManifestPatchError("the image's resources are damaged");
        // A data entry gives the data's RVA at byte 0 and its size at byte 4.
        const uint8_t* leaf = at(offsetToData, 16);
        ManifestPlace place{0, loadLe32(leaf + 4)};
        // The RVA is mapped to a file offset through the section headers, and the whole size must
        // fit inside a section.
        if (!peOffsetOf(bytesOf(image_), headers_, loadLe32(leaf), place.size, &place.offset))
            throw ManifestPatchError("the image's manifest lies outside its sections");
        return place;
    }

private:
    const uint8_t* at(uint32_t offset, uint32_t length) const {
        uint32_t fileOffset = 0;
        // Every read must stay inside the resource directory's stated size. The sum is taken in 64
        // bits so that a large offset cannot wrap around.
        if (uint64_t{offset} + length > rootSize_ ||
            !peOffsetOf(bytesOf(image_), headers_, rootRva_ + offset, length, &fileOffset)) {
            throw ManifestPatchError("the image's resources are damaged");
        }
        return bytesOf(image_) + fileOffset;
    }

    const std::string& image_;
    const PeHeaders& headers_;
    uint32_t rootRva_;
    uint32_t rootSize_;
};

PeHeaders headersOf(const std::string& image) {
    PeHeaders headers;
    // readPeHeaders takes a 32-bit length, so an image larger than 4 GiB is refused instead of
    // being truncated.
    if (image.size() > 0xFFFFFFFFu ||
        !readPeHeaders(bytesOf(image), static_cast<uint32_t>(image.size()), &headers)) {
        throw ManifestPatchError("not a Windows program image");
    }
    return headers;
}

ManifestPlace findManifest(const std::string& image, const PeHeaders& headers) {
    PeDataDirectory resources = peDataDirectory(bytesOf(image), headers, kPeResourceDirectory);
    if (resources.address == 0 || resources.size == 0)
        throw ManifestPatchError("the image carries no resources");
    ResourceWalker walker(image, headers, resources.address, resources.size);
    uint32_t types = 0;
    // The tree has three levels: type 24, then resource id 1, then the first language entry.
    uint32_t names = walker.subdirectory(walker.entry(types, kManifestType));
    uint32_t languages = walker.subdirectory(walker.entry(names, kManifestId));
    return walker.data(walker.entry(languages, 0));
}

// The run of `text` from `start` up to the end of the construct that ends with
// `end`, and the spaces after it: the room that a value may take.
size_t slotEnd(const std::string& text, size_t start, const char* end, const char* what) {
    // Example: for `level="asInvoker"   uiAccess`, starting after the opening quote, the slot ends
    // after the closing quote and the three spaces that follow it.
    size_t found = text.find(end, start);
    if (found == std::string::npos) throw ManifestPatchError(std::string("no slot for ") + what);
    size_t after = found + std::char_traits<char>::length(end);
    while (after < text.size() && text[after] == ' ') ++after;
    return after;
}

// Writes `value` into [start, end) of `text`, padded with spaces.
void fill(std::string* text, size_t start, size_t end, const std::string& value, const char* what) {
    // The value is padded to the slot's length, so the manifest keeps its size and the resource's
    // size field stays correct.
    if (value.size() > end - start)
        throw ManifestPatchError(std::string("the manifest's slot for ") + what + " is too small");
    text->replace(start, end - start, value + std::string(end - start - value.size(), ' '));
}

const char* levelName(ExecutionLevel level) {
    switch (level) {
        case ExecutionLevel::AsInvoker:
            return "asInvoker";
        case ExecutionLevel::HighestAvailable:
            return "highestAvailable";
        case ExecutionLevel::RequireAdministrator:
            // RequireAdministrator falls through, so every path of the switch returns a name.
            break;
    }
    return "requireAdministrator";
}

std::string patchedText(std::string manifest, const ManifestSettings& settings) {
    // The search for level=" starts at <requestedExecutionLevel. If that element is missing, the
    // start is npos and the search fails.
    size_t level = manifest.find(kLevelAttribute, manifest.find("<requestedExecutionLevel"));
    if (level == std::string::npos) throw ManifestPatchError("no slot for the execution level");
    // The slot starts at the opening quote and includes both quotes. It must have room for the
    // longest value, "requireAdministrator" plus its two quotes.
    level += std::char_traits<char>::length(kLevelAttribute) - 1;  // at the opening quote
    size_t levelEnd = slotEnd(manifest, level + 1, "\"", "the execution level");
    fill(&manifest, level, levelEnd, std::string("\"") + levelName(settings.level) + "\"",
         "the execution level");

    // The code-page slot is either the comment form or an element written by an earlier patch, so
    // the same image can be patched again.
    size_t codePage = manifest.find(kCodePageComment);
    size_t codePageEnd;
    if (codePage != std::string::npos) {
        codePageEnd = slotEnd(manifest, codePage, kCommentEnd, "the code page");
    } else {
        codePage = manifest.find(kCodePageElementStart);
        if (codePage == std::string::npos) throw ManifestPatchError("no slot for the code page");
        codePageEnd = slotEnd(manifest, codePage, kCodePageElementEnd, "the code page");
    }
    // When UTF-8 is off, the slot becomes the comment "<!--activeCodePage-->", which a later patch
    // can find again.
    fill(&manifest, codePage, codePageEnd,
         settings.utf8CodePage ? kCodePageElement : std::string(kCodePageComment) + kCommentEnd,
         "the code page");
    return manifest;
}

}  // namespace

std::string imageManifest(const std::string& image) {
    PeHeaders headers = headersOf(image);
    ManifestPlace place = findManifest(image, headers);
    return image.substr(place.offset, place.size);
}

std::string patchManifest(const std::string& image, const ManifestSettings& settings) {
    PeHeaders headers = headersOf(image);
    ManifestPlace place = findManifest(image, headers);
    std::string manifest = patchedText(image.substr(place.offset, place.size), settings);
    std::string patched = image;
    // The text has its old length, so this replace moves no other byte of the image.
    patched.replace(place.offset, place.size, manifest);
    // The checksum skips its own field, so the stale value still stored there does not affect the
    // result.
    storeLe32(reinterpret_cast<uint8_t*>(&patched[headers.checksumOffset]),
              peChecksum(patched, headers.checksumOffset));
    return patched;
}

// Sums the little-endian 16-bit words, folding carries back into the low 16 bits after each word.
// An odd last byte counts as a word by itself. The file length is added at the end.
uint32_t peChecksum(const std::string& image, uint32_t checksumOffset) {
    const uint8_t* bytes = bytesOf(image);
    uint64_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        // With i moving in steps of 2, this skips the two words that start at checksumOffset and
        // checksumOffset + 2.
        if (i >= checksumOffset && i < uint64_t{checksumOffset} + 4) continue;
        uint32_t word = bytes[i];
        if (i + 1 < image.size()) word |= uint32_t{bytes[i + 1]} << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + image.size());
}

}  // namespace saddlebag::builder
