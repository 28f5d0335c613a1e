// Bit input, frequency models and the arithmetic decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/bit_reader.h"
#include "codec/frequency_model.h"
#include "codec/range_decoder.h"
#include "io/byte_source.h"
#include "tests/codec/decoder_test_support.h"

namespace saddlebag {
namespace {

using testing::Random;

// 0xA5 is 10100101 and 0x3C is 00111100, the expected bits in order.
TEST(BitReader, DeliversEachByteMostSignificantBitFirst) {
    const uint8_t bytes[] = {0xA5, 0x3C};
    ByteSource source(bytes, sizeof bytes);
    BitReader reader(source);
    const int expected[16] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(reader.readBit(), static_cast<uint32_t>(expected[i])) << "bit " << i;
        // A byte is taken when its first bit is needed, not before.
        EXPECT_EQ(source.position(), static_cast<uint32_t>(i / 8 + 1)) << "bit " << i;
        EXPECT_EQ(reader.bitsLeft(), static_cast<unsigned>(7 - i % 8));
    }
    EXPECT_FALSE(source.exhausted());
}

TEST(BitReader, ReadsOnesPastTheEndAndMarksTheSourceExhausted) {
    const uint8_t bytes[] = {0x00};
    ByteSource source(bytes, sizeof bytes);
    BitReader reader(source);
    EXPECT_EQ(reader.readByte(), 0u);
    EXPECT_FALSE(source.exhausted()) << "all of the last byte read, nothing past it yet";
    // The first bit past the end is a 1 and is what marks the source exhausted; every later bit is
    // a 1 too, so 24 bits read as 0xFFFFFF.
    EXPECT_EQ(reader.readBit(), 1u);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(reader.readBits(24), 0xFFFFFFu);
    EXPECT_EQ(reader.readByte(), 0xFFu);
}

TEST(BitReader, EmptySourceGivesOnlyOneBits) {
    ByteSource source(nullptr, 0);
    BitReader reader(source);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(reader.readBit(), 1u);
    EXPECT_TRUE(source.exhausted());
    // Nothing is ever taken from an empty source, so its position stays 0.
    EXPECT_EQ(source.position(), 0u);
}

TEST(BitReader, ReadByteIsEightBitsMostSignificantFirst) {
    // 0x5 then 0xC3 then 0x9 straddle the byte boundaries.
    const uint8_t bytes[] = {0x5C, 0x39};
    ByteSource source(bytes, sizeof bytes);
    BitReader reader(source);
    EXPECT_EQ(reader.readBits(4), 0x5u);
    EXPECT_EQ(reader.readByte(), 0xC3u);
    EXPECT_EQ(reader.readBits(4), 0x9u);
}

// Two readers over the same bytes: one takes reads of varying width, the other builds each value a
// bit at a time, most significant first. Positions, exhaustion and bits left must agree after
// every read.
TEST(BitReader, WideReadsMatchSingleBitsAndTakeBytesAtTheSameMoments) {
    Random random(7);
    std::vector<uint8_t> bytes(64);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.next());
    ByteSource wideSource(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ByteSource narrowSource(bytes.data(), static_cast<uint32_t>(bytes.size()));
    BitReader wide(wideSource);
    BitReader narrow(narrowSource);
    unsigned total = 0;
    // Runs past the end of the bytes, into the 1 bits.
    while (total < bytes.size() * 8 + 100) {
        const unsigned count = 1 + random.below(BitReader::kMaxBitsPerRead);
        uint32_t expected = 0;
        for (unsigned i = 0; i < count; ++i) expected = expected * 2 + narrow.readBit();
        ASSERT_EQ(wide.readBits(count), expected) << "at bit " << total << ", " << count << " bits";
        ASSERT_EQ(wideSource.position(), narrowSource.position());
        ASSERT_EQ(wideSource.exhausted(), narrowSource.exhausted());
        ASSERT_EQ(wide.bitsLeft(), narrow.bitsLeft());
        total += count;
    }
}

// The state a model must have right after init. initialTotal is symbols times initialFrequency: 11
// x 12 = 132 for the basis model, 2 x 4 = 8 for "2-3".
struct ModelRow {
    const ModelParameters* parameters;
    const char* name;
    uint32_t symbols;
    uint32_t increment;
    uint32_t initialFrequency;
    uint32_t initialTotal;
};

const ModelRow kModelRows[] = {
    {&kBogusModel, "bogus", 256, 0, 1, 256},        {&kBasisModel, "basis", 11, 12, 12, 132},
    {&kBucketModels[0], "2-3", 2, 4, 4, 8},         {&kBucketModels[1], "4-7", 4, 3, 3, 12},
    {&kBucketModels[2], "8-15", 8, 3, 3, 24},       {&kBucketModels[3], "16-31", 16, 3, 3, 48},
    {&kBucketModels[4], "32-63", 32, 3, 3, 96},     {&kBucketModels[5], "64-127", 64, 2, 2, 128},
    {&kBucketModels[6], "128-255", 128, 1, 1, 128},
};

// Sums and bounds that must hold after any sequence of updates.
void expectConsistent(const FrequencyModel& model) {
    // Frequencies are kept at indices 1 to symbolCount, and every one stays at least 1; indices 0
    // and symbolCount + 1 must hold 0. The running total and each group's total must equal the
    // sums of their cells, and the total never passes the limit.
    uint32_t total = 0;
    uint32_t groups[FrequencyModel::kGroupCount] = {};
    for (uint32_t s = 1; s <= model.symbolCount; ++s) {
        ASSERT_GE(model.frequencies[s], 1u) << model.name << " symbol " << s;
        total += model.frequencies[s];
        groups[FrequencyModel::groupOf(s)] += model.frequencies[s];
    }
    EXPECT_EQ(model.frequencies[0], 0u);
    EXPECT_EQ(model.frequencies[model.symbolCount + 1], 0u);
    EXPECT_EQ(model.total, total) << model.name;
    EXPECT_LE(model.total, model.limit) << model.name;
    for (uint32_t g = 0; g < FrequencyModel::kGroupCount; ++g)
        EXPECT_EQ(model.groupTotals[g], groups[g]) << model.name << " group " << g;
}

TEST(FrequencyModel, InitialisesTheNineModels) {
    for (const ModelRow& row : kModelRows) {
        SCOPED_TRACE(row.name);
        FrequencyModel model;
        // The update before init leaves state that init must overwrite.
        model.update(1);  // leftovers from an earlier use must not survive init
        model.init(*row.parameters);
        EXPECT_STREQ(model.name, row.name);
        EXPECT_EQ(model.symbolCount, row.symbols);
        EXPECT_EQ(model.increment, row.increment);
        // The bogus model has limit 256, equal to its initial total, and increment 0, so it can
        // never pass it.
        EXPECT_EQ(model.limit, row.parameters == &kBogusModel ? 256u : 1000u);
        EXPECT_EQ(model.total, row.initialTotal);
        EXPECT_EQ(model.rescaleCount, 0u);
        for (uint32_t s = 1; s <= row.symbols; ++s)
            ASSERT_EQ(model.frequencies[s], row.initialFrequency) << "symbol " << s;
        expectConsistent(model);
    }
}

TEST(FrequencyModel, BasisHalvesOnItsSeventyThirdUpdate) {
    FrequencyModel model;
    model.init(kBasisModel);
    for (int i = 1; i <= 72; ++i) model.update(5);
    // 132 + 72 x 12 = 996, still within the limit of 1000.
    EXPECT_EQ(model.total, 996u);
    EXPECT_EQ(model.rescaleCount, 0u);
    model.update(5);  // 1008 passes the limit
    EXPECT_EQ(model.rescaleCount, 1u);
    // Symbol 5 had 12 + 73 x 12 = 888, the ten others 12.
    EXPECT_EQ(model.frequencies[5], 444u);
    EXPECT_EQ(model.frequencies[1], 6u);
    // Every cell halves: 888 to 444 and 12 to 6, so the total becomes 504.
    EXPECT_EQ(model.total, 444u + 10 * 6u);
    expectConsistent(model);
}

TEST(FrequencyModel, TotalEqualToTheLimitIsKept) {
    FrequencyModel model;
    model.init(kBucketModels[0]);  // "2-3"
    // Odd i updates symbol 2 and even i symbol 1, 124 times each; with increment 4 the total
    // reaches 8 + 248 x 4 = 1000, equal to the limit and so not halved.
    for (int i = 1; i <= 248; ++i) model.update(i % 2 + 1);
    EXPECT_EQ(model.total, 1000u);
    EXPECT_EQ(model.rescaleCount, 0u);
    model.update(2);
    EXPECT_EQ(model.rescaleCount, 1u);
    // 4 + 124 x 4 = 500 and 4 + 125 x 4 = 504 before halving.
    EXPECT_EQ(model.frequencies[1], 250u);
    EXPECT_EQ(model.frequencies[2], 252u);
    EXPECT_EQ(model.total, 502u);
}

TEST(FrequencyModel, HalvingKeepsTheUpperHalf) {
    // Cells 1, 1, 1, 1 grow to 1, 2, 3, 4 (total 10, past the limit 9).
    FrequencyModel model;
    // Four symbols, increment 1, limit 9.
    model.init("test", 4, 1, 9);
    const uint32_t updates[] = {2, 3, 3, 4, 4};
    for (uint32_t s : updates) model.update(s);
    // After the five updates the cells are 1, 2, 3, 3, a total of 9, equal to the limit.
    EXPECT_EQ(model.rescaleCount, 0u);
    model.update(4);
    EXPECT_EQ(model.rescaleCount, 1u);
    // Indices 0 and 5 are the zero cells either side of the table. The halves round up: 3 becomes
    // 2 and 1 stays 1, so no cell falls to 0.
    const uint32_t expected[] = {0, 1, 1, 2, 2, 0};
    for (uint32_t s = 0; s <= 5; ++s) EXPECT_EQ(model.frequencies[s], expected[s]) << s;
    EXPECT_EQ(model.total, 6u);
    expectConsistent(model);
}

TEST(FrequencyModel, BogusNeverChanges) {
    FrequencyModel model;
    model.init(kBogusModel);
    Random random(3);
    for (int i = 0; i < 5000; ++i) model.update(1 + random.below(256));
    // With increment 0 no update changes any cell.
    EXPECT_EQ(model.total, 256u);
    EXPECT_EQ(model.rescaleCount, 0u);
    for (uint32_t s = 1; s <= 256; ++s) ASSERT_EQ(model.frequencies[s], 1u);
}

TEST(FrequencyModel, StaysConsistentUnderAnyUpdates) {
    Random random(11);
    for (const ModelRow& row : kModelRows) {
        SCOPED_TRACE(row.name);
        FrequencyModel model;
        model.init(*row.parameters);
        for (int i = 0; i < 3000; ++i) {
            // Skewed towards low symbols, as real data is.
            const uint32_t s = 1 + random.below(1 + random.below(row.symbols));
            model.update(s);
            if (i % 97 == 0) expectConsistent(model);
        }
        expectConsistent(model);
        // Every model that grows passes its limit within 3000 updates: "2-3", for one, reaches
        // 1000 after 248.
        if (row.increment != 0) {
            EXPECT_GT(model.rescaleCount, 0u);
        }
    }
}

// floor(n * m / 2^shift) equals floor(n / d) for all n in [0, bound] when it
// holds for the largest n of every residue class mod d: with
// m = (2^shift + e) / d the error term n * e / 2^shift grows with n. So
// checking the top d numerators below each bound covers the whole domain.
TEST(Reciprocal, DividesExactlyForEveryRangeAndTotal) {
    // The two upper ends checked: the decoder's initial range and one below kExactNumeratorBound.
    const uint32_t bounds[] = {RangeDecoder::kInitialRange, kExactNumeratorBound - 1};
    for (uint32_t total = 1; total < kReciprocalCount; ++total) {
        for (uint32_t bound : bounds) {
            for (uint32_t n = bound - total + 1; n <= bound; ++n)
                ASSERT_EQ(divideByTotal(n, total), n / total) << n << " / " << total;
        }
        // Small numerators are checked one by one as well.
        for (uint32_t n = 0; n < 2048; ++n)
            ASSERT_EQ(divideByTotal(n, total), n / total) << n << " / " << total;
    }
    // Beyond the table the plain division is used.
    EXPECT_EQ(divideByTotal(33554432, 5000), 33554432u / 5000);
}

TEST(RangeDecoder, StartTakesTwentySixBits) {
    // Code takes the first 26 bits: 0x12, 0x34, 0x56 give 24, and the top two bits of 0xDF
    // (11011111) give 3. The six bits left, 011111, are 0x1F; the range starts at 2^25.
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0xDF, 0x00};
    ByteSource source(bytes, sizeof bytes);
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.startDecoder();
    EXPECT_EQ(decoder.range, 0x2000000u);
    EXPECT_EQ(decoder.code, (0x123456u << 2) | 0x3u);
    EXPECT_EQ(source.position(), 4u) << "three whole bytes and the top of the fourth";
    EXPECT_EQ(decoder.input.bitsLeft(), 6u);
    EXPECT_EQ(decoder.input.readBits(6), 0x1Fu);
}

// The decoding step written out as plainly as possible, reading one bit at a
// time from its own copy of the input.
struct PlainDecoder {
    // Bytes past the end read as 0xFF, the 1 bits BitReader gives there.
    uint32_t range;
    uint32_t code;
    const std::vector<uint8_t>* bytes;
    uint32_t bitIndex = 0;

    uint32_t bit() {
        const uint32_t byte = bitIndex / 8 < bytes->size() ? (*bytes)[bitIndex / 8] : 0xFF;
        const uint32_t b = (byte >> (7 - bitIndex % 8)) & 1;
        ++bitIndex;
        return b;
    }
    uint32_t decode(const FrequencyModel& model) {
        const uint32_t r = range / model.total;
        uint32_t t = code / r;
        // A code past the range, as a corrupt stream can give, would pick a slot past the table;
        // the clamp keeps it on the last symbol.
        if (t > model.total - 1) t = model.total - 1;
        uint32_t s = 1;
        uint32_t cum = model.frequencies[1];
        while (t >= cum) cum += model.frequencies[++s];
        const uint32_t below = cum - model.frequencies[s];
        code -= r * below;
        // Every symbol but the last gets r times its frequency; the last gets all the range above
        // r x below, the remainder of the division included.
        range = cum < model.total ? r * model.frequencies[s] : range - r * below;
        // Renormalises: the range is doubled, and a bit shifted into the code, until it passes
        // 2^24; a range of exactly 2^24 is doubled too.
        while (range <= 0x1000000) {
            range *= 2;
            code = code * 2 + bit();
        }
        return s;
    }
};

// Each row decodes one symbol from a set range and code. With increment 1, lastSymbolUpdates
// updates of the last symbol turn the table 1, 1 into 1, 3 for two symbols.
struct SymbolCase {
    const char* what;
    uint32_t symbols;
    uint32_t lastSymbolUpdates;  // increment 1: skews the table towards its last symbol
    uint32_t range;
    uint32_t code;
    uint32_t expectedSymbol;
    uint32_t expectedRange;
    uint32_t bitsTaken;
};

// A uniform table of 3 symbols gives r = 11184810 with remainder 2; the table
// 1, 3 of 2 symbols gives r = 2^23.
const SymbolCase kSymbolCases[] = {
    {"first symbol", 3, 0, 0x2000000, 0, 1, 2 * 11184810u, 1},
    {"middle symbol", 3, 0, 0x2000000, 11184810, 2, 2 * 11184810u, 1},
    {"last symbol takes the remainder", 3, 0, 0x2000000, 2 * 11184810u, 3, 2 * 11184812u, 1},
    {"just below the last symbol", 3, 0, 0x2000000, 2 * 11184810u - 1, 2, 2 * 11184810u, 1},
    {"code past range clamps to the last symbol", 3, 0, 0x2000000, 0xFFFFFFFF, 3, 2 * 11184812u, 1},
    {"a range of exactly 2^24 is doubled", 2, 0, 0x2000000, 0, 1, 0x2000000, 1},
    {"a small range is doubled until it passes 2^24", 2, 2, 0x2000000, 0, 1, 0x1000000 * 2, 2},
    {"a range above 2^24 takes no bits", 2, 2, 0x2000000, 0x800000, 2, 0x1800000, 0},
};

TEST(RangeDecoder, DecodesSymbolsWithTheRemainderOnTheLast) {
    for (const SymbolCase& c : kSymbolCases) {
        SCOPED_TRACE(c.what);
        FrequencyModel model;
        // Increment 1 and limit 1000, so the few updates below never halve the table.
        model.init("test", c.symbols, 1, 1000);
        for (uint32_t i = 0; i < c.lastSymbolUpdates; ++i) model.update(c.symbols);
        const uint32_t totalBefore = model.total;
        // The bytes are zero, so every bit the decoder shifts in is 0.
        const uint8_t bytes[] = {0x00, 0x00};
        ByteSource source(bytes, sizeof bytes);
        RangeDecoder decoder;
        decoder.input.attach(source);
        decoder.range = c.range;
        decoder.code = c.code;
        EXPECT_EQ(decoder.decodeSymbol(model), c.expectedSymbol);
        EXPECT_EQ(decoder.range, c.expectedRange);
        // Bits consumed: the bytes taken times 8, less the bits still unread in the last of them.
        EXPECT_EQ(source.position() * 8 - decoder.input.bitsLeft(), c.bitsTaken);
        EXPECT_EQ(model.total, totalBefore) << "decoding leaves the model alone";
    }
}

TEST(RangeDecoder, MatchesThePlainDecodingStep) {
    Random random(2024);
    std::vector<uint8_t> bytes(32);
    for (int round = 0; round < 4000; ++round) {
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.next());
        const ModelParameters& parameters =
            round % 9 == 0 ? kBogusModel
                           : (round % 9 == 1 ? kBasisModel : kBucketModels[round % 9 - 2]);
        FrequencyModel model;
        model.init(parameters);
        const int warmup = static_cast<int>(random.below(800));
        for (int i = 0; i < warmup; ++i)
            model.update(1 + random.below(1 + random.below(model.symbolCount)));

        // The range starts above 2^24, where renormalising leaves it after every symbol.
        const uint32_t range = 0x1000001 + random.below(0x1000000);
        // Mostly well-formed registers; some with code past range, as in a
        // corrupt stream.
        const uint32_t code = round % 5 == 0 ? random.next() : random.below(range);
        ByteSource source(bytes.data(), static_cast<uint32_t>(bytes.size()));
        RangeDecoder decoder;
        decoder.input.attach(source);
        decoder.range = range;
        decoder.code = code;
        PlainDecoder plain{range, code, &bytes};
        for (int step = 0; step < 20; ++step) {
            const uint32_t expected = plain.decode(model);
            ASSERT_EQ(decoder.decodeSymbol(model), expected)
                << "round " << round << " step " << step;
            ASSERT_EQ(decoder.range, plain.range);
            ASSERT_EQ(decoder.code, plain.code);
            // The plain decoder has begun ceil(bitIndex / 8) bytes, but the real source takes none
            // past its end.
            ASSERT_EQ(source.position(), (plain.bitIndex + 7) / 8 > bytes.size()
                                             ? bytes.size()
                                             : (plain.bitIndex + 7) / 8);
            // The mod keeps the count at 0 on a byte boundary rather than 8.
            ASSERT_EQ(decoder.input.bitsLeft(), (8 - plain.bitIndex % 8) % 8);
            // Both decoders see the same updated table at the next step.
            model.update(expected);
        }
    }
}

TEST(RangeDecoder, ModelBytesPassThroughAtFullRange) {
    // With range 2^25 the uniform model maps the 8 bits after a 0 bit to one
    // byte and leaves range at 2^25, so origin bytes can be laid out by hand.
    testing::BitPacker packer;
    // The 0 bit comes first, then the four bytes to be decoded.
    packer.bit(0).byte(0xAB).byte(0x00).byte(0xFF).byte(0x01);
    ByteSource source(packer.bytes().data(), static_cast<uint32_t>(packer.bytes().size()));
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.startDecoder();
    FrequencyModel bogus;
    bogus.init(kBogusModel);
    const uint32_t expected[] = {0xAB, 0x00, 0xFF, 0x01};
    for (uint32_t byte : expected) {
        EXPECT_EQ(decoder.decodeModelByte(bogus), byte);
        EXPECT_EQ(decoder.range, 0x2000000u);
    }
    // Decoding the four bytes leaves the bogus model's total at its initial 256.
    EXPECT_EQ(bogus.total, 256u);
}

}  // namespace
}  // namespace saddlebag
