/*
 * Opens an installer file, locates its appended payload, decodes and parses the directory into
 * entries and a name index sorted by compareNames, and then serves lookups, reads and extractions.
 * clearDirectory resets all directory state, so a failed open keeps nothing from an earlier
 * directory. Every read of stored bytes goes through entrySource, which bounds them by the data
 * area; members of the solid block are sliced instead from one decoded copy of the block held in
 * solidCache_. While a stream decodes, progressSource_ and progressName_ tell reportProgress what
 * to describe, and extraction may take bytes a DecodeAhead has already decoded.
 */
#include "payload/payload_archive.h"

#include <cstring>
#include <new>
#include <utility>

#include "io/byte_order.h"
#include "io/crc32.h"
#include "io/file_sink.h"
#include "payload/decode_ahead.h"
#include "payload/entry_keys.h"
#include "payload/name_order.h"

namespace saddlebag {

namespace {

EntryBuffer allocateBuffer(uint64_t size) {
    // Where size_t is narrower than 64 bits, a size that does not fit is refused rather than
    // truncated; a failed allocation also gives an empty buffer.
    if (size > SIZE_MAX) return nullptr;
    return EntryBuffer(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
}

// Clears the archive's pointer to a read's source when the read ends.
class SourceScope {
public:
    SourceScope(const ByteSource** slot, const ByteSource* source) : slot_(slot) {
        *slot_ = source;
    }
    // Clearing in the destructor drops the pointer on every return path of a read, so
    // reportProgress never looks at a stream that has ended.
    ~SourceScope() { *slot_ = nullptr; }

private:
    const ByteSource** slot_;
};

// A decoder for one stream; its buffers go when the stream is done.
class ScopedDecoder {
public:
    explicit ScopedDecoder(DecodeOwner* owner) : decoder_(owner) {}
    ~ScopedDecoder() { decoder_.setBlockSizeFactor(0); }
    // Null when the decoder has no buffers; each caller treats that as a failed decode.
    BlockDecoder* get() { return decoder_.hasBuffers() ? &decoder_ : nullptr; }

private:
    BlockDecoder decoder_;
};

}  // namespace

PayloadArchive::PayloadArchive(const char* path) {
    open(path);
}

PayloadArchive::~PayloadArchive() = default;

void PayloadArchive::onProgress(const char*, int) {}

void PayloadArchive::clearDirectory() {
    entries_.clear();
    nameIndex_.clear();
    solidCache_.reset();
    solidCacheSize_ = 0;
    solidBlockFailed_ = false;
    solidBlockDecodes_ = 0;
    opened_ = false;
}

bool PayloadArchive::open(const char* path) {
    clearDirectory();
    if (!file_.openExisting(path, false)) {
        file_.close();
        return false;
    }
    PayloadLocation where;
    if (!locatePayload(file_.view(), file_.size(), &where)) return false;

    const uint8_t* view = file_.view();
    ByteSource directory(view + where.directoryPosition,
                         where.directoryEnd - where.directoryPosition);
    dataBase_ = view + where.dataBase;
    // The span runs up to the directory, so with stored CRCs it includes the CRC word that
    // occupies its last 4 bytes.
    dataSpan_ = where.directoryPosition - where.dataBase;
    formatWord_ = where.formatWord;
    // With stored CRCs the directory block is checked before it is decoded.
    if ((formatWord_ & kFormatStoredCrcFlag) != 0 &&
        (dataSpan_ < 4 ||
         crc32Of(view + where.directoryPosition, where.directoryEnd - where.directoryPosition) !=
             loadLe32(view + where.directoryPosition - 4))) {
        // Reached when the span cannot hold the CRC word, or when the CRC of the directory block,
        // from its header up to the trailer, differs from the word just before the block.
        clearDirectory();
        return false;
    }
    if (!loadDirectory(directory)) {
        clearDirectory();
        return false;
    }
    opened_ = true;
    return true;
}

bool PayloadArchive::loadDirectory(ByteSource& source) {
    DirectoryHeader header;
    if (!readDirectoryHeader(source, &header)) return false;
    // Every record takes at least kRecordFixedSize bytes: a count that the
    // directory cannot hold is refused before anything is allocated for it.
    if (header.entryCount < 0 ||
        static_cast<uint64_t>(header.entryCount) * kRecordFixedSize > header.directorySize) {
        // Example: 10 entries need at least 260 bytes, so a header claiming 10 entries in 200
        // bytes is refused; the 64-bit product cannot overflow.
        return false;
    }
    // With no entries nothing is decoded and the index stays empty, so every lookup finds nothing.
    if (header.entryCount == 0) return true;
    // The records are all the directory holds, so it cannot be larger than
    // its count of the largest record: a small stream claiming gigabytes is
    // refused before they are allocated and decoded.
    if (header.directorySize > static_cast<uint64_t>(header.entryCount) * kLargestRecordSize)
        return false;

    EntryBuffer records = allocateBuffer(header.directorySize);
    if (!records) return false;
    uint32_t produced = 0;
    {
        // progressName_ is cleared so reportProgress stays silent for the directory stream, while
        // relay_ still hears from the decoder.
        ScopedDecoder decoder(&relay_);
        progressName_.clear();
        SourceScope scope(&progressSource_, &source);
        if (decoder.get() == nullptr ||
            !decoder.get()->decodeToMemory(source, records.get(), header.directorySize,
                                           &produced) ||
            produced != header.directorySize) {
            return false;
        }
    }

    auto count = static_cast<uint32_t>(header.entryCount);
    entries_.reserve(count);
    nameIndex_.reserve(count);
    ByteSource recordSource(records.get(), header.directorySize);
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveEntry entry;
        if (!readDirectoryRecord(recordSource, &entry)) return false;
        // The index holds the name only up to its first zero byte, so the solid block's stored
        // name, which has a zero inside, is found as "~"; sorting then moves index items only,
        // never entries.
        nameIndex_.push_back(IndexedName{Text(entry.name.c_str()), i});
        entries_.push_back(std::move(entry));
    }
    // A writer that stores CRCs fills the directory exactly: left-over bytes
    // mean that its header or its records were changed.
    if ((formatWord_ & kFormatStoredCrcFlag) != 0 && recordSource.remaining() != 0) return false;
    // count is at least 1 here, and with one entry hi equals lo and nothing is sorted.
    sortIndex(0, static_cast<int32_t>(count) - 1);
    return true;
}

// Quick sort with the middle element as pivot. It recurses into the smaller
// part and loops on the larger, so a hostile directory cannot exhaust the
// stack; the comparisons and swaps are those of the plain recursive form.
void PayloadArchive::sortIndex(int32_t lo, int32_t hi) {
    while (lo < hi) {
        // The pivot is copied because the swaps below may move the item it came from.
        Text pivot = nameIndex_[static_cast<size_t>((lo + hi) / 2)].name;
        int32_t i = lo;
        int32_t j = hi;
        while (i <= j) {
            // The bounds on i and j keep both scans inside the range whatever compareNames
            // returns.
            while (compareNames(nameIndex_[static_cast<size_t>(i)].name.c_str(), pivot.c_str()) <
                       0 &&
                   i < hi) {
                ++i;
            }
            while (compareNames(nameIndex_[static_cast<size_t>(j)].name.c_str(), pivot.c_str()) >
                       0 &&
                   j > lo) {
                --j;
            }
            if (i > j) break;
            std::swap(nameIndex_[static_cast<size_t>(i)], nameIndex_[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
        // Recursing only into the smaller part bounds the depth by about log2 of the count, some
        // 17 levels for 100000 names.
        if (j - lo < hi - i) {
            if (lo < j) sortIndex(lo, j);
            lo = i;
        } else {
            if (i < hi) sortIndex(i, hi);
            hi = j;
        }
    }
}

const ArchiveEntry* PayloadArchive::findEntry(const char* name) const {
    if (nameIndex_.empty()) return nullptr;
    auto at = [this](size_t k) { return nameIndex_[k].name.c_str(); };
    size_t lo = 0;
    size_t hi = nameIndex_.size() - 1;
    // lo and hi stay the only candidates left; the loop narrows them until they are adjacent or
    // equal, returning early on an exact hit, and the two checks after it settle the rest. With
    // one or two names the loop is skipped.
    while (hi - lo > 1) {
        // Rounding up keeps mid strictly between lo and hi while they are more than one apart, so
        // each step shrinks the range.
        size_t mid = (lo + hi + 1) / 2;
        int order = compareNames(name, at(mid));
        if (order == 0) return &entries_[nameIndex_[mid].entry];
        if (order < 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (compareNames(name, at(lo)) == 0) return &entries_[nameIndex_[lo].entry];
    if (compareNames(name, at(hi)) == 0) return &entries_[nameIndex_[hi].entry];
    return nullptr;
}

bool PayloadArchive::entrySource(const ArchiveEntry& entry, ByteSource* out) const {
    // The sum is taken in 64 bits so that a large offset cannot wrap past the check.
    if (uint64_t{entry.offset} + entry.storedSize > dataSpan_) return false;
    *out = ByteSource(dataBase_ + entry.offset, entry.storedSize);
    return true;
}

bool PayloadArchive::fillSolidCache() {
    // After a success the block is never decoded again; a failure is remembered so later members
    // fail without another attempt.
    if (solidCache_) return true;
    if (solidBlockFailed_) return false;
    const ArchiveEntry* solid = findEntry(keys::kSolidBlock);
    // A block record claiming to be a solid member would make readEntry call back here without
    // end.
    if (solid == nullptr || (solid->flags & EntryFlag::InSolidBlock) != 0) return false;
    uint32_t size = 0;
    ++solidBlockDecodes_;
    EntryBuffer content = readEntry(keys::kSolidBlock, &size);
    if (!content) {
        solidBlockFailed_ = true;
        return false;
    }
    solidCache_ = std::move(content);
    solidCacheSize_ = size;
    return true;
}

EntryBuffer PayloadArchive::readEntry(const char* name, uint32_t* sizeOut) {
    const ArchiveEntry* entry = findEntry(name);
    if (entry == nullptr) return nullptr;

    if ((entry->flags & EntryFlag::InSolidBlock) != 0) {
        if (!fillSolidCache()) return nullptr;
        // A member's offset counts from the start of the decoded block, not from the data area.
        if (uint64_t{entry->offset} + entry->size > solidCacheSize_) return nullptr;
        EntryBuffer slice = allocateBuffer(entry->size == 0 ? 1 : entry->size);
        if (!slice) return nullptr;
        std::memcpy(slice.get(), solidCache_.get() + entry->offset, entry->size);
        if (sizeOut != nullptr) *sizeOut = entry->size;
        return slice;
    }

    ByteSource source;
    if (!entrySource(*entry, &source)) return nullptr;
    uint32_t size = entry->size;
    // One byte more than the content holds the zero written at its end.
    EntryBuffer buffer = allocateBuffer(uint64_t{size} + 1);
    if (!buffer) return nullptr;
    progressName_.clear();
    SourceScope scope(&progressSource_, &source);

    if ((entry->flags & EntryFlag::Compressed) != 0) {
        // Compressed entries of any other kind are not readable here.
        if ((entry->flags & EntryFlag::BlockSorted) == 0) return nullptr;
        ScopedDecoder decoder(&relay_);
        uint32_t produced = 0;
        if (decoder.get() == nullptr ||
            !decoder.get()->decodeToMemory(source, buffer.get(), size, &produced) ||
            produced != size) {
            return nullptr;
        }
    } else {
        // Example: a recorded size of 10 with 6 stored bytes leaves the last 4 bytes zero.
        uint32_t copied = source.read(buffer.get(), size);
        // Stored bytes shorter than the recorded size read as zeros.
        std::memset(buffer.get() + copied, 0, size - copied);
    }
    buffer[size] = 0;
    if (sizeOut != nullptr) *sizeOut = size;
    return buffer;
}

Text PayloadArchive::readText(const char* name) {
    uint32_t size = 0;
    EntryBuffer buffer = readEntry(name, &size);
    if (!buffer) return Text();
    // The length is passed explicitly, so zero bytes inside the content are kept.
    return Text(reinterpret_cast<const char*>(buffer.get()), size);
}

bool PayloadArchive::extractEntry(const char* name, const char* path, uint32_t* sizeOut) {
    return extractEntryChecked(name, path, sizeOut) == ExtractResult::Written;
}

ExtractResult PayloadArchive::extractEntryChecked(const char* name, const char* path,
                                                  uint32_t* sizeOut) {
    const ArchiveEntry* entry = findEntry(name);
    if (entry == nullptr) return ExtractResult::Missing;
    bool compressed = (entry->flags & EntryFlag::Compressed) != 0;
    bool blockSorted = (entry->flags & EntryFlag::BlockSorted) != 0;
    if (compressed && !blockSorted) return ExtractResult::Unreadable;
    ByteSource source;
    if (!entrySource(*entry, &source)) return ExtractResult::Unreadable;
    // The size is reported as soon as the entry is found readable, even if writing then fails.
    if (sizeOut != nullptr) *sizeOut = entry->size;

    FileSink sink(path);
    if (!sink.isOpen()) return ExtractResult::NotWritten;
    // An empty entry becomes an empty file without a content check.
    if (entry->size == 0) return ExtractResult::Written;

    Crc32 crc;
    bool checkContent = (formatWord_ & kFormatCrcFlag) != 0;
    // crc follows what the sink is given and is compared with reserved1 after the write.
    if (checkContent) sink.trackCrc(&crc);
    progressName_ = path;
    bool decoded = true;
    {
        SourceScope scope(&progressSource_, &source);
        DecodeAhead::Turn turn =
            DecodeAhead::writeTurn(decodeAhead_, *entry, &relay_, source, sink);
        if (turn != DecodeAhead::Turn::Stream) {
            decoded = turn == DecodeAhead::Turn::Decoded;
        } else if (blockSorted) {
            ScopedDecoder decoder(&relay_);
            uint64_t produced = 0;
            // Output past the recorded size is refused as it comes, so a
            // stream that expands further never fills the disk first.
            decoded = decoder.get() != nullptr &&
                      decoder.get()->decodeToFile(source, sink, &produced, entry->size) &&
                      produced == entry->size;
        } else {
            for (uint32_t i = 0; i < entry->size; ++i) sink.put(source.nextByte());
        }
        // One last report after a success, for the file just written.
        if (decoded) reportProgress();
    }
    sink.flush();
    ExtractResult result = ExtractResult::Written;
    // The checks run in order: an undecodable entry first, then a failed write, then a content CRC
    // that differs.
    if (!decoded) {
        result = ExtractResult::Unreadable;
    } else if (sink.failed()) {
        result = ExtractResult::NotWritten;
    } else if (checkContent && crc.value() != entry->reserved1) {
        result = ExtractResult::ContentMismatch;
    }
    sink.close();
    // A cut-off or wrong file must not pass for an installed one.
    if (result != ExtractResult::Written) os::removeFile(path);
    return result;
}

bool PayloadArchive::storedBytesMatch(const ArchiveEntry& entry) const {
    // Without stored CRCs, or for solid members whose stored bytes belong to the block, nothing is
    // checked and the entry passes.
    if (!hasStoredCrcs() || (entry.flags & EntryFlag::InSolidBlock) != 0) return true;
    ByteSource source;
    // entrySource bounds the stored bytes by the data area before the CRC reads them.
    if (!entrySource(entry, &source)) return false;
    return crc32Of(dataBase_ + entry.offset, entry.storedSize) == entry.reserved2;
}

const ArchiveEntry* PayloadArchive::firstDamagedEntry() const {
    for (const ArchiveEntry& entry : entries_) {
        if (!storedBytesMatch(entry)) return &entry;
    }
    return nullptr;
}

void PayloadArchive::reportProgress() {
    if (progressName_.empty()) return;
    // With no stream being read the percentage reported is 0.
    int percent = progressSource_ != nullptr ? static_cast<int>(progressSource_->percentDone()) : 0;
    onProgress(progressName_.c_str(), percent);
}

}  // namespace saddlebag
