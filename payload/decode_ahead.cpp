#include "payload/decode_ahead.h"

#include <new>

#include "codec/block_decoder.h"
#include "io/file_sink.h"
#include "payload/payload_archive.h"

namespace saddlebag {

namespace {

enum JobState : uint8_t {
    kWaiting,   // nobody has started it
    kDecoding,  // a worker decodes it
    kDecoded,
    kFailed,
    kStreamed,  // the main thread decodes it as it writes it
    kShared,    // it takes the bytes of its source job
};

bool sameStoredBytes(const ArchiveEntry& a, const ArchiveEntry& b) {
    return a.offset == b.offset && a.storedSize == b.storedSize && a.size == b.size &&
           a.flags == b.flags;
}

constexpr int32_t kNoneNow = -1;
constexpr int32_t kNoneLeft = -2;
constexpr uint32_t kWaitTick = 50;  // milliseconds

// Workers report to nobody: progress is the main thread's.
class SilentOwner final : public DecodeOwner {
public:
    void reportProgress() override {}
};

}  // namespace

DecodeAhead::DecodeAhead(const PayloadArchive& archive, const ArchiveEntry* const* plan,
                         uint32_t count, uint32_t workers, uint32_t budget)
    : archive_(archive), jobs_(new Job[count]), count_(count), budget_(budget) {
    uint32_t worthIt = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ArchiveEntry& entry = *plan[i];
        jobs_[i].entry = &entry;
        jobs_[i].source = jobs_[i].lastUse = i;
        bool decodable = (entry.flags & EntryFlag::Compressed) != 0 &&
                         (entry.flags & EntryFlag::BlockSorted) != 0 &&
                         (entry.flags & EntryFlag::InSolidBlock) == 0;
        bool fits = entry.size != 0 && entry.size <= budget;
        jobs_[i].state = decodable && fits ? kWaiting : kStreamed;
    }
    findSharedBytes();
    for (uint32_t i = 0; i < count; ++i) worthIt += jobs_[i].state == kWaiting ? 1 : 0;
    if (workers > worthIt) workers = worthIt;
    workers_.reset(new WorkerThread[workers]);
    while (workerCount_ < workers && workers_[workerCount_].start(runWorker, this)) ++workerCount_;
}

DecodeAhead::~DecodeAhead() {
    {
        LockScope hold(lock_);
        stopping_ = true;
        changed_.wakeAll();
    }
    for (uint32_t i = 0; i < workerCount_; ++i) workers_[i].join();
}

void DecodeAhead::findSharedBytes() {
    // An open-addressing table of job indexes plus one, keyed by where the
    // stored bytes start: linear in the number of entries.
    uint32_t bits = 1;
    while ((1u << bits) < 2 * count_) ++bits;
    const uint32_t slots = 1u << bits;
    std::unique_ptr<uint32_t[]> table(new (std::nothrow) uint32_t[slots]());
    if (!table) return;  // every entry is then decoded on its own
    for (uint32_t i = 0; i < count_; ++i) {
        Job& job = jobs_[i];
        if (job.state != kWaiting) continue;
        uint32_t slot = (job.entry->offset * 0x9E3779B1u) >> (32 - bits);
        for (; table[slot] != 0; slot = (slot + 1) & (slots - 1)) {
            Job& first = jobs_[table[slot] - 1];
            if (sameStoredBytes(*first.entry, *job.entry)) {
                job.state = kShared;
                job.source = table[slot] - 1;
                first.lastUse = i;
                break;
            }
        }
        if (job.state == kWaiting) table[slot] = i + 1;
    }
}

void DecodeAhead::passed(uint32_t index) {
    Job& job = jobs_[index];
    // A job's bytes go once the turn has passed their last taker.
    Job& owner = jobs_[job.source];
    if (owner.lastUse == index && owner.state != kDecoding) release(owner);
}

void DecodeAhead::runWorker(void* self) {
    static_cast<DecodeAhead*>(self)->work();
}

int32_t DecodeAhead::claim() {
    for (; next_ < count_; ++next_) {
        Job& job = jobs_[next_];
        if (job.state != kWaiting || next_ < turn_) continue;
        if (job.entry->size > budget_ - reserved_) return kNoneNow;
        job.state = kDecoding;
        job.reserved = job.entry->size;
        reserved_ += job.reserved;
        if (reserved_ > peakReserved_) peakReserved_ = reserved_;
        return static_cast<int32_t>(next_++);
    }
    return kNoneLeft;
}

void DecodeAhead::release(Job& job) {
    job.bytes.reset();
    reserved_ -= job.reserved;
    job.reserved = 0;
}

bool DecodeAhead::decode(const ArchiveEntry& entry, uint8_t* output, BlockDecoder& decoder) const {
    ByteSource source;
    uint32_t produced = 0;
    return archive_.entrySource(entry, &source) &&
           decoder.decodeToMemory(source, output, entry.size, &produced) && produced == entry.size;
}

void DecodeAhead::runJob(uint32_t index, BlockDecoder& decoder) {
    Job& job = jobs_[index];
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[job.entry->size]);
    bool usable = bytes && decoder.hasBuffers();
    lock_.leave();
    bool ok = usable && decode(*job.entry, bytes.get(), decoder);
    lock_.enter();
    if (ok) {
        job.state = kDecoded;
        job.bytes = std::move(bytes);
    } else {
        // Without memory the main thread streams it as it would anyway; a
        // stream that does not decode fails at its turn.
        job.state = usable ? kFailed : kStreamed;
    }
    if (!ok || job.lastUse < turn_) release(job);
    changed_.wakeAll();
}

void DecodeAhead::work() {
    SilentOwner owner;
    std::unique_ptr<BlockDecoder> decoder(new BlockDecoder(&owner));
    LockScope hold(lock_);
    while (!stopping_) {
        int32_t index = claim();
        if (index == kNoneLeft) break;
        if (index == kNoneNow) {
            changed_.wait(lock_, kWaitTick);
        } else {
            runJob(static_cast<uint32_t>(index), *decoder);
        }
    }
}

DecodeAhead::Turn DecodeAhead::take(const ArchiveEntry* entry, DecodeOwner* waiting,
                                    const uint8_t** bytes) {
    LockScope hold(lock_);
    uint32_t index = turn_;
    while (index < count_ && jobs_[index].entry != entry) ++index;
    if (index == count_) return Turn::Stream;
    turn_ = index;
    // Everything before this turn is given back; a worker still decoding
    // such an entry gives it back when it is done.
    for (; released_ < index; ++released_) passed(released_);
    changed_.wakeAll();
    Job& job = jobs_[index];
    if (job.state == kShared) {
        // Decoded once for its source, or streamed like the source was.
        const Job& source = jobs_[job.source];
        if (source.state != kDecoded || !source.bytes) return Turn::Stream;
        *bytes = source.bytes.get();
        return Turn::Decoded;
    }
    if (job.state == kWaiting) job.state = kStreamed;
    while (job.state == kDecoding) {
        // Rather than wait, the main thread decodes a later entry itself;
        // its decoder reports every block to `waiting`.
        int32_t other = claim();
        if (other >= 0) {
            if (!helper_) helper_.reset(new BlockDecoder(waiting));
            runJob(static_cast<uint32_t>(other), *helper_);
            continue;
        }
        changed_.wait(lock_, kWaitTick);
        if (job.state != kDecoding) break;
        lock_.leave();
        waiting->reportProgress();
        lock_.enter();
    }
    if (job.state == kFailed) return Turn::Failed;
    if (job.state != kDecoded) return Turn::Stream;
    *bytes = job.bytes.get();
    return Turn::Decoded;
}

DecodeAhead::Turn DecodeAhead::writeTurn(DecodeAhead* ahead, const ArchiveEntry& entry,
                                         DecodeOwner* waiting, ByteSource& source, FileSink& sink) {
    if (ahead == nullptr) return Turn::Stream;
    const uint8_t* bytes = nullptr;
    Turn turn = ahead->take(&entry, waiting, &bytes);
    if (turn == Turn::Decoded) {
        sink.write(bytes, entry.size);
        source.skipToEnd();
    }
    return turn;
}

}  // namespace saddlebag
