// Block symbols and the reconstruction of a block's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "codec/block_reconstruction.h"
#include "codec/block_symbols.h"
#include "tests/codec/decoder_test_support.h"

namespace saddlebag {
namespace {

using testing::BitPacker;
using testing::Random;

// Runs collectBlockSymbols over a fixed list of symbols (kEndOfBlock is
// appended) into a buffer with guard bytes behind `capacity`.
struct Collected {
    bool fits;
    // Index of the block's last byte as reported through the out pointer: -1 for an empty block,
    // or left at -2 if the call never writes it.
    int32_t lastIndex;
    std::vector<uint8_t> bytes;  // the block's bytes
    // True while the 16 bytes behind capacity still hold the 0xEE fill, so a refused or full block
    // wrote nothing past its room.
    bool guardIntact;
    // Number of symbols the loop pulled, the appended kEndOfBlock included; it shows how soon an
    // over-long run is given up.
    size_t symbolsRead;
};

// Symbols are taken by value, so appending kEndOfBlock leaves the caller's case untouched and
// every case ends its block explicitly.
Collected collect(std::vector<uint32_t> symbols, uint32_t capacity = 1000) {
    symbols.push_back(kEndOfBlock);
    // The room is capacity bytes plus 16 guard bytes, all set to 0xEE, so any write past the room
    // shows up in guardIntact.
    std::vector<uint8_t> buffer(capacity + 16, 0xEE);
    size_t next = 0;
    Collected result{};
    // -2 is neither a real last index nor the -1 of an empty block, so a call that never sets it
    // yields no bytes rather than a false empty block.
    result.lastIndex = -2;
    result.fits = collectBlockSymbols(
        [&] {
            // Reading past the end of block would be a fault of the loop.
            EXPECT_LT(next, symbols.size());
            // After a failed expectation the reader still returns kEndOfBlock rather than indexing
            // past the vector, so the loop stops and the test goes on.
            return next < symbols.size() ? symbols[next++] : kEndOfBlock;
        },
        buffer.data(), capacity, &result.lastIndex);
    result.symbolsRead = next;
    // lastIndex + 1 bytes make the block; for -1 or -2 nothing is copied.
    if (result.lastIndex >= 0)
        result.bytes.assign(buffer.begin(), buffer.begin() + result.lastIndex + 1);
    result.guardIntact =
        std::all_of(buffer.begin() + capacity, buffer.end(), [](uint8_t b) { return b == 0xEE; });
    return result;
}

struct RunCase {
    std::vector<uint32_t> digits;
    int32_t length;
};

// Each digit is folded in as length = length * 2 + weight, with weight 1 or 2 and the first digit
// most significant: two, one, one gives (2*2+1)*2+1 = 11, and ten ones give 2^10 - 1 = 1023.
TEST(BlockSymbols, RunDigitsFoldToBijectiveBaseTwo) {
    const uint32_t two = kRunDigitTwo;
    const uint32_t one = kRunDigitOne;
    const RunCase cases[] = {
        {{two}, 2},
        {{one}, 1},
        {{two, two}, 6},
        {{two, one}, 5},
        {{one, two}, 4},
        {{one, one}, 3},
        {{two, one, one}, 11},
        {{one, one, one, one, one, one, one, one, one, one}, 1023},
    };
    for (const RunCase& c : cases) {
        // A room of 2000 holds the longest case, which is 1023 bytes.
        const Collected block = collect(c.digits, 2000);
        ASSERT_TRUE(block.fits);
        EXPECT_EQ(block.lastIndex + 1, c.length) << "digits " << c.digits.size();
        // A run at the start of a block repeats byte 0, the front of the list.
        EXPECT_TRUE(
            std::all_of(block.bytes.begin(), block.bytes.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(BlockSymbols, EndOfBlockFirstGivesAnEmptyBlock) {
    const Collected block = collect({});
    EXPECT_TRUE(block.fits);
    EXPECT_EQ(block.lastIndex, -1);
}

struct MoveCase {
    const char* what;
    std::vector<uint32_t> symbols;
    std::vector<uint8_t> bytes;
};

// The list starts as 0..255. A position emits the byte at that index and moves it to the front,
// while a run repeats the front byte. For example, {3, 3, 3, 3} starts from 0123, emits 3 leaving
// 3012, then 2 leaving 2301, then 1, then 0.
TEST(BlockSymbols, PositionsMoveListEntriesToTheFront) {
    const uint32_t two = kRunDigitTwo;
    const uint32_t one = kRunDigitOne;
    const MoveCase cases[] = {
        {"position 1 exchanges the first two entries", {1, 1, 1}, {1, 0, 1}},
        {"position 255 brings the last entry to the front", {255, 1, 2}, {255, 0, 1}},
        {"a run repeats the byte a position just brought forward",
         {5, two, one},
         {5, 5, 5, 5, 5, 5}},
        {"entries in front of the moved one shift back by one", {3, 3, 3, 3}, {3, 2, 1, 0}},
        {"the list is unchanged by a run", {7, one, 1, one}, {7, 7, 0, 0}},
    };
    for (const MoveCase& c : cases) {
        const Collected block = collect(c.symbols);
        ASSERT_TRUE(block.fits) << c.what;
        EXPECT_EQ(block.bytes, c.bytes) << c.what;
    }
}

TEST(BlockSymbols, MatchesAPlainMoveToFrontList) {
    // The seed is fixed, so each round's symbol list is the same on every run.
    Random random(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint32_t> symbols;
        std::vector<uint8_t> expected;
        // This model list starts as bytes 0..255 in order and is kept in step with the symbols,
        // the same way the decoder keeps its own list.
        std::vector<uint8_t> list(256);
        std::iota(list.begin(), list.end(), 0);
        for (int i = 0; i < 500; ++i) {
            // About one step in four is a run followed by a position; the other steps are single
            // positions.
            if (random.below(4) == 0) {
                uint32_t length = 0;
                const uint32_t digits = 1 + random.below(4);
                for (uint32_t d = 0; d < digits; ++d) {
                    const uint32_t digit = 1 + random.below(2);
                    symbols.push_back(digit == 2 ? kRunDigitTwo : kRunDigitOne);
                    // This uses the decoder's folding, so the digits two, one give 2*2+1 = 5
                    // copies.
                    length = length * 2 + digit;
                }
                // A run repeats list[0] and leaves the list as it is.
                expected.insert(expected.end(), length, list[0]);
                // Two runs in a row would be read as one.
                const uint32_t position = 1 + random.below(255);
                symbols.push_back(position);
                const uint8_t byte = list[position];
                // This is move to front: every entry before the position shifts back by one.
                list.erase(list.begin() + position);
                list.insert(list.begin(), byte);
                expected.push_back(byte);
            } else {
                // Small positions are the common ones; all sizes of shift occur.
                const uint32_t position =
                    random.below(2) == 0 ? 1 + random.below(20) : 1 + random.below(255);
                symbols.push_back(position);
                const uint8_t byte = list[position];
                list.erase(list.begin() + position);
                list.insert(list.begin(), byte);
                expected.push_back(byte);
            }
        }
        // A room of 100000 lies far beyond what 500 steps of at most four digits each can produce,
        // so every round must fit.
        const Collected block = collect(symbols, 100000);
        ASSERT_TRUE(block.fits);
        ASSERT_EQ(block.bytes, expected) << "round " << round;
    }
}

TEST(BlockSymbols, RefusesBlocksPastTheirCapacity) {
    const uint32_t two = kRunDigitTwo;
    const uint32_t one = kRunDigitOne;
    struct CapacityCase {
        const char* what;
        std::vector<uint32_t> symbols;
        uint32_t capacity;
        bool fits;
    };
    // Run lengths in these cases: one, one is 3 and two, one is 5. The case {9, 9, one, one} needs
    // 2 + 3 = 5 bytes in a room of 4.
    const CapacityCase cases[] = {
        {"positions filling the block exactly", {1, 2, 3, 4}, 4, true},
        {"one position too many", {1, 2, 3, 4, 5}, 4, false},
        {"a run filling the block exactly", {one, one}, 3, true},  // 3
        {"a run one too long", {two, one}, 4, false},              // 5
        {"a run after positions, one too long", {9, 9, one, one}, 4, false},
        {"an empty block in no room", {}, 0, true},
        {"one byte in no room", {1}, 0, false},
    };
    for (const CapacityCase& c : cases) {
        const Collected block = collect(c.symbols, c.capacity);
        EXPECT_EQ(block.fits, c.fits) << c.what;
        // A refused block must still not write into the guard bytes.
        EXPECT_TRUE(block.guardIntact) << c.what;
        // Even when the block is refused, the reported length never exceeds the capacity.
        EXPECT_LE(block.lastIndex + 1, static_cast<int32_t>(c.capacity)) << c.what;
    }
}

TEST(BlockSymbols, EndlessRunDigitsStopAtTheCapacity) {
    // Forty weight-2 digits would overflow a 32-bit length many times over;
    // the run is refused once it passes the room left, long before that.
    std::vector<uint32_t> symbols(40, kRunDigitTwo);
    // With only weight-2 digits, the length after k digits is 2^(k+1) - 2. After 19 digits it is
    // 1048574, already past 900000, so the loop must stop well before the 25th symbol.
    const Collected block = collect(symbols, 900000);
    EXPECT_FALSE(block.fits);
    EXPECT_TRUE(block.guardIntact);
    EXPECT_LT(block.symbolsRead, 25u);
}

TEST(BlockSymbols, StoredOriginValues) {
    struct OriginCase {
        int32_t stored;
        int32_t origin;
        bool last;
    };
    // A positive stored value gives origin stored - 1 in a block that is not the last. A negative
    // one marks the last block with origin -stored - 1, which is the bitwise complement, so
    // INT_MIN must map to INT_MAX. Zero gives origin -1, which a non-empty block refuses.
    const OriginCase cases[] = {
        {1, 0, false},
        {-1, 0, true},
        {-5, 4, true},
        {900000, 899999, false},
        {0, -1, false},
        {INT_MIN, INT_MAX, true},
        {INT_MAX, INT_MAX - 1, false},
    };
    for (const OriginCase& c : cases) {
        const BlockOrigin o = originFromStored(c.stored);
        EXPECT_EQ(o.origin, c.origin) << c.stored;
        EXPECT_EQ(o.last, c.last) << c.stored;
    }
}

// A decoder at range 2^25 whose first code bit is 0 reads the four bytes of a
// block's origin straight from the input (see the range decoder tests).
RangeDecoder startedOn(ByteSource& source) {
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.startDecoder();
    return decoder;
}

TEST(BlockSymbols, ReadsTheOriginMostSignificantByteFirst) {
    const uint32_t values[] = {0x00000001u, 0xFFFFFFFBu, 0x7FFFFFFFu, 0x80000000u, 0x12345678u};
    for (uint32_t value : values) {
        BitPacker packer;
        // One 0 code bit comes first, as startedOn needs, then the 32 value bits, most significant
        // first.
        packer.bit(0).bits(value, 32);
        ByteSource source(packer.bytes().data(), static_cast<uint32_t>(packer.bytes().size()));
        RangeDecoder decoder = startedOn(source);
        FrequencyModel bogus;
        bogus.init(kBogusModel);
        // The bits come back as a signed value, so 0xFFFFFFFB reads as -5 and 0x80000000 as
        // INT_MIN.
        EXPECT_EQ(readOrigin(decoder, bogus), static_cast<int32_t>(value)) << std::hex << value;
    }
}

// Places code at the bottom (or the top) of the interval of "basis" symbol s,
// with fresh models and range 2^25, and zero bits to follow.
uint32_t symbolAt(uint32_t s, bool top, BlockModels& models) {
    // The models are fresh on every call, so a second call is not shifted by the update the first
    // one made.
    models.init();
    const uint8_t zeros[8] = {};
    ByteSource source(zeros, sizeof zeros);
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.range = RangeDecoder::kInitialRange;
    // A fresh basis model totals 132 over 11 symbols of frequency 12, so each symbol spans 12 * r
    // of code.
    const uint32_t r = decoder.range / 132;
    // Symbol s spans code from 12r(s-1) up to 12rs - 1; for s = 3 the bottom is 24r and the top is
    // 36r - 1.
    decoder.code = top ? r * 12 * s - 1 : r * 12 * (s - 1);
    return nextBlockSymbol(decoder, models);
}

TEST(BlockSymbols, MapsBasisSymbolsAndBuckets) {
    struct MapCase {
        uint32_t basis;
        uint32_t lowest;   // bucket symbol 1
        uint32_t highest;  // the bucket's last symbol
    };
    // Basis 1, 2 and 11 stand for the single symbols 257, 258 and 259, and basis 3 is symbol 1.
    // Basis b from 4 to 10 opens a bucket of symbols 2^(b-3) to 2^(b-2) - 1, so basis 6 covers 8
    // to 15.
    const MapCase cases[] = {
        {1, 257, 257}, {2, 258, 258}, {3, 1, 1},    {4, 2, 3},      {5, 4, 7},      {6, 8, 15},
        {7, 16, 31},   {8, 32, 63},   {9, 64, 127}, {10, 128, 255}, {11, 259, 259},
    };
    for (const MapCase& c : cases) {
        BlockModels models;
        EXPECT_EQ(symbolAt(c.basis, false, models), c.lowest) << "basis " << c.basis;
        // One update raises the decoded basis symbol's frequency from 12 to 24.
        EXPECT_EQ(models.basis.frequencies[c.basis], 24u) << "basis updated";
        if (c.basis >= 4 && c.basis <= 10) {
            // Bucket models are indexed from basis 4, so basis 4 uses buckets[0] and basis 10 uses
            // buckets[6].
            const FrequencyModel& bucket = models.buckets[c.basis - 4];
            // Code at the bottom of a bucket selects its first symbol, whose frequency doubles
            // after one update.
            EXPECT_EQ(bucket.frequencies[1], 2 * bucket.increment) << "bucket updated";
        }
        // symbolAt re-initialises the models, so the top of the interval is read against the same
        // fresh frequencies.
        EXPECT_EQ(symbolAt(c.basis, true, models), c.highest) << "basis " << c.basis;
    }
}

TEST(BlockSymbols, DecodesAnEmptyBlockWithFreshModels) {
    // Origin bytes by hand; after them only 1 bits, which put code past range
    // and so select the last "basis" symbol, the end of block.
    const int32_t storedValues[] = {-1, 1, -5, 12345, 0};
    for (int32_t stored : storedValues) {
        BitPacker packer;
        packer.bit(0).bits(static_cast<uint32_t>(stored), 32);
        ByteSource source(packer.bytes().data(), static_cast<uint32_t>(packer.bytes().size()));
        RangeDecoder decoder = startedOn(source);
        FrequencyModel bogus;
        bogus.init(kBogusModel);
        BlockModels models;
        models.init();
        for (int i = 0; i < 100; ++i) models.basis.update(3);  // a busy earlier block
        // Four bytes of room, none of which an empty block uses.
        uint8_t block[4] = {};
        DecodedBlock result{};
        // Any origin suits an empty block.
        EXPECT_TRUE(decodeBlockSymbols(decoder, bogus, models, block, sizeof block, &result));
        EXPECT_EQ(result.lastIndex, -1);
        // The sign of the stored value alone sets the last flag; 0 counts as not last.
        EXPECT_EQ(result.last, stored < 0);
        EXPECT_EQ(result.origin, originFromStored(stored).origin);
        // A total of 132 + 12 shows the models were reset at the start of the block, wiping the
        // 100 updates to symbol 3, before the end of block was counted once.
        EXPECT_EQ(models.basis.total, 132u + 12u) << "fresh models, then one end of block";
        EXPECT_EQ(models.basis.frequencies[11], 24u);
    }
}

// Decodes one block from a stored origin value laid out by hand and symbols
// made of the bytes of `seed`. At range 2^25 the uniform model leaves the
// decoder in the same state whatever the origin bytes were, so the symbols,
// and the block, do not depend on the stored value.
bool decodeWithStoredValue(int32_t stored, uint32_t seed, DecodedBlock* result) {
    Random random(seed);
    BitPacker packer;
    // The origin bytes are laid out by hand, followed by 64 bytes of seeded noise that make up the
    // block's symbols.
    packer.bit(0).bits(static_cast<uint32_t>(stored), 32);
    for (int i = 0; i < 64; ++i) packer.byte(static_cast<uint8_t>(random.next()));
    ByteSource source(packer.bytes().data(), static_cast<uint32_t>(packer.bytes().size()));
    RangeDecoder decoder = startedOn(source);
    FrequencyModel bogus;
    bogus.init(kBogusModel);
    // These models are left uninitialised because decodeBlockSymbols resets them itself, as the
    // empty-block test shows.
    BlockModels models;
    std::vector<uint8_t> block(900000);
    return decodeBlockSymbols(decoder, bogus, models, block.data(), 900000, result);
}

TEST(BlockSymbols, OriginMustLieInsideANonEmptyBlock) {
    // A seed whose block holds a few bytes.
    uint32_t seed = 1;
    DecodedBlock probe{};
    while (!decodeWithStoredValue(-1, seed, &probe) || probe.lastIndex < 3) ++seed;
    const int32_t lastIndex = probe.lastIndex;

    struct OriginCase {
        int32_t stored;
        bool accepted;
    };
    // For a block that is not the last, the origin is stored - 1; for the last block it is -stored
    // - 1. Only origins from 0 to lastIndex are accepted.
    const OriginCase cases[] = {
        {1, true},                  // origin 0
        {lastIndex + 1, true},      // origin lastIndex
        {lastIndex + 2, false},     // one past the block
        {0, false},                 // origin -1
        {-(lastIndex + 1), true},   // last block, origin lastIndex
        {-(lastIndex + 2), false},  // last block, one past
        {INT32_MIN, false},
    };
    for (const OriginCase& c : cases) {
        DecodedBlock result{};
        EXPECT_EQ(decodeWithStoredValue(c.stored, seed, &result), c.accepted) << c.stored;
        // The decoded length is the same for each stored value, so only the origin check decides
        // acceptance.
        EXPECT_EQ(result.lastIndex, lastIndex) << "the same symbols for every stored value";
        // The origin is reported even when the block is refused.
        EXPECT_EQ(result.origin, originFromStored(c.stored).origin);
    }
}

// The transform computed the slow way: sort all rotations.
struct Transformed {
    std::vector<uint8_t> lastColumn;
    int32_t origin;
};

// Sorts the start index of each cyclic rotation, comparing up to n bytes around the block. The
// last column is the byte before each sorted start, and the origin is the row holding rotation 0.
// For "banana" the sorted starts are 5, 3, 1, 0, 4, 2, giving "nnbaaa" and origin 3.
Transformed sortRotations(const std::vector<uint8_t>& block) {
    const size_t n = block.size();
    std::vector<size_t> rotations(n);
    std::iota(rotations.begin(), rotations.end(), 0);
    std::stable_sort(rotations.begin(), rotations.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < n; ++k) {
            const uint8_t x = block[(a + k) % n];
            const uint8_t y = block[(b + k) % n];
            if (x != y) return x < y;
        }
        // Equal rotations compare equal, so stable_sort keeps them in start order; this matters
        // for blocks such as "abababab".
        return false;
    });
    Transformed t{std::vector<uint8_t>(n), -1};
    for (size_t row = 0; row < n; ++row) {
        // Adding n - 1 keeps the index non-negative for the rotation that starts at 0.
        t.lastColumn[row] = block[(rotations[row] + n - 1) % n];
        if (rotations[row] == 0) t.origin = static_cast<int32_t>(row);
    }
    return t;
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(InverseTransform, RebuildsBlocksFromSortedRotations) {
    std::vector<std::vector<uint8_t>> blocks = {
        bytesOf("banana"),
        bytesOf("abracadabra"),
        bytesOf("x"),
        bytesOf("zzzzzzzz"),
        bytesOf("abababab"),  // identical rotations
        bytesOf("the quick brown fox jumps over the lazy dog"),
        {0x00, 0xFF, 0x00, 0x80, 0xFF, 0x01},
    };
    Random random(9);
    std::vector<uint8_t> binary(1500);
    // Each byte draws at random from either 4 values or 256, mixing long repeated prefixes with
    // noise.
    for (uint8_t& b : binary) b = static_cast<uint8_t>(random.below(random.below(2) ? 4 : 256));
    blocks.push_back(binary);

    for (const std::vector<uint8_t>& block : blocks) {
        const Transformed t = sortRotations(block);
        const int32_t lastIndex = static_cast<int32_t>(block.size()) - 1;
        // One extra link and one extra output byte act as guards, and their fill values must
        // survive.
        std::vector<uint32_t> links(block.size() + 1, 0xDEADBEEF);
        std::vector<uint8_t> out(block.size() + 1, 0xEE);
        ASSERT_TRUE(
            inverseTransform(t.lastColumn.data(), lastIndex, t.origin, links.data(), out.data()));
        // The rebuilt block is the output minus its guard byte.
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), block);
        EXPECT_EQ(out.back(), 0xEE) << "nothing written past the block";
        EXPECT_EQ(links.back(), 0xDEADBEEFu);
    }
}

// The walk exactly as defined, for any bytes and any origin.
std::vector<uint8_t> plainWalk(const std::vector<uint8_t>& transformed, uint32_t origin) {
    const size_t n = transformed.size();
    std::vector<uint32_t> start(256, 0), rank(n);
    std::vector<uint32_t> seen(256, 0);
    for (size_t i = 0; i < n; ++i) rank[i] = seen[transformed[i]]++;
    for (uint32_t c = 1; c < 256; ++c) start[c] = start[c - 1] + seen[c - 1];
    std::vector<uint8_t> out(n);
    uint32_t j = origin;
    // Counting i down from n writes out[n-1] first, and the loop does nothing for an empty input.
    for (size_t i = n; i-- != 0;) {
        out[i] = transformed[j];
        j = start[transformed[j]] + rank[j];
    }
    return out;
}

// Runs inverseTransform with links of exactly the block's size and one guard output byte. It
// checks the success result and the guard, then returns the block's bytes.
std::vector<uint8_t> inverse(const std::vector<uint8_t>& transformed, uint32_t origin) {
    std::vector<uint32_t> links(transformed.size());
    std::vector<uint8_t> out(transformed.size() + 1, 0xEE);
    EXPECT_TRUE(inverseTransform(transformed.data(), static_cast<int32_t>(transformed.size()) - 1,
                                 static_cast<int32_t>(origin), links.data(), out.data()));
    EXPECT_EQ(out.back(), 0xEE);
    out.pop_back();
    return out;
}

TEST(InverseTransform, RebuildsLargeBlocks) {
    // Small alphabets give long common prefixes, as text does; sizes either
    // side of the number of segments the walk is cut into.
    Random random(21);
    const struct {
        size_t size;
        uint32_t alphabet;
    } shapes[] = {{100000, 4}, {30000, 256}, {1023, 3}, {1024, 2}, {1025, 5}, {5000, 1 + 255}};
    for (const auto& shape : shapes) {
        std::vector<uint8_t> block(shape.size);
        for (uint8_t& b : block) b = static_cast<uint8_t>('a' + random.below(shape.alphabet));
        const Transformed t = sortRotations(block);
        EXPECT_EQ(inverse(t.lastColumn, static_cast<uint32_t>(t.origin)), block) << shape.size;
    }
}

TEST(InverseTransform, RepeatedBlocksAndCorruptOnesFollowThePlainWalk) {
    // A block that repeats itself, and bytes that are no transform at all,
    // send the walk from the origin round a cycle shorter than the block.
    Random random(33);
    std::vector<uint8_t> periodic;
    // The period is five bytes, "abcab". The first 1500 bytes make 300 whole periods, so many
    // rotations are identical.
    for (int k = 0; k < 5000; ++k) periodic.insert(periodic.end(), {'a', 'b', 'c', 'a', 'b'});
    const Transformed t =
        sortRotations(std::vector<uint8_t>(periodic.begin(), periodic.begin() + 5 * 300));
    EXPECT_EQ(inverse(t.lastColumn, static_cast<uint32_t>(t.origin)),
              std::vector<uint8_t>(periodic.begin(), periodic.begin() + 5 * 300));

    // Random bytes with a random origin need not be a transform at all, yet the result must equal
    // plainWalk byte for byte, up to a full 900000-byte block.
    for (size_t size : {size_t{1}, size_t{2}, size_t{7}, size_t{2000}, size_t{900000}}) {
        for (uint32_t alphabet : {1u, 2u, 256u}) {
            std::vector<uint8_t> bytes(size);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.below(alphabet));
            const uint32_t origin = random.below(static_cast<uint32_t>(size));
            ASSERT_EQ(inverse(bytes, origin), plainWalk(bytes, origin))
                << size << " bytes of " << alphabet;
        }
    }
}

TEST(InverseTransform, RefusesAnOriginOutsideTheBlock) {
    const uint8_t transformed[] = {'n', 'n', 'b', 'a', 'a', 'a'};
    uint32_t links[6];
    uint8_t out[6] = {1, 2, 3, 4, 5, 6};
    // With lastIndex 5, only origins 0 to 5 are valid, so 6 and -1 are refused.
    EXPECT_FALSE(inverseTransform(transformed, 5, 6, links, out));
    EXPECT_FALSE(inverseTransform(transformed, 5, -1, links, out));
    // A refused call leaves the output untouched.
    EXPECT_EQ(out[0], 1);
    // With lastIndex -1 any origin is accepted and nothing is written.
    EXPECT_TRUE(inverseTransform(transformed, -1, 12345, links, out)) << "an empty block";
    EXPECT_EQ(out[0], 1);
}

std::vector<uint32_t> spotPositions(int32_t lastIndex) {
    // Every byte starts at 7, so any changed byte marks a position that undoSpotBlock touched.
    std::vector<uint8_t> block(900000, 7);
    undoSpotBlock(block.data(), lastIndex);
    std::vector<uint32_t> changed;
    for (uint32_t i = 0; i < block.size(); ++i) {
        if (block[i] != 7) {
            // Each touched byte must drop by exactly one.
            EXPECT_EQ(block[i], 6) << "decremented once at " << i;
            changed.push_back(i);
        }
    }
    return changed;
}

TEST(SpotBlock, TouchesOnlyPositionsStrictlyBeforeTheLastIndex) {
    // Position 8000 is touched only once lastIndex exceeds it, and 15983 only from lastIndex
    // 15984.
    EXPECT_TRUE(spotPositions(8000).empty());
    EXPECT_EQ(spotPositions(8001), std::vector<uint32_t>{8000});
    EXPECT_EQ(spotPositions(15983), std::vector<uint32_t>{8000});
    EXPECT_EQ(spotPositions(15984), (std::vector<uint32_t>{8000, 15983}));
    EXPECT_TRUE(spotPositions(-1).empty());
}

TEST(SpotBlock, FullBlockPositions) {
    const std::vector<uint32_t> changed = spotPositions(899999);
    const uint32_t first[] = {8000,  15983, 23983, 32051, 40000, 48017,
                              56051, 64017, 71949, 79932, 87932, 96000};
    ASSERT_EQ(changed.size(), 112u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(changed[i], first[i]) << i;
    // From the ninth position on, each one lies 63949 past the position eight earlier; for
    // example, 8000 + 63949 = 71949.
    for (size_t i = 8; i < changed.size(); ++i) EXPECT_EQ(changed[i] - changed[i - 8], 63949u);
    // This is the last of the 112 touched positions in a full block.
    EXPECT_EQ(changed.back(), 895354u);
}

TEST(SpotBlock, ZeroWrapsToTwoFiftyFive) {
    std::vector<uint8_t> block(8002, 0);
    undoSpotBlock(block.data(), 8001);
    // Decrementing 0 wraps to 255, and the neighbouring bytes stay 0.
    EXPECT_EQ(block[8000], 255);
    EXPECT_EQ(block[7999], 0);
    EXPECT_EQ(block[8001], 0);
}

struct Expanded {
    bool ok;
    std::vector<uint8_t> bytes;
};

Expanded expand(const std::vector<uint8_t>& block, bool last, uint32_t capacity = 100000) {
    // The room is capacity bytes plus 8 guard bytes of 0xEE.
    std::vector<uint8_t> out(capacity + 8, 0xEE);
    // The output runs from the buffer start up to the capacity limit, and expandRuns advances
    // position as it writes.
    MemoryOutput memory = {out.data(), out.data() + capacity};
    Expanded result;
    result.ok = expandRuns(block.data(), static_cast<int32_t>(block.size()) - 1, last, memory);
    // The number of bytes written is read off the advanced position, whether or not expansion
    // succeeded.
    const size_t written = static_cast<size_t>(memory.position - out.data());
    EXPECT_LE(written, capacity);
    EXPECT_TRUE(
        std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xEE; }));
    result.bytes.assign(out.begin(), out.begin() + written);
    return result;
}

std::vector<uint8_t> repeated(uint8_t byte, size_t n) {
    return std::vector<uint8_t>(n, byte);
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct ExpandCase {
    const char* what;
    std::vector<uint8_t> block;
    bool last;
    bool ok;
    std::vector<uint8_t> output;
};

// Four equal bytes in a row are followed by a count byte that adds that many more copies, so a, a,
// a, a, 3 gives seven a's. A last block drops its final byte unless that byte is the count after a
// final group. A block that is not the last and ends right after four equal bytes is refused.
TEST(ExpandRuns, ExpandsGroupsOfFourEqualBytes) {
    const std::vector<uint8_t> a4 = repeated('a', 4);
    const ExpandCase cases[] = {
        {"count 0", join({a4, {0}}), false, true, a4},
        {"count 3", join({a4, {3}}), false, true, repeated('a', 7)},
        {"count 255", join({a4, {255}}), false, true, repeated('a', 259)},
        {"five equal bytes are four and a count of 1", join({a4, {1}}), false, true,
         repeated('a', 5)},
        {"an equal byte after the count starts a new group", join({a4, {0}, a4, {2}}), false, true,
         repeated('a', 10)},
        {"a count equal to the byte is still a count", join({a4, {'a'}, {'a'}}), false, true,
         repeated('a', 4 + 'a' + 1)},
        {"three equal bytes stay as they are", bytesOf("aaab"), false, true, bytesOf("aaab")},
        {"groups of other bytes", join({bytesOf("xy"), repeated(0, 4), {2}, bytesOf("z")}), false,
         true, join({bytesOf("xy"), repeated(0, 6), bytesOf("z")})},
        {"the last block's final byte is dropped", bytesOf("abc*"), true, true, bytesOf("abc")},
        {"a last block of one byte gives nothing", bytesOf("*"), true, true, {}},
        {"an empty last block gives nothing", {}, true, true, {}},
        {"an empty block gives nothing", {}, false, true, {}},
        {"a final group takes the last block's extra byte as count", join({a4, {2}}), true, true,
         repeated('a', 6)},
        {"a block that is not the last cannot end in a group", join({bytesOf("b"), a4}), false,
         false, bytesOf("b")},
        {"three equal bytes may end a block", bytesOf("bccc"), false, true, bytesOf("bccc")},
    };
    for (const ExpandCase& c : cases) {
        const Expanded e = expand(c.block, c.last);
        EXPECT_EQ(e.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(e.bytes, c.output) << c.what;
        }
    }
}

TEST(ExpandRuns, StopsAtTheMemoryCapacity) {
    const std::vector<uint8_t> block =
        join({bytesOf("xyz"), repeated('q', 4), {10}, bytesOf("end")});
    // "xyz" is 3 bytes, four q's plus a count of 10 make 14, and "end" is 3, for 20 bytes in all.
    const size_t full = 3 + 14 + 3;
    for (size_t capacity : {full, full - 1, size_t{17}, size_t{16}, size_t{3}, size_t{0}}) {
        const Expanded e = expand(block, false, static_cast<uint32_t>(capacity));
        // Only room for all 20 bytes succeeds. Every smaller room is refused, whether the cut
        // falls in the literals or inside the expanded group.
        EXPECT_EQ(e.ok, capacity >= full) << capacity;
        EXPECT_LE(e.bytes.size(), capacity);
    }
}

TEST(ExpandRuns, ReachesAFileSinkByteForByte) {
    // Without a file the sink only buffers, which is all this needs to see.
    const std::vector<uint8_t> block = join({bytesOf("hello"), repeated(9, 4), {3}, bytesOf("!*")});
    // A FileSink with no file attached only buffers.
    FileSink sink;
    // produced counts the bytes handed to the sink and starts at 0.
    SinkOutput out = {&sink, 0};
    ASSERT_TRUE(expandRuns(block.data(), static_cast<int32_t>(block.size()) - 1, true, out));
    // "hello" is 5 bytes and four 9s with count 3 give 7. Of "!*", the final '*' is dropped as the
    // last block's extra byte, for 13 in all.
    EXPECT_EQ(out.produced, 5u + 7u + 1u);
    EXPECT_EQ(sink.buffered(), out.produced);
}

}  // namespace
}  // namespace saddlebag
