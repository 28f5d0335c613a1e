/*
 * Decides whether an entry's content is intact without trusting its recorded sizes. Members of the
 * solid block are read into memory only after solidBlockReadable has streamed the block once and
 * cached the result. Other entries go through streamContent, which takes the CRC of stored bytes
 * in place or decodes compressed ones into a sink with no file.
 */
#include "payload/content_check.h"

#include "io/crc32.h"
#include "io/file_sink.h"
#include "payload/entry_keys.h"

namespace saddlebag {

bool storedBytesFallShort(const ArchiveEntry& entry) {
    // Without the compressed bit the reader copies stored bytes.
    return (entry.flags & (EntryFlag::InSolidBlock | EntryFlag::Compressed)) == 0 &&
           entry.size > entry.storedSize;
}

ContentChecker::ContentChecker(PayloadArchive& archive) : archive_(archive) {}

ContentChecker::~ContentChecker() = default;

const ArchiveEntry* ContentChecker::shortStoredEntry(const ArchiveEntry& entry) const {
    if ((entry.flags & EntryFlag::InSolidBlock) == 0)
        return storedBytesFallShort(entry) ? &entry : nullptr;
    // A member's bytes come from the solid block, so it is the block's stored bytes that are
    // judged.
    const ArchiveEntry* solid = archive_.findEntry(keys::kSolidBlock);
    return solid != nullptr && storedBytesFallShort(*solid) ? solid : nullptr;
}

bool ContentChecker::solidBlockReadable() {
    if (solidState_ == SolidState::Unknown) {
        const ArchiveEntry* solid = archive_.findEntry(keys::kSolidBlock);
        uint32_t crc = 0;
        // A block that is itself marked as a member counts as unreadable, and the CRC found here
        // is dropped.
        bool readable = solid != nullptr && (solid->flags & EntryFlag::InSolidBlock) == 0 &&
                        streamContent(*solid, &crc) == ContentVerdict::Intact;
        solidState_ = readable ? SolidState::Readable : SolidState::Unreadable;
    }
    return solidState_ == SolidState::Readable;
}

ContentVerdict ContentChecker::check(const ArchiveEntry& entry, uint32_t* crcOut) {
    if (shortStoredEntry(entry) != nullptr) return ContentVerdict::StoredBytesShort;
    if ((entry.flags & EntryFlag::InSolidBlock) == 0) return streamContent(entry, crcOut);
    if (!solidBlockReadable()) return ContentVerdict::Unreadable;
    uint32_t size = 0;
    EntryBuffer content = archive_.readEntry(entry.name.c_str(), &size);
    if (!content) return ContentVerdict::Unreadable;
    *crcOut = crc32Of(content.get(), size);
    return ContentVerdict::Intact;
}

ContentVerdict ContentChecker::streamContent(const ArchiveEntry& entry, uint32_t* crcOut) {
    if (storedBytesFallShort(entry)) return ContentVerdict::StoredBytesShort;
    ByteSource source;
    if (!archive_.entrySource(entry, &source)) return ContentVerdict::Unreadable;
    if ((entry.flags & EntryFlag::Compressed) == 0) {
        *crcOut = crc32Of(source.base(), entry.size);
        return ContentVerdict::Intact;
    }
    if ((entry.flags & EntryFlag::BlockSorted) == 0) return ContentVerdict::Unreadable;
    // Made on first need and kept, so later compressed entries reuse its buffers.
    if (!decoder_) decoder_ = std::make_unique<BlockDecoder>(nullptr);
    if (!decoder_->hasBuffers()) return ContentVerdict::Unreadable;
    // A sink without a file drops the bytes once they went through the CRC;
    // the recorded size is the limit, so a stream that expands further stops.
    FileSink sink;
    Crc32 crc;
    sink.trackCrc(&crc);
    uint64_t produced = 0;
    // entry.size bounds the output and produced must then equal it, so a stream that ends early is
    // also unreadable.
    bool decoded =
        decoder_->decodeToFile(source, sink, &produced, entry.size) && produced == entry.size;
    // Pushes the last partial buffer through the CRC before its value is read.
    sink.flush();
    if (!decoded) return ContentVerdict::Unreadable;
    *crcOut = crc.value();
    return ContentVerdict::Intact;
}

}  // namespace saddlebag
