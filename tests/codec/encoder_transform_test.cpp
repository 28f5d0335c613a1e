// The encoder's block steps: spot-block change, rotation sort, run digits.
#include <gtest/gtest.h>

#include <divsufsort.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/block_reconstruction.h"
#include "codec/block_transform.h"
#include "tests/codec/decoder_test_support.h"

namespace saddlebag {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Random;

// ---- spot block ----------------------------------------------------------

std::vector<uint32_t> changedPositions(const Bytes& before, const Bytes& after) {
    // Walks the indices of `before` and compares each with `after`, so `after` must be at least as
    // long. Indices come out in ascending order, so they compare directly with the sorted lists in
    // the tables below.
    std::vector<uint32_t> changed;
    for (uint32_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) changed.push_back(i);
    }
    return changed;
}

// A position changes only when it lies strictly below size - 1, so the table pairs each touched
// position with the size that just leaves it out and the size that just takes it in.
TEST(SpotBlockChange, ChangesOnlyPositionsBeforeTheLastIndex) {
    struct Case {
        uint32_t size;
        std::vector<uint32_t> changed;
    };
    const Case cases[] = {
        {0, {}},
        {8000, {}},
        {8001, {}},  // 8000 is the last index
        {8002, {8000}},
        {15983, {8000}},
        {15984, {8000}},  // 15983 is the last index
        {15985, {8000, 15983}},
        {96002,
         {8000, 15983, 23983, 32051, 40000, 48017, 56051, 64017, 71949, 79932, 87932, 96000}},
    };
    for (const Case& c : cases) {
        // Every byte starts at 0x41, so a touched byte reading 0x42 shows the change adds one.
        Bytes block(c.size, 0x41);
        Bytes changed = block;
        applySpotBlock(changed.data(), c.size);
        EXPECT_EQ(changedPositions(block, changed), c.changed) << "size " << c.size;
        for (uint32_t pos : c.changed) EXPECT_EQ(changed[pos], 0x42);
    }
}

// Every byte starts at 0xFF and each touched one reads 0x00 afterwards, so the addition wraps
// modulo 256 rather than stopping at 0xFF.
TEST(SpotBlockChange, FullBlockHas112PositionsAndWraps) {
    Bytes block(900000, 0xFF);
    applySpotBlock(block.data(), 900000);
    const std::vector<uint32_t> changed = changedPositions(Bytes(900000, 0xFF), block);
    ASSERT_EQ(changed.size(), 112u);
    EXPECT_EQ(changed.back(), 895354u);
    // Every eight steps advance 63949 positions.
    for (size_t i = 8; i < changed.size(); ++i) EXPECT_EQ(changed[i] - changed[i - 8], 63949u);
    for (uint32_t pos : changed) EXPECT_EQ(block[pos], 0x00) << pos;
}

// Random bytes go through the encoder's change and the decoder's undo and must come back
// unchanged. The sizes sit on each side of the touched positions 8000, 40000 and the last one,
// 895354, and include a full 900000-byte block.
TEST(SpotBlockChange, DecoderUndoesItForEverySize) {
    Random random(7);
    for (uint32_t size : {1u, 8001u, 8002u, 8003u, 40000u, 40001u, 40002u, 123457u, 895354u,
                          895355u, 895356u, 900000u}) {
        Bytes block(size);
        for (uint8_t& b : block) b = static_cast<uint8_t>(random.next());
        // Make sure 0xFF (which wraps to 0) stands at some touched positions.
        for (uint32_t pos = 8000; pos < size; pos += 7915) block[pos] = 0xFF;
        Bytes roundTrip = block;
        applySpotBlock(roundTrip.data(), size);
        // The decoder's side takes the last index rather than the length: size 8001 passes 8000.
        // For size 1 it passes 0.
        undoSpotBlock(roundTrip.data(), static_cast<int32_t>(size) - 1);
        EXPECT_EQ(roundTrip, block) << "size " << size;
    }
}

// ---- rotation sort ---------------------------------------------------------

struct Transformed {
    // One byte per sorted rotation: each rotation's last byte, in sorted order.
    Bytes lastColumn;
    // The sorted row that holds the unrotated block.
    uint32_t origin;
};

// The output buffer is sized to the block before sort writes into it. The same sorter is reused
// across many calls.
Transformed sortWithEncoder(RotationSorter& sorter, const Bytes& block) {
    Transformed t{Bytes(block.size()), 0};
    t.origin = sorter.sort(block.data(), static_cast<uint32_t>(block.size()), t.lastColumn.data());
    return t;
}

// The bytes from `start` to the end come first, then the front up to `start`. Start 0 gives the
// block itself, so `start` must not pass the size.
Bytes rotation(const Bytes& block, size_t start) {
    Bytes r(block.begin() + static_cast<std::ptrdiff_t>(start), block.end());
    r.insert(r.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(start));
    return r;
}

// Every rotation spelled out and sorted.
std::vector<Bytes> sortedRotations(const Bytes& block) {
    // Quadratic in the block size for both memory and comparisons, so it is only used on blocks of
    // a few dozen bytes.
    std::vector<Bytes> rows;
    for (size_t i = 0; i < block.size(); ++i) rows.push_back(rotation(block, i));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Checks the encoder's sort against the spelled-out rotations: the last
// column is unique (equal rotations end alike) and the origin row must hold
// the block itself.
void expectBruteForceMatch(RotationSorter& sorter, const Bytes& block) {
    // Only the last column and the origin are compared, not a row order. Equal rotations share
    // their last byte, so any order among ties gives the same column.
    const Transformed t = sortWithEncoder(sorter, block);
    const std::vector<Bytes> rows = sortedRotations(block);
    Bytes expected;
    for (const Bytes& row : rows) expected.push_back(row.back());
    const std::string shown(block.begin(), block.end());
    ASSERT_EQ(t.lastColumn, expected) << "block \"" << shown << "\"";
    // Guards the index on the next line. On failure the ASSERT leaves only this helper, and the
    // test goes on.
    ASSERT_LT(t.origin, block.size());
    EXPECT_EQ(rows[t.origin], block) << "block \"" << shown << "\"";
}

// Bytes range over first to first + alphabet - 1. Callers pass first 0 for alphabet 256, so every
// byte value can occur.
Bytes randomBlock(Random& random, size_t size, uint32_t alphabet, uint8_t first = 'a') {
    Bytes block(size);
    for (uint8_t& b : block) b = static_cast<uint8_t>(first + random.below(alphabet));
    return block;
}

// 5 alphabets × 48 sizes × 12 repeats give 2880 blocks. Alphabet 1 makes every byte equal, so all
// rotations tie.
TEST(RotationSort, MatchesBruteForceOnSmallBlocks) {
    RotationSorter sorter;
    Random random(1);
    for (uint32_t alphabet : {1u, 2u, 3u, 4u, 256u}) {
        for (size_t size = 1; size <= 48; ++size) {
            for (int repeat = 0; repeat < 12; ++repeat) {
                expectBruteForceMatch(
                    sorter, randomBlock(random, size, alphabet, alphabet == 256 ? 0 : 'a'));
            }
        }
    }
}

TEST(RotationSort, MatchesBruteForceOnPeriodicBlocks) {
    // Powers of a word, rotated, with and without one byte changed: the least
    // rotation is then a power of a Lyndon word, or only nearly one.
    RotationSorter sorter;
    Random random(2);
    for (int trial = 0; trial < 1500; ++trial) {
        const Bytes word = randomBlock(random, 1 + random.below(6), 1 + random.below(3));
        const size_t copies = 2 + random.below(9);
        Bytes block;
        for (size_t i = 0; i < copies; ++i) block.insert(block.end(), word.begin(), word.end());
        // random.below(size) keeps the start below the size, so the rotation is a proper one.
        block = rotation(block, random.below(static_cast<uint32_t>(block.size())));
        expectBruteForceMatch(sorter, block);
        // Flipping the lowest bit of one byte breaks the period, so the block is only nearly a
        // power of the word.
        block[random.below(static_cast<uint32_t>(block.size()))] ^= 1;
        expectBruteForceMatch(sorter, block);
    }
}

// leastRotation must return the start of the lexicographically smallest rotation, and it is
// checked against the front of the brute-force sort.
TEST(RotationSort, LeastRotationMatchesBruteForce) {
    Random random(3);
    for (int trial = 0; trial < 3000; ++trial) {
        const size_t size = 1 + random.below(30);
        Bytes block = randomBlock(random, size, 1 + random.below(3));
        if (trial % 3 == 0) {  // periodic
            const Bytes word(block.begin(),
                             block.begin() + static_cast<std::ptrdiff_t>(1 + size / 4));
            // The word holds 1 + size / 4 bytes. For size 13 that is 4 bytes, three full copies
            // and then one byte of a fourth, so the block is only nearly periodic.
            for (size_t i = 0; i < size; ++i) block[i] = word[i % word.size()];
        }
        Bytes twice = block;
        twice.insert(twice.end(), block.begin(), block.end());
        // The doubled buffer lets the rotation at any start below size be read as size contiguous
        // bytes.
        const uint32_t start = leastRotation(twice.data(), static_cast<uint32_t>(size));
        ASSERT_LT(start, size);
        EXPECT_EQ(rotation(block, start), sortedRotations(block).front());
    }
}

// The last column by the plain method: suffixes i < n of the block doubled
// come in rotation order (equal rotations in some order, ending alike).
Bytes lastColumnByDoubling(const Bytes& block) {
    // Rotation s ends with the byte just before s, which is block[(s + n - 1) % n]. For s = 0 that
    // is block[n - 1]. Suffixes starting at n or later are skipped, which leaves exactly n bytes.
    const size_t n = block.size();
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    std::vector<int32_t> sa(2 * n);
    // EXPECT rather than ASSERT, because this function returns a value and gtest's ASSERT only
    // works in functions returning void. A zero result means the sort succeeded.
    EXPECT_EQ(divsufsort(twice.data(), sa.data(), static_cast<int32_t>(2 * n)), 0);
    Bytes last;
    last.reserve(n);
    for (int32_t s : sa) {
        if (static_cast<size_t>(s) < n) last.push_back(block[(static_cast<size_t>(s) + n - 1) % n]);
    }
    return last;
}

// Six 900000-byte blocks, each checked against the doubled suffix sort and then inverted back
// through the decoder.
TEST(RotationSort, FullBlocksOfEveryShapeMatchTheDoubledSort) {
    struct Case {
        const char* name;
        Bytes block;
    };
    Random random(4);
    Bytes abc(900000), nearlyPeriodic(900000), randomBytes(900000), halves(900000);
    for (size_t i = 0; i < abc.size(); ++i) abc[i] = static_cast<uint8_t>('a' + i % 3);
    nearlyPeriodic = abc;
    // One 'z' in the middle breaks the period of three.
    nearlyPeriodic[450000] = 'z';
    for (uint8_t& b : randomBytes) b = static_cast<uint8_t>(random.next());
    // Two equal halves with a rotation start that is not the least one.
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = static_cast<uint8_t>(randomBytes[i % 450000]);
    const Case cases[] = {
        {"equal bytes", Bytes(900000, 0x5A)},
        {"abc", abc},
        {"abc with one change", nearlyPeriodic},
        {"random", randomBytes},
        {"two equal halves", rotation(halves, 123)},
        {"run-length groups",
         [] {
             Bytes b;
             while (b.size() < 900000) b.insert(b.end(), {0, 0, 0, 0, 255});
             return b;
         }()},
    };
    RotationSorter sorter;
    // Scratch space is allocated once for the full block size and reused for every case, and every
    // case is 900000 bytes.
    std::vector<uint32_t> links(900000);
    Bytes rebuilt(900000);
    for (const Case& c : cases) {
        const Transformed t = sortWithEncoder(sorter, c.block);
        EXPECT_EQ(t.lastColumn, lastColumnByDoubling(c.block)) << c.name;
        // The decoder's inverse, started at the origin, gives the block back.
        ASSERT_TRUE(inverseTransform(t.lastColumn.data(), static_cast<int32_t>(c.block.size()) - 1,
                                     static_cast<int32_t>(t.origin), links.data(), rebuilt.data()))
            << c.name;
        // Compared over the block's length, because rebuilt keeps its fixed 900000-byte size.
        EXPECT_TRUE(std::equal(c.block.begin(), c.block.end(), rebuilt.begin())) << c.name;
    }
}

// ---- run digits ------------------------------------------------------------

TEST(RunDigits, WritesBijectiveBaseTwoMostSignificantFirst) {
    // Bijective base two has digits worth 1 and 2 and no zero. For example, 11 = 2·4 + 1·2 + 1
    // gives two, one, one. 0xFFFFFFFF is the sum of 2^0 to 2^31, so it needs 32 ones, which is the
    // longest output and the reason the buffers hold 32 digits.
    const uint32_t two = kRunDigitTwo;
    const uint32_t one = kRunDigitOne;
    struct Case {
        uint32_t length;
        std::vector<uint32_t> digits;
    };
    const Case cases[] = {
        {1, {one}},
        {2, {two}},
        {3, {one, one}},
        {4, {one, two}},
        {5, {two, one}},
        {6, {two, two}},
        {11, {two, one, one}},
        {0xFFFFFFFFu, std::vector<uint32_t>(32, one)},
    };
    for (const Case& c : cases) {
        uint32_t digits[32];
        // runDigits returns the digit count and writes the most significant digit first.
        const unsigned count = runDigits(c.length, digits);
        EXPECT_EQ(std::vector<uint32_t>(digits, digits + count), c.digits) << c.length;
    }
}

TEST(RunDigits, FoldBackToEveryLength) {
    // Steps by one through length 5000, then by 997 up to a million.
    for (uint32_t length = 1; length <= 1000000; length += (length < 5000 ? 1 : 997)) {
        uint32_t digits[32];
        const unsigned count = runDigits(length, digits);
        uint64_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            ASSERT_TRUE(digits[i] == kRunDigitOne || digits[i] == kRunDigitTwo);
            // Horner's rule read from the most significant digit: two, one gives (0·2 + 2)·2 + 1 =
            // 5. The 64-bit value cannot overflow on 32 digits.
            value = value * 2 + (digits[i] == kRunDigitTwo ? 2 : 1);
        }
        ASSERT_EQ(value, length);
    }
}

}  // namespace
}  // namespace saddlebag
