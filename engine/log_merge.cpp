#include "engine/log_merge.h"

#include <cstdint>
#include <utility>

#include "engine/install_log.h"
#include "engine/log_digest.h"
#include "engine/uninstall_log_reader.h"
#include "runtime/vector.h"

namespace saddlebag {

namespace {

// The lines already in the merged log. An open-addressed table of indices
// into the lines kept: the standard hash set would bring the library's
// hashtable policy and prime table into the installer for this one use.
class LineSet {
public:
    explicit LineSet(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        slots_.assign(capacity, 0);
    }

    // Adds `line`; false when it was there already.
    bool insert(Text line) {
        if ((lines_.size() + 1) * 2 > slots_.size()) grow();
        std::uint32_t& slot = slotFor(line);
        if (slot != 0) return false;
        lines_.push_back(std::move(line));
        slot = static_cast<std::uint32_t>(lines_.size());
        return true;
    }

private:
    static std::uint32_t hashOf(const Text& text) {
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return hash;
    }

    // The slot holding `line`, or the empty slot where it belongs.
    std::uint32_t& slotFor(const Text& line) {
        std::size_t mask = slots_.size() - 1;
        std::size_t at = hashOf(line) & mask;
        while (slots_[at] != 0 && lines_[slots_[at] - 1] != line) at = (at + 1) & mask;
        return slots_[at];
    }

    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        for (std::size_t i = 0; i < lines_.size(); ++i)
            slotFor(lines_[i]) = static_cast<std::uint32_t>(i + 1);
    }

    Vector<std::uint32_t> slots_;  // 0 empty, else an index into lines_ plus one
    Vector<Text> lines_;
};

}  // namespace

Text mergeReinstallLog(const Text& newText, const Text& earlierText, const Text& earlierDigest) {
    if (checkLogDigest(earlierText, earlierDigest) != LogDigestCheck::Matches) return newText;
    ReadLog current = readUninstallLog(newText);
    ReadLog earlier = readUninstallLog(earlierText);
    if (earlier.productName != current.productName) return newText;

    // Lines compare as written, line break included.
    auto lineOf = [](const LogRecord& record) {
        return record.code == 0 ? record.text + "\r\n" : logLine(record.code, record.text);
    };
    LineSet present(current.records.size() + earlier.records.size());
    for (const LogRecord& record : current.records) present.insert(lineOf(record));

    Text merged = newText;
    if (merged.size() < 2 || merged.compare(merged.size() - 2, 2, "\r\n") != 0) merged += "\r\n";
    for (const LogRecord& record : earlier.records) {
        if (record.code == RecordCode::UninstallerText) continue;
        Text line = lineOf(record);
        if (present.insert(line)) merged += line;
    }
    return merged;
}

}  // namespace saddlebag
