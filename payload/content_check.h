#pragma once
// The host tools' view of an entry's content, trusting none of the sizes the
// directory records: whether a stored entry's bytes are all there, and the
// content's CRC-32 computed as it streams through, so that checking an
// installer never holds a whole entry in memory nor allocates what a damaged
// directory claims. The installer does not link this: it refuses a damaged
// payload by its stored bytes' CRCs before it reads.
#include <cstdint>
#include <memory>

#include "codec/block_decoder.h"
#include "payload/payload_archive.h"

namespace saddlebag {

// Whether the entry is read from stored bytes that end before its recorded
// size. The reader pads such content; the host tools call it damage. False for
// members of the solid block, which have no stored bytes of their own.
bool storedBytesFallShort(const ArchiveEntry& entry);

enum class ContentVerdict {
    Intact,            // every byte present or decoded, exactly the recorded size
    StoredBytesShort,  // the entry's, or its solid block's, stored bytes end early
    Unreadable,        // outside the data area, a damaged stream, another size
};

class ContentChecker {
public:
    explicit ContentChecker(PayloadArchive& archive);
    ~ContentChecker();
    ContentChecker(const ContentChecker&) = delete;
    ContentChecker& operator=(const ContentChecker&) = delete;

    // The entry whose stored bytes fall short for `entry`: the entry itself or,
    // for a member, the solid block; null when none does.
    const ArchiveEntry* shortStoredEntry(const ArchiveEntry& entry) const;
    // Whether the solid block decodes to its recorded size, found by streaming
    // it once: only then is it read into memory for its members, so that the
    // memory taken is what the block really holds.
    bool solidBlockReadable();
    // Streams the content of `entry` (found by its name when it is a member)
    // as it is read into memory; `crcOut` receives its CRC-32 when intact.
    ContentVerdict check(const ArchiveEntry& entry, uint32_t* crcOut);

private:
    // The content of a non-member, decoded or stored, through the CRC.
    ContentVerdict streamContent(const ArchiveEntry& entry, uint32_t* crcOut);

    PayloadArchive& archive_;
    std::unique_ptr<BlockDecoder> decoder_;  // made for the first compressed entry
    enum class SolidState { Unknown, Readable, Unreadable } solidState_ = SolidState::Unknown;
};

}  // namespace saddlebag
