#pragma once
// The payload of an installer as named entries: maps the file, validates the
// trailer, decodes and sorts the directory, then serves entries as buffers, as
// text, or written out to files, reporting progress while it decodes.
#include <cstdint>
#include <memory>
#include "runtime/text.h"
#include "runtime/vector.h"

#include "codec/block_decoder.h"
#include "io/byte_source.h"
#include "io/mapped_file.h"
#include "payload/format.h"

namespace saddlebag {

class DecodeAhead;

// A buffer returned by a read; it belongs to the caller.
using EntryBuffer = std::unique_ptr<uint8_t[]>;

// How writing an entry to a file ended.
enum class ExtractResult {
    Written,
    Missing,          // no such entry
    Unreadable,       // its stored bytes cannot be decoded
    NotWritten,       // the file could not be created or written completely
    ContentMismatch,  // the bytes written differ from the content's CRC-32
};

class PayloadArchive {
public:
    // Opens `path`; when that fails the archive is empty and usable.
    explicit PayloadArchive(const char* path);
    // Told the target path and the share of input consumed while an entry is
    // extracted. Does nothing here.
    virtual void onProgress(const char* name, int percent);
    virtual ~PayloadArchive();
    PayloadArchive(const PayloadArchive&) = delete;
    PayloadArchive& operator=(const PayloadArchive&) = delete;

    bool open(const char* path);

    const ArchiveEntry* findEntry(const char* name) const;
    // The entry's content in a new buffer: `size` + 1 bytes ending in a 0 byte,
    // or exactly `size` bytes for a member of the solid block. Null when the
    // entry is missing or cannot be read. `sizeOut` may be null.
    EntryBuffer readEntry(const char* name, uint32_t* sizeOut);
    // The content as text of exactly `size` bytes; empty when unreadable.
    Text readText(const char* name);
    // Writes the entry to a new file at `path`. False when it is missing,
    // unreadable, or cannot be written completely; no partial file remains.
    bool extractEntry(const char* name, const char* path, uint32_t* sizeOut);
    // The same, saying how it ended. When the payload carries content CRCs
    // the bytes are checked as they are written; a file that differs is
    // removed like a cut-off one.
    ExtractResult extractEntryChecked(const char* name, const char* path, uint32_t* sizeOut);

    // Whether the payload carries the CRC-32 of every entry's stored bytes.
    bool hasStoredCrcs() const { return (formatWord_ & kFormatStoredCrcFlag) != 0; }
    // Whether `entry`'s stored bytes match the CRC-32 stored for them: always
    // true without stored CRCs and for members of the solid block. Nothing is
    // decoded.
    bool storedBytesMatch(const ArchiveEntry& entry) const;
    // The first entry, in directory order, whose stored bytes do not match;
    // null when every entry is intact.
    const ArchiveEntry* firstDamagedEntry() const;

    // The stored bytes of a non-member entry, or false when they leave the
    // data area.
    bool entrySource(const ArchiveEntry& entry, ByteSource* out) const;

    // Reports progress through onProgress when a target name is set.
    void reportProgress();
    // Extractions take the entries `ahead` decoded; null: none.
    void decodeAheadWith(DecodeAhead* ahead) { decodeAhead_ = ahead; }

    const Vector<ArchiveEntry>& entries() const { return entries_; }
    bool isOpen() const { return opened_; }
    uint32_t formatWord() const { return formatWord_; }
    // How often the solid block was decoded since the file was opened: at most
    // once, whether that succeeded or not.
    uint32_t solidBlockDecodes() const { return solidBlockDecodes_; }

private:
    // Relays the decoder's per-block calls to reportProgress.
    class DecodeRelay final : public DecodeOwner {
    public:
        explicit DecodeRelay(PayloadArchive* owner) : archive_(owner) {}
        virtual ~DecodeRelay() = default;
        void reportProgress() override { archive_->reportProgress(); }

    private:
        PayloadArchive* archive_;
    };
    struct IndexedName {
        Text name;       // up to the first zero byte
        uint32_t entry;  // index into entries_
    };

    bool loadDirectory(ByteSource& source);
    void sortIndex(int32_t lo, int32_t hi);
    void clearDirectory();
    bool fillSolidCache();

    Vector<ArchiveEntry> entries_;
    Vector<IndexedName> nameIndex_;
    MappedFile file_;
    const uint8_t* dataBase_ = nullptr;
    uint32_t dataSpan_ = 0;  // bytes from dataBase_ to the directory
    uint32_t formatWord_ = 0;
    bool opened_ = false;
    Text progressName_;
    const ByteSource* progressSource_ = nullptr;
    EntryBuffer solidCache_;  // the decoded solid block, once a member was read
    uint32_t solidCacheSize_ = 0;
    // A damaged block fails every time: its members are refused without
    // decoding it again.
    bool solidBlockFailed_ = false;
    uint32_t solidBlockDecodes_ = 0;
    DecodeRelay relay_{this};
    DecodeAhead* decodeAhead_ = nullptr;
};

}  // namespace saddlebag
