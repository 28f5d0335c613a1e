// Decoding ahead on worker threads: entries come back at their turn with the
// bytes, outcome and progress the main thread alone would have produced, the
// reserved memory never passes the budget, and stopping early frees all.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "codec/block_encoder.h"
#include "io/crc32.h"
#include "payload/decode_ahead.h"
#include "payload/payload_archive.h"
#include "tests/support/random_bytes.h"
#include "tests/support/raw_payload.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::RawPayload;
using testing::readWholeFile;
using testing::TempDir;

constexpr uint32_t kSmall = 20000;  // the size of most contents here

// Shared: the stored bytes of the first earlier content with the same bytes,
// as the builder stores identical contents once; SharedShort: those stored
// bytes under a size one byte smaller, as only a damaged file has them.
enum class Shape { Packed, Truncated, WrongCrc, Stored, Shared, SharedShort };

struct Content {
    std::string name;
    std::string bytes;
    Shape shape;
};

// Compressible text that differs per seed.
std::string text(size_t size, unsigned seed) {
    std::string words = testing::noise(64, seed);
    std::string bytes;
    while (bytes.size() < size) bytes += words.substr(bytes.size() % 61, 3) + " ";
    bytes.resize(size);
    return bytes;
}

// An installer holding `contents` in order, with content CRCs.
std::string installer(const std::vector<Content>& contents) {
    RawPayload payload;
    for (const Content& c : contents) {
        auto offset = static_cast<uint32_t>(payload.dataArea.size());
        auto size = static_cast<uint32_t>(c.bytes.size());
        uint32_t crc = crc32Of(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ArchiveEntry entry;
        if (c.shape == Shape::Shared || c.shape == Shape::SharedShort) {
            size_t first = 0;
            while (contents[first].bytes != c.bytes) ++first;
            const ArchiveEntry& stored = payload.records[first];
            uint32_t shortBy = c.shape == Shape::SharedShort ? 1 : 0;
            entry = testing::record(c.name, stored.offset, stored.storedSize, size - shortBy,
                                    stored.flags);
        } else if (c.shape == Shape::Stored) {
            payload.dataArea += c.bytes;
            entry = testing::record(c.name, offset, size, size, EntryFlag::Stored);
        } else {
            auto stream =
                compressBuffer(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
            // Cut short, the stream never reaches its last block.
            size_t kept = c.shape == Shape::Truncated ? stream.size() / 2 : stream.size();
            payload.dataArea.append(reinterpret_cast<const char*>(stream.data()), kept);
            entry = testing::record(c.name, offset, static_cast<uint32_t>(kept), size,
                                    EntryFlag::BlockSortedStream);
            if (c.shape == Shape::WrongCrc) crc ^= 1;
        }
        entry.reserved1 = crc;
        payload.records.push_back(entry);
    }
    return testing::buildRawInstallerWithCrcs(payload, &compressBuffer);
}

// Remembers the last progress reported for each file.
class ProgressArchive : public PayloadArchive {
public:
    using PayloadArchive::PayloadArchive;
    void onProgress(const char* name, int percent) override { lastPercent[name] = percent; }
    std::map<std::string, int> lastPercent;
};

class Quiet final : public DecodeOwner {
public:
    void reportProgress() override { ++calls; }
    int calls = 0;
};

std::vector<const ArchiveEntry*> planOf(const PayloadArchive& archive,
                                        const std::vector<Content>& contents) {
    std::vector<const ArchiveEntry*> plan;
    for (const Content& c : contents) plan.push_back(archive.findEntry(c.name.c_str()));
    return plan;
}

void giveWorkersTime() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

class DecodeAheadTest : public ::testing::Test {
protected:
    std::string save(const std::vector<Content>& contents) {
        std::string path = dir.file("setup" + std::to_string(saved++) + ".exe");
        testing::writeWholeFile(path, installer(contents));
        return path;
    }
    TempDir dir;
    int saved = 0;
};

// Every shape of entry, identical contents among them (stored apart and
// stored once), one too large for the budget used below and an empty one.
const std::vector<Content> kMixed = {
    {"0\\0.f", text(kSmall, 1), Shape::Packed},
    {"0\\1.f", text(kSmall, 2), Shape::Truncated},
    {"0\\2.f", text(kSmall, 1), Shape::Packed},
    {"0\\3.f", text(5 * kSmall, 3), Shape::Packed},
    {"0\\4.f", text(kSmall, 4), Shape::WrongCrc},
    {"0\\5.f", "", Shape::Packed},
    {"0\\6.f", testing::noise(kSmall, 5), Shape::Stored},
    {"0\\7.f", text(kSmall, 6), Shape::Packed},
    {"0\\8.f", text(kSmall, 1), Shape::Packed},
    {"0\\9.f", text(kSmall, 1), Shape::Shared},
};

struct Extraction {
    std::vector<ExtractResult> results;
    std::vector<std::string> files;  // "(none)" where no file remains
    std::vector<int> lastPercent;    // -1 where none was reported
};

class ExtractionTest : public DecodeAheadTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // Extracts every entry of kMixed in order, with `workers` decoding ahead
    // (none: no decoding ahead at all).
    Extraction extract(uint32_t workers, uint32_t budget, uint32_t* peak) {
        ProgressArchive archive(save(kMixed).c_str());
        EXPECT_TRUE(archive.isOpen());
        std::vector<const ArchiveEntry*> plan = planOf(archive, kMixed);
        Extraction out;
        std::vector<std::string> targets;
        {
            std::unique_ptr<DecodeAhead> ahead;
            if (workers != 0) {
                ahead.reset(new DecodeAhead(archive, plan.data(),
                                            static_cast<uint32_t>(plan.size()), workers, budget));
                archive.decodeAheadWith(ahead.get());
                giveWorkersTime();
            }
            for (const Content& c : kMixed) {
                std::string target = dir.file("out" + std::to_string(saved++));
                targets.push_back(target);
                out.results.push_back(
                    archive.extractEntryChecked(c.name.c_str(), target.c_str(), nullptr));
                out.files.push_back(testing::fileExists(target) ? readWholeFile(target) : "(none)");
            }
            archive.decodeAheadWith(nullptr);
            if (ahead) *peak = ahead->peakReserved();
        }
        for (const std::string& target : targets) {
            auto found = archive.lastPercent.find(target);
            out.lastPercent.push_back(found != archive.lastPercent.end() ? found->second : -1);
        }
        return out;
    }
};

TEST_P(ExtractionTest, WritesAndFailsAsWithoutWorkers) {
    uint32_t budget = 3 * kSmall;
    uint32_t unused = 0;
    Extraction alone = extract(0, budget, &unused);
    // Sanity of the reference: the broken entries fail as they always did.
    EXPECT_EQ(alone.results[1], ExtractResult::Unreadable);
    EXPECT_EQ(alone.results[4], ExtractResult::ContentMismatch);
    EXPECT_EQ(alone.files[0], kMixed[0].bytes);

    uint32_t peak = 0;
    Extraction ahead = extract(GetParam(), budget, &peak);
    EXPECT_EQ(ahead.results, alone.results);
    EXPECT_EQ(ahead.files, alone.files);
    // A file that did not decode may have shown some progress before; the
    // others end at the same figure.
    for (size_t i = 0; i < kMixed.size(); ++i) {
        if (alone.results[i] != ExtractResult::Unreadable) {
            EXPECT_EQ(ahead.lastPercent[i], alone.lastPercent[i]) << kMixed[i].name;
        }
    }
    EXPECT_EQ(alone.lastPercent[0], 100);
    EXPECT_GT(peak, 0u);
    EXPECT_LE(peak, budget);
}

INSTANTIATE_TEST_SUITE_P(Workers, ExtractionTest, ::testing::Values(1u, 3u));

TEST_F(DecodeAheadTest, TurnsSayWhatWasDecodedAndWhatIsLeftToTheCaller) {
    PayloadArchive archive(save(kMixed).c_str());
    ASSERT_TRUE(archive.isOpen());
    std::vector<const ArchiveEntry*> plan = planOf(archive, kMixed);
    // Room for everything but the large entry, which is the caller's.
    DecodeAhead ahead(archive, plan.data(), static_cast<uint32_t>(plan.size()), 2, 4 * kSmall);
    giveWorkersTime();
    Quiet waiting;
    const DecodeAhead::Turn kExpected[] = {
        DecodeAhead::Turn::Decoded, DecodeAhead::Turn::Failed,  DecodeAhead::Turn::Decoded,
        DecodeAhead::Turn::Stream,  DecodeAhead::Turn::Decoded, DecodeAhead::Turn::Stream,
        DecodeAhead::Turn::Stream,  DecodeAhead::Turn::Decoded, DecodeAhead::Turn::Decoded,
        DecodeAhead::Turn::Decoded,
    };
    for (size_t i = 0; i < kMixed.size(); ++i) {
        const uint8_t* bytes = nullptr;
        DecodeAhead::Turn turn = ahead.take(plan[i], &waiting, &bytes);
        // The first five fill the budget before anything is taken; the next
        // two are decoded when a worker reaches them before the caller does;
        // the last takes the first one's bytes.
        if (i < 7 || i == 9 || turn != DecodeAhead::Turn::Stream) {
            EXPECT_EQ(turn, kExpected[i]) << kMixed[i].name;
        }
        if (turn == DecodeAhead::Turn::Decoded) {
            // The wrong CRC is the extraction's business: the bytes are right.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), kMixed[i].bytes.size()),
                      kMixed[i].bytes)
                << kMixed[i].name;
        }
    }
    EXPECT_LE(ahead.peakReserved(), 4 * kSmall);
}

TEST_F(DecodeAheadTest, ReservesInOrderWithinTheBudget) {
    std::vector<Content> contents;
    for (unsigned i = 0; i < 8; ++i) {
        contents.push_back({"0\\" + std::to_string(i) + ".f", text(kSmall, i), Shape::Packed});
    }
    PayloadArchive archive(save(contents).c_str());
    std::vector<const ArchiveEntry*> plan = planOf(archive, contents);
    DecodeAhead ahead(archive, plan.data(), static_cast<uint32_t>(plan.size()), 3, 2 * kSmall);
    giveWorkersTime();
    // Two entries fit; the third waits however many workers are free.
    EXPECT_EQ(ahead.peakReserved(), 2 * kSmall);
    Quiet waiting;
    for (size_t i = 0; i < contents.size(); ++i) {
        const uint8_t* bytes = nullptr;
        DecodeAhead::Turn turn = ahead.take(plan[i], &waiting, &bytes);
        // The first two were decoded first, whatever else happens.
        if (i < 2) {
            EXPECT_EQ(turn, DecodeAhead::Turn::Decoded);
        }
        if (turn == DecodeAhead::Turn::Decoded) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), kSmall), contents[i].bytes);
        } else {
            EXPECT_EQ(turn, DecodeAhead::Turn::Stream);
        }
    }
    EXPECT_EQ(ahead.peakReserved(), 2 * kSmall);
}

TEST_F(DecodeAheadTest, SkippedAndUnplannedEntriesAreTheCallersAndFreeTheirMemory) {
    std::vector<Content> contents;
    for (unsigned i = 0; i < 6; ++i) {
        contents.push_back({"0\\" + std::to_string(i) + ".f", text(kSmall, i), Shape::Packed});
    }
    PayloadArchive archive(save(contents).c_str());
    std::vector<const ArchiveEntry*> plan = planOf(archive, contents);
    // The plan leaves out the last entry.
    DecodeAhead ahead(archive, plan.data(), 5, 1, 2 * kSmall);
    giveWorkersTime();
    Quiet waiting;
    const uint8_t* bytes = nullptr;
    EXPECT_EQ(ahead.take(plan[5], &waiting, &bytes), DecodeAhead::Turn::Stream);
    // Jumping to the fourth gives back the first two, so the worker goes on
    // to it (or the caller streams it, if it came first).
    DecodeAhead::Turn fourth = ahead.take(plan[3], &waiting, &bytes);
    if (fourth == DecodeAhead::Turn::Decoded) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), kSmall), contents[3].bytes);
    }
    // Passed entries are not taken again.
    EXPECT_EQ(ahead.take(plan[1], &waiting, &bytes), DecodeAhead::Turn::Stream);
    giveWorkersTime();
    EXPECT_EQ(ahead.take(plan[4], &waiting, &bytes), DecodeAhead::Turn::Decoded);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), kSmall), contents[4].bytes);
    EXPECT_LE(ahead.peakReserved(), 2 * kSmall);
}

TEST_F(DecodeAheadTest, SharedStoredBytesAreDecodedOnceAndKeptForEveryTaker) {
    const std::vector<Content> contents = {
        {"0\\0.f", text(kSmall, 1), Shape::Packed}, {"0\\1.f", text(kSmall, 2), Shape::Packed},
        {"0\\2.f", text(kSmall, 1), Shape::Shared}, {"0\\3.f", text(kSmall, 1), Shape::SharedShort},
        {"0\\4.f", text(kSmall, 1), Shape::Shared},
    };
    PayloadArchive archive(save(contents).c_str());
    ASSERT_TRUE(archive.isOpen());
    std::vector<const ArchiveEntry*> plan = planOf(archive, contents);
    ASSERT_EQ(plan[2]->offset, plan[0]->offset);
    // Room for one content: the first one's bytes, kept for its sharers,
    // hold it until the last sharer's turn.
    DecodeAhead ahead(archive, plan.data(), static_cast<uint32_t>(plan.size()), 1, kSmall);
    giveWorkersTime();
    Quiet waiting;
    const uint8_t* bytes = nullptr;
    auto bytesOf = [&bytes] { return std::string(reinterpret_cast<const char*>(bytes), kSmall); };
    ASSERT_EQ(ahead.take(plan[0], &waiting, &bytes), DecodeAhead::Turn::Decoded);
    EXPECT_EQ(bytesOf(), contents[0].bytes);
    EXPECT_EQ(ahead.take(plan[1], &waiting, &bytes), DecodeAhead::Turn::Stream);
    ASSERT_EQ(ahead.take(plan[2], &waiting, &bytes), DecodeAhead::Turn::Decoded);
    EXPECT_EQ(bytesOf(), contents[0].bytes);
    // A different size is a different content, whatever bytes it points at.
    EXPECT_NE(ahead.take(plan[3], &waiting, &bytes), DecodeAhead::Turn::Decoded);
    ASSERT_EQ(ahead.take(plan[4], &waiting, &bytes), DecodeAhead::Turn::Decoded);
    EXPECT_EQ(bytesOf(), contents[0].bytes);
    EXPECT_EQ(ahead.peakReserved(), kSmall);
}

TEST_F(DecodeAheadTest, StoppingEarlyEndsTheWorkersAndFreesEverything) {
    std::vector<Content> contents;
    for (unsigned i = 0; i < 40; ++i) {
        contents.push_back({"0\\" + std::to_string(i) + ".f", text(5 * kSmall, i), Shape::Packed});
    }
    PayloadArchive archive(save(contents).c_str());
    std::vector<const ArchiveEntry*> plan = planOf(archive, contents);
    {
        DecodeAhead ahead(archive, plan.data(), static_cast<uint32_t>(plan.size()), 3, 12 * kSmall);
        EXPECT_EQ(ahead.workerCount(), 3u);
        Quiet waiting;
        const uint8_t* bytes = nullptr;
        ahead.take(plan[0], &waiting, &bytes);
        // Cancelled here: the destructor joins the workers, decoded buffers
        // go (the sanitizer build reports any that would not).
    }
}

}  // namespace
}  // namespace saddlebag
