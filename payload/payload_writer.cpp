/*
 * Builds an installer file: copies an image, appends each data entry's content, then a solid block
 * holding the concatenated member contents, and finally a compressed, name-sorted directory
 * followed by its CRC, zero padding and a trailer. Each data content is compressed, or stored raw
 * when compressing does not make it smaller. Contents that equal an earlier one (same size, then
 * same CRC-32, then the same bytes) are written once, and their records reuse the first one's
 * offset. With more than one thread and more than one distinct data entry, ParallelCompressor
 * compresses on workers while the calling thread writes in order; otherwise writeDataEntry streams
 * each entry. OutputFile deletes the output unless finish succeeds, so any thrown PayloadError
 * leaves no file behind.
 */
#include "payload/payload_writer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "codec/block_encoder.h"
#include "io/byte_order.h"
#include "io/crc32.h"
#include "payload/format.h"

namespace saddlebag {

namespace {

// The limit for every 32-bit size and offset field, and also for the output file position.
constexpr uint64_t kMaxContentSize = 0xFFFFFFFFull;  // sizes are 32-bit
// One MiB read chunk, shared by ContentReader::each, sameContent and the image-independent steps.
constexpr size_t kChunkSize = 1 << 20;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The output file, removed again unless the write completes.
class OutputFile {
public:
    // "wb+" creates or empties the file and opens it for update, so ftruncate can later cut it.
    // When fopen fails nothing was created, so the throw needs no cleanup.
    explicit OutputFile(const std::string& path) : path_(path) {
        file_ = std::fopen(path.c_str(), "wb+");
        if (file_ == nullptr) throw PayloadError(systemError(path + ": cannot create"));
    }
    // Closes the file and deletes it unless finish set done_, which is how any exception thrown
    // during writing leaves no partial installer.
    ~OutputFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!done_) std::remove(path_.c_str());
    }
    // The position is advanced after the bytes are written, and the limit is checked then. For
    // example, a position of 0xFFFFFFFF passes, while 0x100000000 throws and the destructor
    // removes the file.
    void write(const void* data, size_t size) {
        if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
            throw PayloadError(systemError(path_ + ": write failed"));
        }
        position_ += size;
        checkPosition();
    }
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    uint64_t position() const { return position_; }
    // Cuts the file back to `position` (to replace a stream that grew).
    void truncate(uint64_t position) {
        if (std::fflush(file_) != 0 ||
            ::ftruncate(fileno(file_), static_cast<off_t>(position)) != 0 ||
            ::fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
            throw PayloadError(systemError(path_ + ": write failed"));
        }
        position_ = position;
    }
    // Closes even when the flush failed. done_ is set only when both succeed, so a failing close
    // still leads the destructor to delete the file. Clearing file_ stops the destructor from
    // closing it a second time.
    void finish() {
        bool ok = std::fflush(file_) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok) throw PayloadError(systemError(path_ + ": write failed"));
        done_ = true;
    }

private:
    void checkPosition() const {
        // The reader maps the installer whole and every offset is 32-bit.
        if (position_ > kMaxContentSize) {
            throw PayloadError(
                path_ + ": the installer would pass 4 GiB, which its offsets cannot address");
        }
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t position_ = 0;
    bool done_ = false;
};

// Reads a content source in chunks: a file, or bytes in memory.
class ContentReader {
public:
    // bytes_ is a reference, so the caller's string must outlive the reader. An empty path selects
    // the in-memory bytes.
    ContentReader(const std::string& path, const std::string& bytes) : bytes_(bytes), path_(path) {
        if (!path.empty()) {
            file_ = std::fopen(path.c_str(), "rb");
            if (file_ == nullptr) throw PayloadError(systemError(path + ": cannot open"));
        }
    }
    ~ContentReader() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // Calls `sink(data, size)` for every chunk; returns the total size.
    template <class Sink>
    uint64_t each(std::vector<uint8_t>& chunk, Sink sink) {
        if (file_ == nullptr) {
            sink(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
            return bytes_.size();
        }
        std::rewind(file_);
        uint64_t total = 0;
        size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0) {
            total += n;
            if (total > kMaxContentSize)
                throw PayloadError(path_ + ": 4 GiB or larger; entries hold less");
            sink(chunk.data(), n);
        }
        if (std::ferror(file_)) throw PayloadError(systemError(path_ + ": read failed"));
        return total;
    }

    // The next at most `n` bytes after those taken so far; 0 at the end.
    size_t next(uint8_t* to, size_t n) {
        if (file_ == nullptr) {
            // taken_ grows only by `take`, which never exceeds what remains, so the subtraction
            // cannot underflow.
            size_t take = std::min(n, bytes_.size() - taken_);
            std::memcpy(to, bytes_.data() + taken_, take);
            taken_ += take;
            return take;
        }
        size_t got = std::fread(to, 1, n, file_);
        if (got == 0 && std::ferror(file_))
            throw PayloadError(systemError(path_ + ": read failed"));
        return got;
    }

private:
    const std::string& bytes_;
    std::string path_;
    size_t taken_ = 0;
    std::FILE* file_ = nullptr;
};

// Counts what has been compressed and tells the writer's progress function,
// always on the writing thread.
class ProgressTracker {
public:
    // fn_ is a reference, so the writer's progress function must outlive the tracker.
    ProgressTracker(const PayloadWriter::ProgressFn& fn, WriteProgress totals)
        : fn_(fn), state_(totals) {}
    // Workers add bytes concurrently. A relaxed counter is enough because the total orders nothing
    // else, and report may see a slightly stale sum.
    void addBytes(uint64_t n) { bytesDone_.fetch_add(n, std::memory_order_relaxed); }
    // Not atomic: only the writing thread calls entryDone and report.
    void entryDone() { ++state_.entriesDone; }
    void report() {
        if (!fn_) return;
        state_.bytesDone = bytesDone_.load(std::memory_order_relaxed);
        fn_(state_);
    }

private:
    const PayloadWriter::ProgressFn& fn_;
    WriteProgress state_;
    std::atomic<uint64_t> bytesDone_{0};
};

// Writes one content into the data area: compressed, or stored where the
// stream would be larger. Returns its record without the name.
ArchiveEntry writeDataEntry(OutputFile& out, uint64_t dataBase, ContentReader& reader,
                            std::vector<uint8_t>& chunk, ProgressTracker* progress) {
    ArchiveEntry entry;
    uint64_t start = out.position();
    // Offsets count from the start of the data area, just past the image, not from the start of
    // the file.
    entry.offset = static_cast<uint32_t>(start - dataBase);
    Crc32 crc;
    Crc32 storedCrc;
    // The compressed stream goes straight to the file, and storedCrc covers those compressed
    // bytes.
    StreamEncoder encoder([&](const uint8_t* data, size_t size) {
        out.write(data, size);
        storedCrc.update(data, size);
        return true;
    });
    // crc covers the raw content and becomes the entry's content CRC in reserved1.
    uint64_t size = reader.each(chunk, [&](const uint8_t* data, size_t n) {
        crc.update(data, n);
        encoder.write(data, n);
        if (progress != nullptr) {
            progress->addBytes(n);
            progress->report();
        }
    });
    encoder.finish();
    uint64_t storedSize = out.position() - start;
    entry.size = static_cast<uint32_t>(size);
    entry.reserved1 = crc.value();
    entry.reserved2 = storedCrc.value();
    entry.flags = EntryFlag::BlockSortedStream;
    // Stored raw when compressing does not shrink the content: for example, 100 bytes that
    // compress to 100 or more bytes. The stream is cut away, the content is read again and written
    // as is, and the stored CRC then equals the content CRC.
    if (storedSize >= size) {
        out.truncate(start);
        reader.each(chunk, [&](const uint8_t* data, size_t n) { out.write(data, n); });
        storedSize = size;
        entry.reserved2 = entry.reserved1;
        entry.flags = EntryFlag::Stored;
    }
    entry.storedSize = static_cast<uint32_t>(storedSize);
    return entry;
}

// One content compressed in memory by a worker, waiting to be written.
struct CompressedSlot {
    // Set by a worker only once the whole result is ready. take waits on it.
    bool done = false;
    std::vector<uint8_t> stream;
    uint64_t size = 0;
    uint32_t crc = 0;
    // The worker's exception, rethrown on the writing thread by take.
    std::exception_ptr error;
};

// Compresses the contents on `threads` workers while the calling thread
// writes the finished streams in their order. At most `threads` finished
// streams wait in memory, so memory stays bounded by a few contents.
class ParallelCompressor {
public:
    using SourceFn = std::function<std::unique_ptr<ContentReader>(size_t index)>;

    // ahead_ bounds how far workers run ahead of writing: index next_ may start only while next_ <
    // written_ + threads. For example, with 4 threads and written_ at 2, indices up to 5 may be
    // compressing or waiting.
    ParallelCompressor(size_t count, unsigned threads, SourceFn source, ProgressTracker& progress)
        : slots_(count), source_(std::move(source)), progress_(progress), ahead_(threads) {
        unsigned workers = static_cast<unsigned>(std::min<size_t>(threads, count));
        for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    }
    // Sets stop_ under the lock and joins. A worker finishes the content it is working on before
    // it sees stop_, so a throw while writing waits for in-flight compressions to end.
    ~ParallelCompressor() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    // Waits for content `index` (taken in order), reporting progress meanwhile;
    // rethrows a worker's failure.
    CompressedSlot take(size_t index) {
        // Indices must be taken in order 0, 1, 2 and so on, because written_ = index + 1 drives
        // the workers' window. The 100 ms timed wait keeps progress reported while a slow content
        // compresses.
        std::unique_lock<std::mutex> lock(mutex_);
        while (!slots_[index].done) {
            changed_.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            progress_.report();
            lock.lock();
        }
        // The slot is moved out and reset so its stream's memory is freed before the next content
        // is taken.
        CompressedSlot slot = std::move(slots_[index]);
        slots_[index] = CompressedSlot();
        written_ = index + 1;
        lock.unlock();
        // Wakes workers that were blocked because the window was full.
        changed_.notify_all();
        if (slot.error) std::rethrow_exception(slot.error);
        return slot;
    }

private:
    void work() {
        std::vector<uint8_t> chunk(kChunkSize);
        for (;;) {
            size_t index;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Wakes on stop, when no work is left, or when the window has room. Each worker
                // takes indices one at a time under the lock, so no index is compressed twice.
                changed_.wait(lock, [&] {
                    return stop_ || next_ >= slots_.size() || next_ < written_ + ahead_;
                });
                if (stop_ || next_ >= slots_.size()) return;
                index = next_++;
            }
            CompressedSlot result;
            try {
                // The reader is opened on the worker, so an open failure also becomes the slot's
                // error and is raised by take.
                std::unique_ptr<ContentReader> reader = source_(index);
                Crc32 crc;
                StreamEncoder encoder([&](const uint8_t* data, size_t size) {
                    result.stream.insert(result.stream.end(), data, data + size);
                    return true;
                });
                result.size = reader->each(chunk, [&](const uint8_t* data, size_t n) {
                    crc.update(data, n);
                    encoder.write(data, n);
                    progress_.addBytes(n);
                });
                encoder.finish();
                result.crc = crc.value();
            } catch (...) {
                result.error = std::current_exception();
            }
            // done is set before the result is published under the lock, so take never sees a
            // half-built slot.
            result.done = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[index] = std::move(result);
            }
            changed_.notify_all();
        }
    }

    std::vector<CompressedSlot> slots_;
    SourceFn source_;
    ProgressTracker& progress_;
    const size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    size_t written_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

// Where a data entry's content comes from: a file, or bytes in memory.
struct ContentSource {
    // References into the Item, which must outlive every ContentSource.
    const std::string& path;
    const std::string& bytes;
};

// True when the two contents are byte for byte the same.
bool sameContent(ContentReader& a, ContentReader& b) {
    std::vector<uint8_t> left(kChunkSize);
    std::vector<uint8_t> right(kChunkSize);
    for (;;) {
        size_t n = a.next(left.data(), left.size());
        if (b.next(right.data(), right.size()) != n ||
            std::memcmp(left.data(), right.data(), n) != 0) {
            return false;
        }
        if (n == 0) return true;
    }
}

// For each data entry, the index of the first entry whose content is byte for
// byte the same (its own index when there is none before it). Only contents
// of equal size are read, and only those with equal CRC-32 are compared.
// A size of -1 (unknown) matches nothing.
std::vector<size_t> firstWithSameContent(const std::vector<ContentSource>& sources,
                                         const std::vector<int64_t>& sizes,
                                         std::vector<uint8_t>& chunk) {
    // Every entry starts as its own first. Entries whose size is unknown (-1) never enter bySize,
    // so they keep their own index.
    std::vector<size_t> first(sources.size());
    std::map<int64_t, std::vector<size_t>> bySize;
    for (size_t i = 0; i < sources.size(); ++i) {
        first[i] = i;
        if (sizes[i] >= 0) bySize[sizes[i]].push_back(i);
    }
    for (const auto& [size, group] : bySize) {
        // A size that occurs only once is never read.
        if (group.size() < 2) continue;
        std::map<uint32_t, std::vector<size_t>> byCrc;
        for (size_t i : group) {
            // Each member of a size group is read once for its CRC, then compared byte by byte
            // only with earlier firsts that have the same CRC. For example, if A, B and C share a
            // size and CRC and B differs from A, B stays a first and C is compared with A, then
            // with B.
            ContentReader reader(sources[i].path, sources[i].bytes);
            Crc32 crc;
            reader.each(chunk, [&](const uint8_t* data, size_t n) { crc.update(data, n); });
            std::vector<size_t>& earlier = byCrc[crc.value()];
            for (size_t e : earlier) {
                ContentReader a(sources[e].path, sources[e].bytes);
                ContentReader b(sources[i].path, sources[i].bytes);
                if (sameContent(a, b)) {
                    first[i] = e;
                    break;
                }
            }
            // Only entries without a match join the list, so every match points at a first and
            // never at another duplicate.
            if (first[i] == i) earlier.push_back(i);
        }
    }
    return first;
}

}  // namespace

// Measures the whole string, including any bytes after a zero byte, although uniqueness is judged
// only up to the first zero byte.
void PayloadWriter::checkName(const std::string& name) const {
    if (name.size() > kMaxNameLength) {
        throw PayloadError("entry name of " + std::to_string(name.size()) +
                           " bytes; names hold at most 32767");
    }
}

// The flag marks a solid-block member: its content is later concatenated into the solid block
// instead of getting its own data entry.
void PayloadWriter::addBytes(const std::string& name, std::string content) {
    checkName(name);
    if (content.size() > kMaxContentSize) throw PayloadError(name + ": 4 GiB or larger");
    items_.push_back(Item{name, std::move(content), std::string(), true});
}

void PayloadWriter::addData(const std::string& name, std::string content) {
    checkName(name);
    if (content.size() > kMaxContentSize) throw PayloadError(name + ": 4 GiB or larger");
    items_.push_back(Item{name, std::move(content), std::string(), false});
}

// The file is neither opened nor sized until writing, so a missing or oversized file fails only
// then.
void PayloadWriter::addFile(const std::string& name, const std::string& sourcePath) {
    checkName(name);
    items_.push_back(Item{name, std::string(), sourcePath, false});
}

// Loads the whole image into memory, then writes it unchanged at the start of the output.
WriteSummary PayloadWriter::write(const std::string& imagePath,
                                  const std::string& outputPath) const {
    std::FILE* image = std::fopen(imagePath.c_str(), "rb");
    if (image == nullptr) throw PayloadError(systemError(imagePath + ": cannot open"));
    std::string bytes;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, image)) > 0) bytes.append(chunk, n);
    bool failed = std::ferror(image) != 0;
    std::fclose(image);
    if (failed) throw PayloadError(systemError(imagePath + ": read failed"));
    return writeWithImage(bytes, outputPath);
}

WriteSummary PayloadWriter::writeWithImage(const std::string& image,
                                           const std::string& outputPath) const {
    // Names count up to their first zero byte and must be unique.
    std::set<std::string> seen{std::string(kSolidBlockName)};
    // Seeded with the solid block's name so that no item can take it. Names are compared up to
    // their first zero byte, so "a\0b" clashes with "a".
    for (const Item& item : items_) {
        if (!seen.insert(std::string(item.name.c_str())).second) {
            throw PayloadError(
                "entry name \"" + std::string(item.name.c_str()) + "\" is used twice" +
                (item.name.c_str() == std::string(kSolidBlockName) ? " (\"~\" is the solid block's)"
                                                                   : ""));
        }
    }

    // Opened only after the name check, so duplicate names create no file.
    OutputFile out(outputPath);
    out.write(image);
    const uint64_t dataBase = out.position();
    std::vector<uint8_t> chunk(kChunkSize);
    std::vector<ArchiveEntry> records;

    // Contents that repeat an earlier one are stored once: their records point
    // at the bytes already written, so dataItems lists only the first of each.
    std::vector<const Item*> allData;
    std::vector<ContentSource> sources;
    std::vector<int64_t> sizes;
    for (const Item& item : items_) {
        if (item.solidMember) continue;
        allData.push_back(&item);
        sources.push_back(ContentSource{item.sourcePath, item.content});
        std::error_code error;
        uint64_t size = item.sourcePath.empty()
                            ? item.content.size()
                            : std::filesystem::file_size(item.sourcePath, error);
        // When file_size fails the size becomes -1: the entry is never deduplicated and adds 0 to
        // bytesTotal.
        sizes.push_back(error ? -1 : static_cast<int64_t>(size));
    }
    const std::vector<size_t> first = firstWithSameContent(sources, sizes, chunk);
    std::vector<const Item*> dataItems;
    // Meaningful only for firsts: the index of their record, which is also their position in
    // dataItems.
    std::vector<size_t> recordOf(allData.size());  // index into records
    WriteProgress totals;
    for (size_t i = 0; i < allData.size(); ++i) {
        if (first[i] != i) continue;
        recordOf[i] = dataItems.size();
        dataItems.push_back(allData[i]);
        totals.bytesTotal += sizes[i] < 0 ? 0 : static_cast<uint64_t>(sizes[i]);
    }
    totals.entriesTotal = static_cast<uint32_t>(dataItems.size());
    ProgressTracker progress(progress_, totals);
    progress.report();

    // Threads are used only when there are at least two distinct data entries to overlap.
    if (threads_ > 1 && dataItems.size() > 1) {
        ParallelCompressor compressor(
            dataItems.size(), threads_,
            [&](size_t i) {
                return std::make_unique<ContentReader>(dataItems[i]->sourcePath,
                                                       dataItems[i]->content);
            },
            progress);
        for (size_t i = 0; i < dataItems.size(); ++i) {
            CompressedSlot slot = compressor.take(i);
            ArchiveEntry entry;
            entry.name = dataItems[i]->name;
            // The offset is taken when the stream is written, which is in index order.
            entry.offset = static_cast<uint32_t>(out.position() - dataBase);
            entry.size = static_cast<uint32_t>(slot.size);
            entry.reserved1 = slot.crc;
            // The worker's size and CRC came from its own read. Storing reads the source again, so
            // a size that differs means the file changed in between.
            if (slot.stream.size() >= slot.size) {
                // Stored, exactly as the sequential path decides.
                ContentReader reader(dataItems[i]->sourcePath, dataItems[i]->content);
                uint64_t size =
                    reader.each(chunk, [&](const uint8_t* data, size_t n) { out.write(data, n); });
                if (size != slot.size) {
                    throw PayloadError(dataItems[i]->sourcePath + ": changed while it was read");
                }
                entry.storedSize = entry.size;
                entry.reserved2 = entry.reserved1;
                entry.flags = EntryFlag::Stored;
            } else {
                out.write(slot.stream.data(), slot.stream.size());
                entry.storedSize = static_cast<uint32_t>(slot.stream.size());
                // The worker did not compute the stored CRC, so it is computed here over the
                // stream about to be written.
                entry.reserved2 = crc32Of(slot.stream.data(), slot.stream.size());
                entry.flags = EntryFlag::BlockSortedStream;
            }
            records.push_back(std::move(entry));
            progress.entryDone();
            progress.report();
        }
    } else {
        for (const Item* item : dataItems) {
            ContentReader reader(item->sourcePath, item->content);
            ArchiveEntry entry = writeDataEntry(out, dataBase, reader, chunk, &progress);
            entry.name = item->name;
            records.push_back(std::move(entry));
            progress.entryDone();
            progress.report();
        }
    }

    WriteSummary summary;
    for (size_t i = 0; i < allData.size(); ++i) {
        if (first[i] == i) continue;
        // A duplicate copies the first one's whole record (offset, sizes, CRCs, flags) and takes
        // its own name, so both point at the same stored bytes. bytesSaved counts the stored bytes
        // that were not written again.
        ArchiveEntry entry = records[recordOf[first[i]]];
        entry.name = allData[i]->name;
        ++summary.sharedEntries;
        summary.bytesSaved += entry.storedSize;
        records.push_back(std::move(entry));
    }

    std::string solid;
    bool anyMember = false;
    for (const Item& item : items_) {
        if (!item.solidMember) continue;
        anyMember = true;
        ArchiveEntry entry;
        entry.name = item.name;
        // Member offsets and sizes refer to positions in the decoded solid block; storedSize and
        // reserved2 keep their default values.
        entry.offset = static_cast<uint32_t>(solid.size());
        entry.size = static_cast<uint32_t>(item.content.size());
        entry.reserved1 =
            crc32Of(reinterpret_cast<const uint8_t*>(item.content.data()), item.content.size());
        entry.flags = EntryFlag::InSolidBlock;
        solid += item.content;
        // Each member is within the limit on its own, but their sum can pass it, so the check
        // follows each append.
        if (solid.size() > kMaxContentSize) throw PayloadError("the solid block would pass 4 GiB");
        records.push_back(std::move(entry));
    }
    if (anyMember) {
        ContentReader reader(std::string(), solid);
        // The solid block is written as one ordinary data entry under its stored name, compressed
        // or stored by the same rule, without progress reports.
        ArchiveEntry entry = writeDataEntry(out, dataBase, reader, chunk, nullptr);
        entry.name.assign(kSolidBlockStoredName, kSolidBlockStoredNameLength);
        records.push_back(std::move(entry));
    }

    // Sorted by the full name strings, so the directory lists the records in byte order.
    std::sort(records.begin(), records.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    std::string directory;
    for (const ArchiveEntry& entry : records) appendDirectoryRecord(entry, &directory);
    std::vector<uint8_t> stream =
        compressBuffer(reinterpret_cast<const uint8_t*>(directory.data()), directory.size());
    // The count limit keeps it within the header's int32_t field.
    if (directory.size() > kMaxContentSize || records.size() > 0x7FFFFFFF) {
        throw PayloadError("the directory would pass 4 GiB");
    }

    uint8_t header[kDirectoryHeaderSize];
    serializeDirectoryHeader(
        DirectoryHeader{kDirectoryMagic, static_cast<uint32_t>(directory.size()),
                        static_cast<int32_t>(records.size())},
        header);
    // Zero bytes after the directory stream up to a file length that is a
    // multiple of 8: signing tools align the certificate table they append,
    // and need add nothing then.
    const uint8_t zeros[kInstallerAlignment] = {};
    // The end the file would have with no padding: the CRC, header, stream and trailer follow the
    // current position. Padding fills it to the next multiple of 8; the outer modulo makes it 0
    // when the end is already aligned, and 3 when the end leaves a remainder of 5.
    const uint64_t unpaddedEnd = out.position() + 4 + sizeof header + stream.size() + kTrailerSize;
    const uint32_t padding = static_cast<uint32_t>(
        (kInstallerAlignment - unpaddedEnd % kInstallerAlignment) % kInstallerAlignment);
    // The CRC-32 of the directory block (with its padding: the reader checks
    // everything between the block's start and the trailer) ends the data
    // area, where no entry lies, so that a reader can check the block before
    // decoding it.
    Crc32 directoryCrc;
    directoryCrc.update(header, sizeof header);
    directoryCrc.update(stream.data(), stream.size());
    directoryCrc.update(zeros, padding);
    uint8_t crcBytes[4];
    storeLe32(crcBytes, directoryCrc.value());
    // Written before the header, so these 4 bytes sit just below directoryPosition, still inside
    // the data area.
    out.write(crcBytes, sizeof crcBytes);
    const uint64_t directoryPosition = out.position();
    out.write(header, sizeof header);
    out.write(stream.data(), stream.size());
    out.write(zeros, padding);

    // Counts from the header to the end of the trailer, so it excludes the CRC. The trailer stores
    // it negated, so it must fit in an int32_t.
    uint64_t tailLength = kDirectoryHeaderSize + stream.size() + padding + kTrailerSize;
    if (tailLength > 0x7FFFFFFF) throw PayloadError("the directory would pass 2 GiB");
    // The directory position is relative to dataBase, like every entry offset. The format word
    // declares both the directory CRC and the per-entry stored CRCs.
    PayloadTrailer trailer{kTrailerMagic, static_cast<uint32_t>(directoryPosition - dataBase),
                           -static_cast<int32_t>(tailLength),
                           kFormatWordWritten | kFormatCrcFlag | kFormatStoredCrcFlag};
    uint8_t trailerBytes[kTrailerSize];
    serializeTrailer(trailer, trailerBytes);
    out.write(trailerBytes, sizeof trailerBytes);
    // Only once finish succeeds is the file kept. Errors from any earlier step have already
    // removed it.
    out.finish();
    return summary;
}

}  // namespace saddlebag
