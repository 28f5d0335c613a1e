// The whole installer file as setup.exe and the host tools open it: trailer,
// directory, then every entry read, read as text and (outside the solid block)
// extracted, with the product settings read as at start-up, and every entry
// checked as the host tools check it.
//
// Properties: a read gives the entry's recorded size and readText the same
// bytes; extracting an entry that reads gives the same bytes where the format
// says so or is refused for its content's CRC-32, and a failed extraction
// leaves no file; the solid block is decoded at most once; the host tools'
// streamed check agrees with the read: it finds unreadable what does not
// read, the same CRC-32 for what does, and calls damaged exactly the stored
// entries whose bytes end before their size.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/install_state.h"
#include "engine/product_settings.h"
#include "fuzz/fuzz_support.h"
#include "io/byte_source.h"
#include "io/crc32.h"
#include "payload/content_check.h"
#include "payload/entry_keys.h"
#include "payload/format.h"
#include "payload/name_order.h"
#include "payload/payload_archive.h"

using namespace saddlebag;

namespace {

// The reader allocates what the directory claims, for the directory itself
// (as far as its count of records can fill it) and for each entry (up to
// 4 GiB each, refused when memory lacks), and decodes as much as a stream
// gives: inputs that may claim more than this are skipped or opened without
// reading their entries, so that the sanitizer's allocation limit and the
// timeout report real growth only. (Under the sanitizer a claimed gigabyte
// costs seconds.) A directory claiming more than its records can take is
// refused before anything is allocated, so those inputs are run. The host
// tools' check allocates nothing it is told: it runs on every stored entry,
// and on streams whose recorded size is within this.
constexpr uint32_t kLargestRead = 16u << 20;

bool directoryClaimsTooMuch(const uint8_t* data, size_t size) {
    PayloadLocation where;
    if (size > 0xFFFFFFFFu || !locatePayload(data, static_cast<uint32_t>(size), &where))
        return false;
    ByteSource directory(data + where.directoryPosition,
                         where.directoryEnd - where.directoryPosition);
    DirectoryHeader header;
    return readDirectoryHeader(directory, &header) && header.directorySize > kLargestRead &&
           header.entryCount > 0 &&
           header.directorySize <=
               uint64_t{kLargestRecordSize} * static_cast<uint32_t>(header.entryCount);
}

// Whether the host check of `entry` decodes at most kLargestRead bytes.
bool checkIsBounded(const PayloadArchive& archive, const ArchiveEntry& entry) {
    if ((entry.flags & EntryFlag::InSolidBlock) != 0) {
        const ArchiveEntry* solid = archive.findEntry(keys::kSolidBlock);
        return solid == nullptr || (solid->flags & EntryFlag::Compressed) == 0 ||
               solid->size <= kLargestRead;
    }
    return (entry.flags & EntryFlag::Compressed) == 0 || entry.size <= kLargestRead;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string image = fuzz::scratchFile("setup.exe");
    static const std::string extracted = fuzz::scratchFile("extracted");
    if (directoryClaimsTooMuch(data, size)) return 0;
    fuzz::writeFile(image, data, size);

    PayloadArchive archive(image.c_str());
    if (!archive.isOpen()) {
        FUZZ_CHECK(archive.entries().empty());
        return 0;
    }
    bool readable = true;
    ContentChecker checker(archive);
    std::vector<ContentVerdict> verdicts;
    std::vector<uint32_t> crcs;
    for (const ArchiveEntry& entry : archive.entries()) {
        const ArchiveEntry* found = archive.findEntry(entry.name.c_str());
        FUZZ_CHECK(found != nullptr);
        FUZZ_CHECK(compareNames(found->name.c_str(), entry.name.c_str()) == 0);
        if (entry.size > kLargestRead) readable = false;
        uint32_t crc = 0;
        ContentVerdict verdict = ContentVerdict::Unreadable;
        if (checkIsBounded(archive, entry)) {
            verdict = checker.check(entry, &crc);
            FUZZ_CHECK((verdict == ContentVerdict::StoredBytesShort) ==
                       (checker.shortStoredEntry(entry) != nullptr));
        }
        if (const ArchiveEntry* damaged = checker.shortStoredEntry(entry)) {
            FUZZ_CHECK((damaged->flags & EntryFlag::Compressed) == 0);
            FUZZ_CHECK(damaged->size > damaged->storedSize);
        }
        verdicts.push_back(verdict);
        crcs.push_back(crc);
    }
    if (!readable) return 0;

    // The streamed check and the read agree on entries found by their own name
    // (a read of a duplicate name gives the entry the index holds).
    for (size_t i = 0; i < archive.entries().size(); ++i) {
        const ArchiveEntry& entry = archive.entries()[i];
        if (archive.findEntry(entry.name.c_str()) != &entry || !checkIsBounded(archive, entry) ||
            verdicts[i] == ContentVerdict::StoredBytesShort) {
            continue;
        }
        uint32_t readSize = 0;
        EntryBuffer content = archive.readEntry(entry.name.c_str(), &readSize);
        FUZZ_CHECK((content != nullptr) == (verdicts[i] == ContentVerdict::Intact));
        if (content) FUZZ_CHECK(crc32Of(content.get(), readSize) == crcs[i]);
    }

    for (const ArchiveEntry& entry : archive.entries()) {
        const char* name = entry.name.c_str();
        const ArchiveEntry* found = archive.findEntry(name);
        uint32_t readSize = 0;
        EntryBuffer content = archive.readEntry(name, &readSize);
        std::string text = archive.readText(name);
        bool read = content != nullptr;
        if (read) {
            FUZZ_CHECK(readSize == found->size);
            FUZZ_CHECK(text.size() == readSize);
            FUZZ_CHECK(std::memcmp(text.data(), content.get(), readSize) == 0);
        } else {
            FUZZ_CHECK(text.empty());
        }
        if ((found->flags & EntryFlag::InSolidBlock) != 0) continue;

        // Reading and extracting agree for the compressed form (both decode
        // exactly the recorded size or fail; an empty entry is extracted
        // without decoding) and for stored bytes that are all
        // present; the format gives them different answers for BlockSorted
        // alone (stored when read, decoded when extracted) and for missing
        // stored bytes (zeros when read, 0xFF when extracted).
        uint32_t form = found->flags & EntryFlag::BlockSortedStream;
        bool agree =
            form == EntryFlag::BlockSortedStream || (form == 0 && found->storedSize >= found->size);
        uint32_t extractedSize = 0;
        std::remove(extracted.c_str());
        ExtractResult result = archive.extractEntryChecked(name, extracted.c_str(), &extractedSize);
        bool extractedOk = result == ExtractResult::Written;
        if (!extractedOk) {
            FUZZ_CHECK(!fuzz::fileExists(extracted));
        } else {
            FUZZ_CHECK(extractedSize == found->size);
            FUZZ_CHECK(fuzz::readFile(extracted).size() == found->size);
        }
        // Extraction also checks the content's CRC-32, which a read does not.
        bool crcRefused = result == ExtractResult::ContentMismatch;
        if (crcRefused) FUZZ_CHECK((archive.formatWord() & kFormatCrcFlag) != 0);
        if (crcRefused && read && agree)
            FUZZ_CHECK(crc32Of(content.get(), readSize) != found->reserved1);
        if (form == EntryFlag::BlockSortedStream && found->size != 0)
            FUZZ_CHECK(extractedOk == read || (crcRefused && read));
        if (extractedOk && read && agree) {
            std::string onDisk = fuzz::readFile(extracted);
            FUZZ_CHECK(std::memcmp(onDisk.data(), content.get(), readSize) == 0);
        }
    }
    FUZZ_CHECK(archive.solidBlockDecodes() <= 1);

    InstallState state;
    readProductSettings(archive, state);
    return 0;
}
