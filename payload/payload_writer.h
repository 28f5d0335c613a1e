#pragma once
// Writes a payload behind an executable image (host tools only):
//
//   image | data area | directory block | padding | trailer
//
// The padding (0 to 7 zero bytes) makes the installer's length a multiple of
// kInstallerAlignment, so that a signature can be appended as it is.
//
// Entries added with addFile go to the data area in the order they were added,
// compressed, or stored where compression would make them larger; the solid
// block "~" comes last. Entries added with addBytes become members of the solid
// block. Directory records are written in ascending bytewise name order;
// reserved1 holds each content's CRC-32 and reserved2, for the entries of the
// data area, the CRC-32 of their stored bytes (both flagged in the trailer). A
// data entry whose content repeats an earlier one's is not stored again: its
// record points at the bytes already in the data area (the reader reads every
// record on its own, so records may share their stored bytes).
//
// With setThreads(n > 1) the data entries are compressed on up to n threads
// and written in the same order, so the bytes do not depend on n.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace saddlebag {

constexpr uint32_t kInstallerAlignment = 8;

class PayloadError : public std::runtime_error {
public:
    explicit PayloadError(const std::string& message) : std::runtime_error(message) {}
};

// How far a write has come. Entries and bytes count the data-area contents
// (files, uninstaller, logo); the solid block is written after them.
struct WriteProgress {
    uint32_t entriesDone = 0;
    uint32_t entriesTotal = 0;
    uint64_t bytesDone = 0;   // content bytes compressed so far
    uint64_t bytesTotal = 0;  // sizes as known before the write
};

// What a write saved by storing repeated contents once.
struct WriteSummary {
    uint32_t sharedEntries = 0;  // records pointing at another's stored bytes
    uint64_t bytesSaved = 0;     // the stored bytes they would have added
};

class PayloadWriter {
public:
    using ProgressFn = std::function<void(const WriteProgress&)>;

    // Called on the writing thread, often while contents are compressed.
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }
    // Threads that may compress data entries at once; 1 (the default) keeps
    // everything on the calling thread and streams each stream to the output.
    void setThreads(unsigned threads) { threads_ = threads == 0 ? 1 : threads; }

    // A small entry (text, flags, record): a member of the solid block.
    void addBytes(const std::string& name, std::string content);
    // A file's content, streamed from `sourcePath` into the data area.
    void addFile(const std::string& name, const std::string& sourcePath);
    // The same from memory, for content that is made rather than read.
    void addData(const std::string& name, std::string content);

    // Writes `imagePath` followed by the payload to `outputPath`. Throws
    // PayloadError naming the problem (repeated or overlong names, contents of
    // 4 GiB or more, offsets past 32 bits, unreadable sources, write failures).
    WriteSummary write(const std::string& imagePath, const std::string& outputPath) const;
    // The same with the image given as bytes.
    WriteSummary writeWithImage(const std::string& image, const std::string& outputPath) const;

private:
    struct Item {
        std::string name;
        std::string content;     // addBytes / addData
        std::string sourcePath;  // addFile
        bool solidMember;
    };
    void checkName(const std::string& name) const;

    std::vector<Item> items_;
    ProgressFn progress_;
    unsigned threads_ = 1;
};

}  // namespace saddlebag
