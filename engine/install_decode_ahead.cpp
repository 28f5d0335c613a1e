/*
 * Sets up background decoding for an installation. decodeWorkerCount sizes the worker pool from
 * the processor count and an optional limit. plannedContents lists the content entries by
 * component, then by record number. InstallDecodeAhead hands that list to a DecodeAhead and
 * attaches it to the archive until the object is destroyed.
 */
#include "engine/install_decode_ahead.h"

#include "payload/entry_keys.h"

namespace saddlebag {

uint32_t decodeWorkerCount(uint32_t processors, const char* limit) {
    // The main thread keeps one processor: 4 processors give 3 workers, and 1 processor gives
    // none.
    uint32_t workers = processors > 1 ? processors - 1 : 0;
    if (limit == nullptr || *limit == '\0') return workers;
    uint32_t most = 0;
    for (; *limit >= '0' && *limit <= '9'; ++limit) {
        // Digits stop accumulating once the value reaches 1000, so a long number cannot overflow.
        // For example, limit "2" with 8 processors gives min(2, 7) = 2.
        if (most < 1000) most = most * 10 + static_cast<uint32_t>(*limit - '0');
    }
    // Any non-digit character makes the limit invalid, and the default count applies.
    if (*limit != '\0') return workers;
    return most < workers ? most : workers;
}

uint32_t plannedContents(const PayloadArchive& archive, const Vector<Component>& components,
                         const ArchiveEntry** plan) {
    uint32_t count = 0;
    for (size_t n = 0; n < components.size(); ++n) {
        if (!components[n].selected) continue;
        int component = static_cast<int>(n);
        // Records are numbered from 0 up to the first missing key; a record without a file entry
        // adds nothing to the plan.
        for (int m = 0; archive.findEntry(actionRecordKey(component, m).c_str()) != nullptr; ++m) {
            const ArchiveEntry* content = archive.findEntry(actionFileKey(component, m).c_str());
            if (content != nullptr) plan[count++] = content;
        }
    }
    return count;
}

InstallDecodeAhead::InstallDecodeAhead(PayloadArchive& archive, const Vector<Component>& components,
                                       uint32_t workers)
    : archive_(archive) {
    if (workers == 0) return;
    // Sized for every archive entry, which is the most plannedContents can write.
    std::unique_ptr<const ArchiveEntry*[]> plan(new const ArchiveEntry*[archive.entries().size()]);
    uint32_t count = plannedContents(archive, components, plan.get());
    if (count == 0) return;
    ahead_.reset(new DecodeAhead(archive, plan.get(), count, workers));
    // The destructor detaches the archive again; its body runs before ahead_ is destroyed.
    archive_.decodeAheadWith(ahead_.get());
}

InstallDecodeAhead::~InstallDecodeAhead() {
    archive_.decodeAheadWith(nullptr);
}

}  // namespace saddlebag
