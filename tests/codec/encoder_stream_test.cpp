// Whole streams: the encoder's output read back by BlockDecoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "io/byte_source.h"
#include "tests/codec/decoder_test_support.h"

namespace saddlebag {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Random;

// Counts progress reports; the expected block counts below take one report per decoded block.
class BlockCounter final : public DecodeOwner {
public:
    void reportProgress() override { ++blocks; }
    size_t blocks = 0;
};

struct Decoded {
    bool ok;
    Bytes bytes;
    size_t blocks;
    bool readPastTheEnd;
    bool consumedAll;
};

// Decodes with a fresh decoder and gathers what the round-trip checks need: the bytes produced,
// the report count, and whether the source was read past its end or left with unread bytes.
Decoded decode(const Bytes& stream, size_t capacity) {
    BlockCounter counter;
    BlockDecoder decoder(&counter);
    EXPECT_TRUE(decoder.hasBuffers());
    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    // Has one byte beyond the expected size, so a decoder that produces too much still succeeds
    // and the extra byte shows up as a mismatch in the comparison.
    Bytes out(capacity + 1);
    uint32_t produced = 0;
    Decoded result{};
    result.ok =
        decoder.decodeToMemory(source, out.data(), static_cast<uint32_t>(out.size()), &produced);
    out.resize(produced);
    result.bytes = std::move(out);
    result.blocks = counter.blocks;
    result.readPastTheEnd = source.exhausted();
    result.consumedAll = source.position() == stream.size();
    return result;
}

// Input builders.
Bytes run(size_t n, uint8_t byte = 'x') {
    return Bytes(n, byte);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes randomBytes(size_t n, uint32_t seed) {
    Random random(seed);
    Bytes b(n);
    // The shift by 7 makes each byte come from state bits 7 to 14 rather than the lowest byte.
    for (uint8_t& x : b) x = static_cast<uint8_t>(random.next() >> 7);
    return b;
}

// Random bytes with no two neighbours equal: the first-stage run-length code
// leaves them as they are, so block sizes are known exactly. Never 'z', so a
// run of 'z' can follow.
Bytes literals(size_t n, uint32_t seed) {
    Random random(seed);
    Bytes b(n);
    uint8_t previous = 0;
    for (uint8_t& x : b) {
        do {
            // Bits 11 to 18 of the state, redrawn until the byte differs from the one before and
            // is not 'z'. Because previous starts at 0, the first byte is never 0.
            x = static_cast<uint8_t>(random.next() >> 11);
        } while (x == previous || x == 'z');
        previous = x;
    }
    return b;
}

Bytes periodic(const std::string& word, size_t n) {
    Bytes b(n);
    // The word must not be empty, since its size is the divisor.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(word[i % word.size()]);
    return b;
}

// Text-like: words from a small vocabulary, so that blocks compress well.
Bytes words(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"the ",       "block ",    "sorting ", "stream ", "of ",
                                         "installer ", "payload\n", "entry ",   "a ",      "and "};
    Random random(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = kWords[random.below(10)];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
    // The last word may be cut short to make exactly n bytes.
    b.resize(n);
    return b;
}

// The bytes that the spot-block step touches hold 0xFF and 0x00 by turns; the
// input has no runs, so block positions are input positions.
Bytes spotBytes(size_t n) {
    Bytes b = literals(n, 5);
    static constexpr uint8_t kNext[10] = {0, 4, 6, 1, 5, 9, 7, 3, 8, 2};
    uint32_t d = 1;
    bool ff = true;
    // The step is 7915 + 17 * d, with d replaced from kNext before each step. Starting from 1, d
    // cycles through 4, 5, 9, 2, 6, 7, 3, 1, so the gaps are 7983, 8000, 8068, 7949, 8017, 8034,
    // 7966 and 7932. With n = 8000 no position is touched, and with n = 8001 only index 8000 is.
    for (size_t pos = 8000; pos < n; pos += 7915 + 17 * (d = kNext[d])) {
        b[pos] = ff ? 0xFF : 0x00;
        ff = !ff;
        for (size_t k : {pos - 1, pos + 1}) {  // keep neighbours different
            // A neighbour holding 0xFF or 0x00 could equal the new byte and form a pair, so it
            // becomes 0x7F.
            if (k < n && (b[k] == 0xFF || b[k] == 0x00)) b[k] = 0x7F;
        }
    }
    return b;
}

struct RoundTripCase {
    const char* name;
    Bytes input;
    size_t blocks;  // 0: not checked
};

std::vector<RoundTripCase> roundTripCases() {
    Bytes all256;
    for (int v = 0; v < 256; ++v) all256.push_back(static_cast<uint8_t>(v));
    Bytes all256Runs;
    // Runs of 4, 5 and 6 bytes by turns (4 + v % 3), for values from 255 down to 0.
    for (int v = 255; v >= 0; --v)
        all256Runs.insert(all256Runs.end(), 4 + v % 3, static_cast<uint8_t>(v));
    // The boundary cases count the ten 'z' as a 5-byte group after the run-length code. 899995
    // literals and the group make exactly 900000, so the mark starts a second block. With 899994
    // literals the mark still fits, and with 899998 the group itself moves on. literals(1799999)
    // plus the mark fill two blocks, and one byte more needs a third.
    return {
        {"empty", {}, 1},
        {"one byte", {0x00}, 1},
        {"run of 3", run(3), 1},
        {"run of 4", run(4), 1},
        {"run of 5", run(5), 1},
        {"run of 259", run(259), 1},
        {"run of 260", run(260), 1},
        {"run of 262", run(262), 1},
        {"run of 263", run(263), 1},
        {"run of 518", run(518, 0xFF), 1},
        {"run of 100000", run(100000, 0x00), 1},
        {"runs back to back",
         concat({run(4, 'a'), run(4, 'b'), run(3, 'a'), run(259, 'a'), run(1, 'b')}), 1},
        {"all 256 values", all256, 1},
        {"all 256 values in runs", all256Runs, 1},
        {"random bytes", randomBytes(300000, 1), 1},
        {"abab", periodic("ab", 800000), 1},
        {"abcabc over blocks", periodic("abc", 2700000), 0},
        {"periodic word", periodic("installer", 500000), 1},
        {"text over several blocks", words(2500000, 2), 3},
        {"random over several blocks", randomBytes(2000000, 3), 3},
        {"equal bytes over blocks", run(5000000, 'q'), 0},
        // Block boundaries: a block holds 900000 bytes after the run-length
        // code, the last block's closing mark included.
        {"data and mark fill one block", literals(899999, 6), 1},
        {"data fills a block, mark alone after", literals(900000, 7), 2},
        {"data one past a block", literals(900001, 8), 2},
        {"group ends the block exactly", concat({literals(899995, 9), run(10, 'z')}), 2},
        {"group fills a block, a full block follows",
         concat({literals(899995, 9), run(10, 'z'), literals(899999, 11)}), 2},
        {"group and mark end the block", concat({literals(899994, 9), run(10, 'z')}), 1},
        {"group does not fit the block", concat({literals(899998, 9), run(10, 'z')}), 2},
        {"two blocks filled to the last byte", literals(1799999, 10), 2},
        {"two full blocks", literals(1800000, 10), 3},
        // Spot-block positions holding 0xFF and 0x00.
        {"spot positions, last index 8000", spotBytes(8000), 1},
        {"spot positions, last index 8001", spotBytes(8001), 1},
        {"spot positions, full block", spotBytes(899999), 1},
        {"spot positions, several blocks", spotBytes(2000000), 3},
    };
}

TEST(EncoderRoundTrip, DecoderGivesBackEveryInput) {
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = compressBuffer(c.input.data(), c.input.size());
        ASSERT_GE(stream.size(), 4u);
        // The encoder writes the BZ09 header, one of the forms the decoder accepts.
        EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "BZ09");
        const Decoded decoded = decode(stream, c.input.size());
        EXPECT_TRUE(decoded.ok);
        EXPECT_TRUE(decoded.bytes == c.input)
            << "decoded " << decoded.bytes.size() << " of " << c.input.size() << " bytes";
        if (c.blocks != 0) {
            EXPECT_EQ(decoded.blocks, c.blocks);
        }
        // Every bit the decoder reads is in the stream, and no byte is left over.
        EXPECT_FALSE(decoded.readPastTheEnd);
        EXPECT_TRUE(decoded.consumedAll);
    }
}

TEST(EncoderRoundTrip, CompressesRedundantInput) {
    // Not a size target, only a check that the stages work together: long
    // runs and periodic data shrink to a few dozen bytes a block, text well
    // below a quarter.
    EXPECT_LT(compressBuffer(run(5000000, 'q').data(), 5000000).size(), 100u);
    EXPECT_LT(compressBuffer(periodic("abc", 2700000).data(), 2700000).size(), 4 * 100u);
    const Bytes text = words(1000000, 4);
    EXPECT_LT(compressBuffer(text.data(), text.size()).size(), text.size() / 4);
}

// Feeds `input` in pieces whose sizes come from `pieceSize`.
template <class PieceSize>
Bytes compressInPieces(const Bytes& input, PieceSize pieceSize, uint64_t* bytesIn,
                       uint64_t* bytesOut) {
    Bytes stream;
    // The sink appends each handed-out piece and returns true to accept it; a false return is what
    // stops the encoder in the refusal test.
    StreamEncoder encoder([&stream](const uint8_t* data, size_t size) {
        stream.insert(stream.end(), data, data + size);
        return true;
    });
    for (size_t at = 0; at < input.size();) {
        // The last piece is cut to what remains. The one-piece split asks for 2^40 bytes and so
        // takes the whole input at once.
        const size_t n = std::min(pieceSize(), input.size() - at);
        EXPECT_TRUE(encoder.write(input.data() + at, n));
        at += n;
    }
    EXPECT_TRUE(encoder.finish());
    *bytesIn = encoder.bytesIn();
    *bytesOut = encoder.bytesOut();
    return stream;
}

// The first 899990 literals leave 10 bytes of the first block, so the run of 700 'z' that follows
// crosses into the second block.
TEST(EncoderStreaming, OutputDoesNotDependOnHowInputIsSplit) {
    // Runs crossing piece boundaries, groups crossing block boundaries.
    const Bytes input = concat({literals(899990, 12), run(700, 'z'), words(600000, 13),
                                run(1000, 0), randomBytes(400000, 14), run(1800000, 7)});
    const Bytes whole = compressBuffer(input.data(), input.size());
    EXPECT_EQ(compressBuffer(input.data(), input.size()), whole) << "same input, same bytes";

    Random random(15);
    struct Split {
        const char* name;
        std::function<size_t()> pieceSize;
    };
    const Split splits[] = {
        {"single bytes", [] { return size_t{1}; }},
        {"three bytes", [] { return size_t{3}; }},
        {"random pieces", [&random] { return size_t{1} + random.below(70000); }},
        {"one piece", [] { return size_t{1} << 40; }},
    };
    for (const Split& split : splits) {
        uint64_t in = 0;
        uint64_t out = 0;
        const Bytes stream = compressInPieces(input, split.pieceSize, &in, &out);
        // Every split must give the same stream byte for byte, with bytesIn() equal to the input
        // length and bytesOut() equal to the stream length.
        EXPECT_TRUE(stream == whole) << split.name;
        EXPECT_EQ(in, input.size()) << split.name;
        EXPECT_EQ(out, stream.size()) << split.name;
    }
    const Decoded decoded = decode(whole, input.size());
    EXPECT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.bytes == input);
}

TEST(EncoderStreaming, HandsOutFinishedBlocksBeforeTheEnd) {
    // Memory stays bounded: compressed bytes of a block leave before finish().
    size_t handedOut = 0;
    StreamEncoder encoder([&handedOut](const uint8_t*, size_t size) {
        handedOut += size;
        return true;
    });
    const Bytes input = randomBytes(3 * 900000, 16);
    ASSERT_TRUE(encoder.write(input.data(), input.size()));
    // The input is three blocks of random bytes. More than two blocks' worth of output must
    // already have reached the sink before finish(), so blocks leave as they fill instead of
    // waiting for the end.
    EXPECT_GT(handedOut, 2 * 900000u);
    EXPECT_EQ(encoder.bytesOut(), handedOut);
    ASSERT_TRUE(encoder.finish());
    // bytesOut() matches what the sink received both before and after finish(), the last block
    // included.
    EXPECT_EQ(encoder.bytesOut(), handedOut);
}

TEST(EncoderStreaming, RefusedOutputStopsTheEncoder) {
    struct Case {
        size_t inputSize;
        bool writeFails;  // the first block is handed out during write()
    };
    // With 1000 bytes no block fills during write(), so the first hand-out and its refusal come in
    // finish(). With 2000000 bytes a block is handed out inside write(), which then fails.
    for (const Case c : {Case{1000, false}, Case{2000000, true}}) {
        size_t calls = 0;
        StreamEncoder encoder([&calls](const uint8_t*, size_t) {
            ++calls;
            return false;
        });
        const Bytes input = randomBytes(c.inputSize, 17);
        EXPECT_EQ(encoder.write(input.data(), input.size()), !c.writeFails) << c.inputSize;
        EXPECT_FALSE(encoder.finish()) << c.inputSize;
        EXPECT_FALSE(encoder.write(input.data(), 1)) << c.inputSize;
        // After the refusal the encoder calls the sink no more, and refused bytes are not counted
        // in bytesOut().
        EXPECT_EQ(calls, 1u) << c.inputSize;
        EXPECT_EQ(encoder.bytesOut(), 0u);
    }
}

TEST(EncoderStreaming, NothingIsAcceptedAfterFinish) {
    StreamEncoder encoder([](const uint8_t*, size_t) { return true; });
    const uint8_t byte = 1;
    // finish() on no input succeeds. After it, both write() and a second finish() are refused, and
    // the refused byte is not counted in bytesIn().
    EXPECT_TRUE(encoder.finish());
    EXPECT_FALSE(encoder.write(&byte, 1));
    EXPECT_FALSE(encoder.finish());
    EXPECT_EQ(encoder.bytesIn(), 0u);
}

}  // namespace
}  // namespace saddlebag
