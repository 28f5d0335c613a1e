// The block-sorting stream decoder on its own, both headers ("BZ0" + digit and
// "Res" + letter): decoded into memory as entries are read, and into a file as
// they are extracted.
//
// Property: decoding into a file with a limit gives the same answer and the
// same bytes as decoding into memory of that capacity, also when the stream
// fails part-way.
#include <cstring>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "fuzz/fuzz_support.h"
#include "io/byte_source.h"
#include "io/file_sink.h"

using namespace saddlebag;

namespace {

class QuietOwner final : public DecodeOwner {
public:
    void reportProgress() override { ++blocks; }
    int blocks = 0;
};

// More than a few blocks of output from a small input; both decodes stop
// there.
constexpr uint32_t kCapacity = 8u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchFile("decoded");
    static std::vector<uint8_t> memory(kCapacity);
    if (size > 0xFFFFFFFFu) return 0;

    QuietOwner owner;
    BlockDecoder decoder(&owner);
    FUZZ_CHECK(decoder.hasBuffers());
    ByteSource source(data, static_cast<uint32_t>(size));
    uint32_t produced = 0;
    bool decoded = decoder.decodeToMemory(source, memory.data(), kCapacity, &produced);
    FUZZ_CHECK(produced <= kCapacity);
    if (decoded) FUZZ_CHECK(size >= 4 && isStreamHeader(data));

    // A decoder of its own, as every read and extraction gets.
    BlockDecoder fileDecoder(&owner);
    FUZZ_CHECK(fileDecoder.hasBuffers());
    ByteSource again(data, static_cast<uint32_t>(size));
    uint64_t written = 0;
    bool complete;
    {
        FileSink sink(path.c_str());
        FUZZ_CHECK(sink.isOpen());
        complete = fileDecoder.decodeToFile(again, sink, &written, kCapacity);
        sink.flush();
        FUZZ_CHECK(!sink.failed());
    }
    FUZZ_CHECK(complete == decoded);
    FUZZ_CHECK(written == produced);
    std::string file = fuzz::readFile(path);
    FUZZ_CHECK(file.size() == produced);
    FUZZ_CHECK(std::memcmp(file.data(), memory.data(), produced) == 0);
    return 0;
}
