// Encoder to decoder: any input compressed by the host tools' encoder decodes
// back to itself, and the encoder gives the same stream however its input is
// split into write() calls.
#include <cstring>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "fuzz/fuzz_support.h"
#include "io/byte_source.h"

using namespace saddlebag;

namespace {

class QuietOwner final : public DecodeOwner {
public:
    void reportProgress() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream = compressBuffer(data, size);

    // The same input in three pieces.
    std::vector<uint8_t> pieced;
    {
        StreamEncoder encoder([&pieced](const uint8_t* bytes, size_t count) {
            pieced.insert(pieced.end(), bytes, bytes + count);
            return true;
        });
        size_t first = size / 3;
        size_t second = size - first;
        FUZZ_CHECK(encoder.write(data, first));
        FUZZ_CHECK(encoder.write(data + first, second / 2));
        FUZZ_CHECK(encoder.write(data + first + second / 2, second - second / 2));
        FUZZ_CHECK(encoder.finish());
        FUZZ_CHECK(encoder.bytesIn() == size);
        FUZZ_CHECK(encoder.bytesOut() == pieced.size());
    }
    FUZZ_CHECK(pieced == stream);

    QuietOwner owner;
    BlockDecoder decoder(&owner);
    FUZZ_CHECK(decoder.hasBuffers());
    ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    std::vector<uint8_t> decoded(size + 1);
    uint32_t produced = 0;
    FUZZ_CHECK(
        decoder.decodeToMemory(source, decoded.data(), static_cast<uint32_t>(size), &produced));
    FUZZ_CHECK(produced == size);
    FUZZ_CHECK(size == 0 || std::memcmp(decoded.data(), data, size) == 0);
    return 0;
}
