#pragma once
// Decoding ahead on worker threads. The installation writes its files one by
// one on the main thread; the workers decode the entries it will write next,
// in the same order, into memory within a byte budget, so that the decoding
// of several entries overlaps with writing. The main thread takes each entry
// at its turn: decoded, failed (reported then, as if it had decoded it
// itself), or left to it to stream as without workers (an entry larger than
// the budget, one no worker has started, one that is not compressed).
// Reservations are made strictly in order, and the main thread never waits
// for an entry nobody decodes, so a full budget cannot deadlock. While it
// would wait, the main thread decodes the next entry nobody has started.
// Entries that share their stored bytes (identical contents stored once) are
// decoded once: the first one's bytes are kept until the last one's turn.
#include <cstdint>
#include <memory>

#include "io/worker_thread.h"
#include "payload/format.h"

namespace saddlebag {

class BlockDecoder;
class ByteSource;
class DecodeOwner;
class FileSink;
class PayloadArchive;

class DecodeAhead {
public:
    static constexpr uint32_t kDefaultBudget = 64u << 20;

    enum class Turn {
        Stream,   // the caller decodes the entry itself
        Decoded,  // its bytes are ready
        Failed,   // its stored bytes cannot be decoded
    };

    // Starts up to `workers` threads that decode the entries of `plan`, the
    // archive's own records in the order they will be taken.
    DecodeAhead(const PayloadArchive& archive, const ArchiveEntry* const* plan, uint32_t count,
                uint32_t workers, uint32_t budget = kDefaultBudget);
    // Stops the workers, after the entries they are decoding, and frees every
    // buffer.
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The turn of `entry`; entries of the plan before it are given up. With
    // Decoded, `*bytes` holds its content until the next take. While a worker
    // still decodes it, the caller decodes a later entry meanwhile, telling
    // `waiting` of every block, or waits, telling it every 50 ms: the dialog
    // keeps answering. `waiting` is the same object on every call. An entry
    // that is not in the plan is Stream.
    Turn take(const ArchiveEntry* entry, DecodeOwner* waiting, const uint8_t** bytes);
    // take() for the extraction into `sink`: a decoded entry is written to it
    // and its `source` marked consumed. Stream when `ahead` is null.
    static Turn writeTurn(DecodeAhead* ahead, const ArchiveEntry& entry, DecodeOwner* waiting,
                          ByteSource& source, FileSink& sink);

    // The most bytes held at once so far.
    uint32_t peakReserved() const { return peakReserved_; }
    uint32_t workerCount() const { return workerCount_; }

private:
    struct Job {
        const ArchiveEntry* entry = nullptr;
        uint8_t state = 0;
        uint32_t reserved = 0;
        // For an entry sharing the stored bytes of an earlier one, that one's
        // index; otherwise its own.
        uint32_t source = 0;
        // The last job that takes this one's bytes: its own index, or that of
        // its last sharer.
        uint32_t lastUse = 0;
        std::unique_ptr<uint8_t[]> bytes;
    };

    static void runWorker(void* self);
    void work();
    // The next job a worker may start, its bytes reserved; -1 when none may
    // start now, -2 when none is left.
    int32_t claim();
    void release(Job& job);
    // Links each entry to the first earlier one with the same stored bytes.
    void findSharedBytes();
    // Called once the main thread's turn has passed job `index`.
    void passed(uint32_t index);
    // Decodes the claimed job `index` with the lock left meanwhile.
    void runJob(uint32_t index, BlockDecoder& decoder);
    bool decode(const ArchiveEntry& entry, uint8_t* output, BlockDecoder& decoder) const;

    const PayloadArchive& archive_;
    std::unique_ptr<Job[]> jobs_;
    uint32_t count_;
    uint32_t budget_;
    uint32_t reserved_ = 0;
    uint32_t peakReserved_ = 0;
    uint32_t next_ = 0;      // where workers look for the next job
    uint32_t turn_ = 0;      // the job the main thread is on
    uint32_t released_ = 0;  // jobs before it were given back
    bool stopping_ = false;
    ThreadLock lock_;
    ThreadCondition changed_;
    std::unique_ptr<WorkerThread[]> workers_;
    std::unique_ptr<BlockDecoder> helper_;  // the main thread's, once it helps
    uint32_t workerCount_ = 0;
};

}  // namespace saddlebag
