/*
 * Tests ByteSource, a reader over a byte window. Reads copy what is left in the window; nextByte
 * returns 0xFF once the bytes are used up; exhausted turns true only when a read or nextByte finds
 * nothing left. percentDone reports position against limit as a whole percent, and a refill hook
 * can supply the next window when the current one runs out.
 */
#include "io/byte_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace saddlebag {
namespace {

TEST(ByteSource, EmptySourceIsExhaustedFromTheStart) {
    ByteSource source(nullptr, 0);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(source.percentDone(), 0u);
    EXPECT_EQ(source.nextByte(), 0xFF);
}

TEST(ByteSource, ShortReadCopiesWhatIsLeftAndTheNextReadExhausts) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ByteSource source(bytes, 6);
    uint8_t first[2];
    ASSERT_EQ(source.read(first, 2), 2u);

    uint8_t destination[10];
    std::memset(destination, 0xAA, sizeof destination);
    EXPECT_EQ(source.read(destination, 10), 4u);
    // Running short is not yet exhaustion; only the next read, which finds zero bytes, sets
    // exhausted.
    EXPECT_FALSE(source.exhausted()) << "a short read leaves exhausted clear";
    EXPECT_EQ(std::vector<uint8_t>(destination, destination + 5),
              (std::vector<uint8_t>{3, 4, 5, 6, 0xAA}))
        << "bytes beyond those copied keep their contents";

    EXPECT_EQ(source.read(destination, 1), 0u);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(source.position(), 6u);
}

TEST(ByteSource, NextByteYieldsFFForeverOnceUsedUp) {
    const uint8_t bytes[2] = {0x10, 0x20};
    ByteSource source(bytes, 2);
    EXPECT_EQ(source.nextByte(), 0x10);
    EXPECT_EQ(source.nextByte(), 0x20);
    EXPECT_FALSE(source.exhausted());
    // Position stays at 2 while 0xFF is returned, so the sentinel reads consume nothing.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(source.nextByte(), 0xFF);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(source.position(), 2u);
}

struct PercentCase {
    uint32_t limit;
    uint32_t position;
    unsigned expected;
};

class PercentDone : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentDone, MatchesBothFormulasAtTheirBoundary) {
    const PercentCase& c = GetParam();
    // Static and sized to the largest limit, so all cases read from one zero-filled buffer.
    static std::vector<uint8_t> bytes(200002);
    ByteSource source(bytes.data(), c.limit);
    // One byte larger than position, so data() is usable even when position is 0.
    std::vector<uint8_t> sink(c.position + 1);
    if (c.position != 0) {
        ASSERT_EQ(source.read(sink.data(), c.position), c.position);
    }
    EXPECT_EQ(source.percentDone(), c.expected);
}

// Results are whole percents rounded down: 1 of 3 gives 33, and 1999 of 200000 gives 0. An empty
// limit also reports 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PercentDone,
    ::testing::Values(PercentCase{0, 0, 0}, PercentCase{1, 0, 0}, PercentCase{1, 1, 100},
                      PercentCase{3, 1, 33}, PercentCase{100000, 99999, 99},
                      PercentCase{100000, 100000, 100}, PercentCase{100001, 99999, 99},
                      PercentCase{100001, 100001, 100}, PercentCase{200000, 1999, 0},
                      PercentCase{200002, 200002, 100}));

TEST(ByteSource, RefillHookContinuesAcrossWindows) {
    // Host tools stream standard input through a refill hook.
    struct Chunks {
        std::vector<std::vector<uint8_t>> parts;
        size_t next = 0;
    } chunks{{{1, 2}, {3}, {4, 5, 6}}};
    ByteSource source(nullptr, 0);
    source.setRefill(
        [](void* context, ByteSource& s) {
            auto* c = static_cast<Chunks*>(context);
            if (c->next == c->parts.size()) return false;
            auto& part = c->parts[c->next++];
            // Each call gives the source a new window: two bytes, then one, then three.
            s.setWindow(part.data(), static_cast<uint32_t>(part.size()));
            return true;
        },
        &chunks);
    uint8_t out[4] = {};
    // A single read of 4 spans three windows: 1 and 2, then 3, then 4 from the third window.
    EXPECT_EQ(source.read(out, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(source.nextByte(), 5);
    EXPECT_EQ(source.nextByte(), 6);
    EXPECT_FALSE(source.exhausted());
    // The hook returns false when no chunks are left, so the source yields 0xFF and becomes
    // exhausted.
    EXPECT_EQ(source.nextByte(), 0xFF);
    EXPECT_TRUE(source.exhausted());
}

}  // namespace
}  // namespace saddlebag
