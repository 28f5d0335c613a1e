// Whole streams: header, framing, progress, limits and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_reconstruction.h"
#include "tests/codec/decoder_test_support.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::BitPacker;
using testing::Random;

// Counts the progress reports and notes how far the input was read at each.
class CountingOwner final : public DecodeOwner {
public:
    explicit CountingOwner(const ByteSource* source = nullptr) : source_(source) {}
    void reportProgress() override {
        positions.push_back(source_ != nullptr ? source_->position() : 0);
    }
    std::vector<uint32_t> positions;

private:
    const ByteSource* source_;
};

// Some facts the hand-laid streams below rest on, all with fresh models:
// - At range 2^25 with code below 2^25, the uniform model takes the top 8 of
//   the 25 low code bits as one origin byte and leaves range at 2^25 and code
//   below it again. So after a 0 bit, the next 32 bits are the stored origin
//   value, and code then holds the 25 bits after those.
// - The "basis" table then has 11 cells of 12 (total 132), so r = 254200 and
//   the end of block (its 11th symbol) is every code in [30504000, 2^25).
//   It leaves range 2^25 - 30504000 = 3050432, doubled three times.
constexpr uint32_t kEndOfBlockCode = 30504000;

// An empty block that is the last (stored value -1), with code 2^25 - 1 for
// its end of block and the bits for the three doublings.
std::vector<uint8_t> emptyLastStream(const std::string& header = "BZ01") {
    BitPacker packer;
    packer.text(header).bit(0).bits(0xFFFFFFFF, 32).bits(0x1FFFFFF, 25).bits(0x7, 3);
    return packer.bytes();
}

struct MemoryResult {
    bool ok;
    std::vector<uint8_t> bytes;
    bool guardIntact;  // nothing written behind the bytes produced
};

MemoryResult decodeMemory(BlockDecoder& decoder, ByteSource& source, uint32_t capacity) {
    std::vector<uint8_t> out(capacity + 32, 0xEE);
    uint32_t produced = 0xFFFFFFFF;
    MemoryResult result;
    result.ok = decoder.decodeToMemory(source, out.data(), capacity, &produced);
    EXPECT_LE(produced, capacity);
    produced = std::min(produced, capacity);
    result.bytes.assign(out.begin(), out.begin() + produced);
    result.guardIntact =
        std::all_of(out.begin() + produced, out.end(), [](uint8_t b) { return b == 0xEE; });
    return result;
}

MemoryResult decodeMemory(const std::vector<uint8_t>& stream, uint32_t capacity) {
    BlockDecoder decoder(nullptr);
    EXPECT_TRUE(decoder.hasBuffers());
    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    return decodeMemory(decoder, source, capacity);
}

TEST(StreamHeader, AcceptsOnlyTheTwoForms) {
    struct HeaderCase {
        const char* header;
        bool accepted;
    };
    const HeaderCase cases[] = {
        {"BZ01", true},  {"BZ09", true},  {"BZ05", true},  {"ResB", true},  {"ResJ", true},
        {"ResF", true},  {"BZ00", false}, {"BZ0:", false}, {"ResA", false}, {"ResK", false},
        {"bz01", false}, {"BZ11", false}, {"Rest", false}, {"rESB", false}, {"BZh9", false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(isStreamHeader(reinterpret_cast<const uint8_t*>(c.header)), c.accepted);

        const std::vector<uint8_t> stream = emptyLastStream(c.header);
        ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
        CountingOwner owner;
        BlockDecoder decoder(&owner);
        const MemoryResult memory = decodeMemory(decoder, source, 16);
        EXPECT_EQ(memory.ok, c.accepted);
        EXPECT_TRUE(memory.bytes.empty());
        EXPECT_TRUE(memory.guardIntact);
        if (!c.accepted) {
            EXPECT_EQ(source.position(), 4u) << "only the header is read";
            EXPECT_TRUE(owner.positions.empty());
        }
    }
}

TEST(StreamDecoding, EmptyLastBlockGivesNothingAndTrue) {
    const std::vector<uint8_t> stream = emptyLastStream();
    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    CountingOwner owner(&source);
    BlockDecoder decoder(&owner);
    const MemoryResult memory = decodeMemory(decoder, source, 0);
    EXPECT_TRUE(memory.ok);
    EXPECT_TRUE(memory.bytes.empty());
    EXPECT_FALSE(source.exhausted()) << "the stream holds every bit the decoder needs";
    // One report, before the block, once the header and 26 start bits are in.
    EXPECT_EQ(owner.positions, std::vector<uint32_t>{8});

    FileSink sink;
    ByteSource again(stream.data(), static_cast<uint32_t>(stream.size()));
    uint64_t produced = 99;
    EXPECT_TRUE(decoder.decodeToFile(again, sink, &produced));
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(owner.positions.size(), 2u);
}

// A first block that is empty and not the last (stored value 1), ending with
// code kEndOfBlockCode + `rest`, where the low 3 bits of `rest` are 1s. The
// input stops 3 bits before the end of that code, so the second block begins
// with the input used up and is decoded from the top bits of `rest` and 1s.
std::vector<uint8_t> streamCutAfterFirstBlock(uint32_t rest) {
    BitPacker packer;
    packer.text("BZ01").bit(0).bits(1, 32).bits((kEndOfBlockCode + rest) >> 3, 22);
    return packer.bytes();
}

// The second block of that stream, decoded step by step.
struct SecondBlock {
    bool firstBeganExhausted;
    bool secondBeganExhausted;
    bool valid;
    DecodedBlock block;
};

SecondBlock secondBlockOf(const std::vector<uint8_t>& stream) {
    ByteSource source(stream.data() + 4, static_cast<uint32_t>(stream.size() - 4));
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.startDecoder();
    FrequencyModel bogus;
    bogus.init(kBogusModel);
    BlockModels models;
    std::vector<uint8_t> buffer(900000);
    SecondBlock result{};
    result.firstBeganExhausted = source.exhausted();
    decodeBlockSymbols(decoder, bogus, models, buffer.data(), 900000, &result.block);
    EXPECT_FALSE(result.block.last);
    EXPECT_EQ(result.block.lastIndex, -1);
    result.secondBeganExhausted = source.exhausted();
    result.valid = decodeBlockSymbols(decoder, bogus, models, buffer.data(), 900000, &result.block);
    return result;
}

TEST(StreamDecoding, LastBlockMayBeginPastTheEndOfTheInput) {
    // Chosen so that the second block is a valid, empty last block.
    const std::vector<uint8_t> stream = streamCutAfterFirstBlock(1525295);
    ASSERT_EQ(stream.size(), 4u + 7u);
    const SecondBlock second = secondBlockOf(stream);
    ASSERT_FALSE(second.firstBeganExhausted);
    ASSERT_TRUE(second.secondBeganExhausted);
    ASSERT_TRUE(second.valid);
    ASSERT_TRUE(second.block.last);

    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    CountingOwner owner(&source);
    BlockDecoder decoder(&owner);
    const MemoryResult memory = decodeMemory(decoder, source, 64);
    EXPECT_TRUE(memory.ok);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(owner.positions, (std::vector<uint32_t>{8, 11}));
}

TEST(StreamDecoding, OtherBlocksBeginningPastTheEndOfTheInputFail) {
    // Chosen so that the second block is a valid, empty block that is not the
    // last: the blocks after it would be made of filler bits.
    const std::vector<uint8_t> stream = streamCutAfterFirstBlock(79);
    const SecondBlock second = secondBlockOf(stream);
    ASSERT_TRUE(second.secondBeganExhausted);
    ASSERT_TRUE(second.valid);
    ASSERT_FALSE(second.block.last);

    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    CountingOwner owner(&source);
    BlockDecoder decoder(&owner);
    const MemoryResult memory = decodeMemory(decoder, source, 64);
    EXPECT_FALSE(memory.ok);
    EXPECT_TRUE(memory.bytes.empty());
    EXPECT_EQ(owner.positions.size(), 2u) << "refused after the second block";
}

TEST(StreamDecoding, HeaderAloneEnds) {
    // Nothing but 1 bits after the header. Code past range picks each model's
    // last symbol: origin bytes FF FF FF FF (the last block), then the end of
    // block.
    const std::vector<uint8_t> stream = {'R', 'e', 's', 'B'};
    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    CountingOwner owner;
    BlockDecoder decoder(&owner);
    const MemoryResult memory = decodeMemory(decoder, source, 1024);
    EXPECT_TRUE(memory.ok);
    EXPECT_TRUE(memory.bytes.empty());
    EXPECT_TRUE(memory.guardIntact);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(owner.positions.size(), 1u);
}

TEST(StreamDecoding, EndlessRunDigitsFail) {
    // 0 bits after the origin keep code at 0, the first "basis" symbol: one
    // run digit after another.
    BitPacker packer;
    packer.text("BZ09").bit(0).bits(0xFFFFFFFF, 32);
    for (int i = 0; i < 64; ++i) packer.byte(0);
    for (int factor : {1, 9}) {
        BlockDecoder decoder(nullptr);
        ASSERT_TRUE(decoder.setBlockSizeFactor(factor));
        ByteSource source(packer.bytes().data(), static_cast<uint32_t>(packer.bytes().size()));
        const MemoryResult memory = decodeMemory(decoder, source, 1 << 16);
        EXPECT_FALSE(memory.ok) << factor;
        EXPECT_TRUE(memory.bytes.empty()) << factor;
        EXPECT_FALSE(source.exhausted()) << "refused while the run was still growing";
    }
}

// Streams whose only block is the last (stored value -1, origin 0, valid for
// any non-empty block) and whose symbols are whatever `seed` makes them.
std::vector<uint8_t> lastBlockOfRandomSymbols(uint32_t seed, size_t symbolBytes) {
    Random random(seed);
    BitPacker packer;
    packer.text("BZ05").bit(0).bits(0xFFFFFFFF, 32);
    for (size_t i = 0; i < symbolBytes; ++i) packer.byte(static_cast<uint8_t>(random.next()));
    return packer.bytes();
}

// The first seed whose stream decodes to at least `minimum` bytes.
std::vector<uint8_t> streamWithOutput(size_t minimum, std::vector<uint8_t>* output) {
    for (uint32_t seed = 1; seed < 1000; ++seed) {
        std::vector<uint8_t> stream = lastBlockOfRandomSymbols(seed, 400);
        const MemoryResult memory = decodeMemory(stream, 1 << 20);
        if (memory.ok && memory.bytes.size() >= minimum) {
            *output = memory.bytes;
            return stream;
        }
    }
    ADD_FAILURE() << "no stream with output";
    return {};
}

TEST(StreamDecoding, FollowsTheBlockStepsInOrder) {
    std::vector<uint8_t> output;
    const std::vector<uint8_t> stream = streamWithOutput(20, &output);
    ASSERT_FALSE(stream.empty());

    // The same block taken apart by hand, skipping the 4 header bytes.
    ByteSource source(stream.data() + 4, static_cast<uint32_t>(stream.size() - 4));
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.startDecoder();
    FrequencyModel bogus;
    bogus.init(kBogusModel);
    BlockModels models;
    std::vector<uint8_t> transformed(900000), reconstructed(900000);
    std::vector<uint32_t> links(900000);
    DecodedBlock block{};
    ASSERT_TRUE(decodeBlockSymbols(decoder, bogus, models, transformed.data(), 900000, &block));
    ASSERT_TRUE(block.last);
    ASSERT_TRUE(inverseTransform(transformed.data(), block.lastIndex, block.origin, links.data(),
                                 reconstructed.data()));
    undoSpotBlock(reconstructed.data(), block.lastIndex);
    std::vector<uint8_t> expected(1 << 20);
    MemoryOutput out = {expected.data(), expected.data() + expected.size()};
    ASSERT_TRUE(expandRuns(reconstructed.data(), block.lastIndex, true, out));
    expected.resize(static_cast<size_t>(out.position - expected.data()));
    EXPECT_EQ(output, expected);
}

TEST(StreamDecoding, MemoryOutputStopsAtItsCapacity) {
    std::vector<uint8_t> output;
    const std::vector<uint8_t> stream = streamWithOutput(20, &output);
    ASSERT_FALSE(stream.empty());
    const uint32_t size = static_cast<uint32_t>(output.size());
    for (uint32_t capacity : {size, size + 1, size - 1, size / 2, 1u, 0u}) {
        const MemoryResult memory = decodeMemory(stream, capacity);
        EXPECT_EQ(memory.ok, capacity >= size) << capacity;
        EXPECT_TRUE(memory.guardIntact) << capacity;
        ASSERT_LE(memory.bytes.size(), output.size());
        EXPECT_TRUE(std::equal(memory.bytes.begin(), memory.bytes.end(), output.begin()))
            << "a refused stream leaves only correct bytes behind";
    }
}

TEST(StreamDecoding, FileOutputMatchesMemoryOutput) {
    std::vector<uint8_t> output;
    const std::vector<uint8_t> stream = streamWithOutput(20, &output);
    ASSERT_FALSE(stream.empty());
    testing::TempDir dir;
    const std::string path = dir.file("out.bin");
    uint64_t produced = 0;
    {
        FileSink sink(path.c_str());
        ASSERT_TRUE(sink.isOpen());
        ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
        CountingOwner owner;
        BlockDecoder decoder(&owner);
        EXPECT_TRUE(decoder.decodeToFile(source, sink, &produced));
        EXPECT_EQ(owner.positions.size(), 1u);
        sink.flush();  // the caller's job, as for every extraction
    }
    EXPECT_EQ(produced, output.size());
    EXPECT_EQ(testing::readWholeFile(path), std::string(output.begin(), output.end()));
}

TEST(StreamDecoding, OneDecoderServesStreamAfterStream) {
    std::vector<uint8_t> output;
    const std::vector<uint8_t> stream = streamWithOutput(20, &output);
    ASSERT_FALSE(stream.empty());
    BlockDecoder decoder(nullptr);
    for (int round = 0; round < 3; ++round) {
        ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
        const MemoryResult memory = decodeMemory(decoder, source, 1 << 20);
        EXPECT_TRUE(memory.ok);
        EXPECT_EQ(memory.bytes, output) << "round " << round;
    }
}

TEST(BlockDecoderBuffers, FactorControlsTheBuffers) {
    const std::vector<uint8_t> stream = emptyLastStream();
    BlockDecoder decoder(nullptr);
    EXPECT_TRUE(decoder.hasBuffers());
    EXPECT_TRUE(decoder.setBlockSizeFactor(0));
    EXPECT_FALSE(decoder.hasBuffers());
    {
        ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
        uint32_t produced = 7;
        EXPECT_FALSE(decoder.decodeToMemory(source, nullptr, 0, &produced)) << "no buffers";
        EXPECT_EQ(produced, 0u);
    }
    EXPECT_FALSE(decoder.setBlockSizeFactor(10));
    EXPECT_FALSE(decoder.setBlockSizeFactor(-1));
    EXPECT_FALSE(decoder.hasBuffers());
    EXPECT_TRUE(decoder.setBlockSizeFactor(3));
    EXPECT_TRUE(decoder.hasBuffers());
    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    uint32_t produced = 7;
    EXPECT_TRUE(decoder.decodeToMemory(source, nullptr, 0, &produced));
    EXPECT_EQ(produced, 0u);
}

// Hostile input: random bytes behind a valid header, or a valid origin
// followed by random symbols, cut at every kind of length. Every decode must
// end, and none may write outside its output (the sanitizer build checks the
// decoder's own buffers).
TEST(StreamDecoding, RandomInputEndsAndStaysInsideItsBuffers) {
    Random random(77);
    BlockDecoder decoder(nullptr);
    testing::TempDir dir;
    const std::string path = dir.file("out.bin");
    for (uint32_t round = 0; round < 400; ++round) {
        std::vector<uint8_t> stream;
        if (round % 2 == 0) {
            stream = {'B', 'Z', '0', '9'};
            const size_t length = random.below(300);
            for (size_t i = 0; i < length; ++i)
                stream.push_back(static_cast<uint8_t>(random.next()));
        } else {
            stream = lastBlockOfRandomSymbols(round, random.below(200));
            stream.resize(stream.size() - random.below(static_cast<uint32_t>(stream.size()) - 3));
        }
        const uint32_t capacity = random.below(2) == 0 ? 64 : 1 << 20;
        ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
        const MemoryResult memory = decodeMemory(decoder, source, capacity);
        ASSERT_TRUE(memory.guardIntact) << "round " << round;

        ByteSource again(stream.data(), static_cast<uint32_t>(stream.size()));
        FileSink sink(path.c_str());
        uint64_t produced = 0;
        const bool fileOk = decoder.decodeToFile(again, sink, &produced);
        if (memory.ok) {
            EXPECT_TRUE(fileOk) << "round " << round;
            EXPECT_EQ(produced, memory.bytes.size()) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace saddlebag
