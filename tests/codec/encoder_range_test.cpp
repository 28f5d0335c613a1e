// The arithmetic encoder against the decoder's RangeDecoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "codec/frequency_model.h"
#include "codec/range_decoder.h"
#include "codec/range_encoder.h"
#include "io/byte_source.h"
#include "tests/codec/decoder_test_support.h"

namespace saddlebag {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Random;

// How symbols are drawn from a model with n symbols.
struct Draw {
    const char* name;
    // Returns a symbol numbered from 1 to n, the range every draw below keeps to; the index is the
    // symbol's place in the sequence, and only the alternating draw uses it.
    std::function<uint32_t(Random&, uint32_t n, size_t index)> pick;
};

// The draws reach the ends of each model: the last symbol has the largest cumulative count and the
// first has none below it. For n = 5, "upper half" gives 5 - below(3), a symbol from 3 to 5.
const Draw kDraws[] = {
    {"uniform", [](Random& r, uint32_t n, size_t) { return 1 + r.below(n); }},
    {"always last", [](Random&, uint32_t n, size_t) { return n; }},
    {"always first", [](Random&, uint32_t, size_t) { return 1u; }},
    {"mostly last",
     [](Random& r, uint32_t n, size_t) { return r.below(16) != 0 ? n : 1 + r.below(n); }},
    {"last and first by turns", [](Random&, uint32_t n, size_t i) { return i % 2 ? n : 1u; }},
    {"upper half", [](Random& r, uint32_t n, size_t) { return n - r.below((n + 1) / 2); }},
};

// Each model's symbolCount bounds the draws made for it in the first test.
const ModelParameters kModels[] = {
    kBogusModel,
    kBasisModel,
    kBucketModels[0],
    kBucketModels[6],
};

struct Encoded {
    Bytes stream;
    size_t carries = 0;            // symbols after which a written byte changed
    size_t carriesPastFF = 0;      // ... and more than one byte changed
    bool settledBytesKept = true;  // no byte changed after settledSize() covered it
};

// Encodes the symbols one at a time and after each one compares the bytes already written with a
// copy taken before the step. A carry that runs back through 0xFF bytes changes more than one of
// them. Bytes appended by the step itself are not compared.
Encoded encodeSymbols(const ModelParameters& parameters, const std::vector<uint32_t>& symbols) {
    Encoded result;
    Bytes& out = result.stream;
    RangeEncoder encoder(&out);
    FrequencyModel model;
    model.init(parameters);
    // Grows to settledSize() bytes as the encoder reports them settled, and must stay a prefix of
    // the output from then on, through finish().
    Bytes frozen;  // copies of bytes once settled
    for (uint32_t symbol : symbols) {
        const Bytes before = out;
        encoder.encode(model, symbol);
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != out[i];
        if (changed != 0) ++result.carries;
        if (changed > 1) ++result.carriesPastFF;
        const size_t settled = encoder.settledSize();
        // Checked before frozen grows, so each step is held to the bytes settled by earlier steps
        // only.
        if (!std::equal(frozen.begin(), frozen.end(), out.begin())) result.settledBytesKept = false;
        if (settled > frozen.size())
            frozen.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(settled));
    }
    encoder.finish();
    if (!std::equal(frozen.begin(), frozen.end(), out.begin())) result.settledBytesKept = false;
    // After finish() nothing is pending, so every byte of the stream counts as settled.
    EXPECT_EQ(encoder.settledSize(), out.size());
    return result;
}

TEST(RangeEncoder, DecoderReadsBackEverySymbolAndExactlyTheWrittenBits) {
    Random random(11);
    size_t carries = 0;
    size_t carriesPastFF = 0;
    for (const ModelParameters& parameters : kModels) {
        for (const Draw& draw : kDraws) {
            // Short sequences end in every state; long ones go through many
            // renormalisations and halvings.
            for (size_t count : {0u, 1u, 2u, 7u, 3000u}) {
                std::vector<uint32_t> symbols(count);
                for (size_t i = 0; i < count; ++i)
                    symbols[i] = draw.pick(random, parameters.symbolCount, i);
                const Encoded encoded = encodeSymbols(parameters, symbols);
                carries += encoded.carries;
                carriesPastFF += encoded.carriesPastFF;
                SCOPED_TRACE(std::string(parameters.name) + ", " + draw.name + ", " +
                             std::to_string(count));
                EXPECT_TRUE(encoded.settledBytesKept);

                ByteSource source(encoded.stream.data(),
                                  static_cast<uint32_t>(encoded.stream.size()));
                RangeDecoder decoder;
                decoder.input.attach(source);
                decoder.startDecoder();
                FrequencyModel model;
                model.init(parameters);
                for (size_t i = 0; i < count; ++i) {
                    // The encoder side never calls update(), so the decoder's model must adapt
                    // after each symbol the way encode() adapts the encoder's; otherwise later
                    // symbols would be looked up in different counts.
                    const uint32_t s = decoder.decodeSymbol(model);
                    model.update(s);
                    ASSERT_EQ(s, symbols[i]) << "symbol " << i;
                }
                // The stream holds every bit the decoder reads and nothing more.
                EXPECT_FALSE(source.exhausted());
                EXPECT_EQ(source.position(), encoded.stream.size());
            }
        }
    }
    // The cases above do carry into written bytes, also across 0xFF bytes.
    EXPECT_GT(carries, 0u);
    EXPECT_GT(carriesPastFF, 0u);
}

TEST(RangeEncoder, UniformBytesComeBackThroughTheModelByteDecoder) {
    Bytes values;
    for (int v = 0; v < 256; ++v) values.push_back(static_cast<uint8_t>(v));
    // 256 single values, then each value three times from 255 down: 1024 bytes in all, with
    // repeats and a falling order.
    for (int v = 255; v >= 0; --v) values.insert(values.end(), 3, static_cast<uint8_t>(v));
    Bytes stream;
    RangeEncoder encoder(&stream);
    for (uint8_t v : values) encoder.encodeUniformByte(v);
    encoder.finish();

    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    RangeDecoder decoder;
    decoder.input.attach(source);
    decoder.startDecoder();
    FrequencyModel bogus;
    bogus.init(kBogusModel);
    for (size_t i = 0; i < values.size(); ++i) {
        // Each byte written with encodeUniformByte() must come back in order through
        // decodeModelByte() with the bogus model.
        ASSERT_EQ(decoder.decodeModelByte(bogus), values[i]) << i;
    }
    EXPECT_EQ(source.position(), stream.size());
}

TEST(RangeEncoder, CumulativeFrequencyCountsEverySymbolBelow) {
    Random random(12);
    FrequencyModel model;
    model.init(kBucketModels[6]);
    // 5000 updates spread over symbols 1 to 128 move the counts away from their initial values
    // before the sums are checked.
    for (int i = 0; i < 5000; ++i) model.update(1 + random.below(128));
    uint32_t expected = 0;
    // cumulativeBelow(s) must equal the sum of frequencies[1..s-1], which is 0 for symbol 1; the
    // running sum after the last symbol must equal the model's total.
    for (uint32_t s = 1; s <= model.symbolCount; ++s) {
        EXPECT_EQ(RangeEncoder::cumulativeBelow(model, s), expected) << s;
        expected += model.frequencies[s];
    }
    EXPECT_EQ(expected, model.total);
}

}  // namespace
}  // namespace saddlebag
