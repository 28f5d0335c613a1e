// The whole installer file as setup.exe and the host tools open it: trailer,
// directory, then every entry read, read as text and (outside the solid block)
// extracted, with the product settings read as at start-up.
//
// Properties: a read gives the entry's recorded size and readText the same
// bytes; extracting an entry that reads gives the same bytes where the format
// says so, and a failed extraction leaves no file; the solid block is decoded
// at most once.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/install_state.h"
#include "engine/product_settings.h"
#include "fuzz/fuzz_support.h"
#include "io/byte_source.h"
#include "payload/format.h"
#include "payload/name_order.h"
#include "payload/payload_archive.h"

using namespace saddlebag;

namespace {

// The reader allocates what the directory claims, for the directory itself
// and for each entry (up to 4 GiB each, refused when memory lacks): inputs
// that claim more than this are skipped or opened without reading their
// entries, so that the sanitizer's allocation limit and the timeout report
// real growth only. (Under the sanitizer a claimed gigabyte costs seconds.)
constexpr uint32_t kLargestRead = 16u << 20;

bool directoryClaimsTooMuch(const uint8_t* data, size_t size) {
    PayloadLocation where;
    if (size > 0xFFFFFFFFu || !locatePayload(data, static_cast<uint32_t>(size), &where))
        return false;
    ByteSource directory(data + where.directoryPosition,
                         where.directoryEnd - where.directoryPosition);
    DirectoryHeader header;
    return readDirectoryHeader(directory, &header) && header.directorySize > kLargestRead;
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
    for (const ArchiveEntry& entry : archive.entries()) {
        const ArchiveEntry* found = archive.findEntry(entry.name.c_str());
        FUZZ_CHECK(found != nullptr);
        FUZZ_CHECK(compareNames(found->name.c_str(), entry.name.c_str()) == 0);
        if (entry.size > kLargestRead) readable = false;
    }
    if (!readable) return 0;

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
        bool extractedOk = archive.extractEntry(name, extracted.c_str(), &extractedSize);
        if (!extractedOk) {
            FUZZ_CHECK(!fuzz::fileExists(extracted));
        } else {
            FUZZ_CHECK(extractedSize == found->size);
            FUZZ_CHECK(fuzz::readFile(extracted).size() == found->size);
        }
        if (form == EntryFlag::BlockSortedStream && found->size != 0)
            FUZZ_CHECK(extractedOk == read);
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
