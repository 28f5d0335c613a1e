// Our block-sorting codec next to libbz2 on the same three inputs, in one run:
// compression (ours vs libbz2 level 9) and decompression, with throughput and
// compressed sizes as counters.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/block_transform.h"
#include "io/byte_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each input is cut to 8,000,000 bytes, so throughput and sizes compare across the three inputs.
constexpr size_t kInputSize = 8 * 1000 * 1000;

Bytes readFile(const std::filesystem::path& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes;
    char buffer[65536];
    // gcount is tested rather than the stream's state, so the partial last chunk at end of file is
    // kept; a file that cannot be opened gives an empty result.
    while (bytes.size() < limit && in.read(buffer, sizeof buffer).gcount() > 0) {
        // The chunk is clipped to what the limit leaves: with limit 8,000,000, after 122 full
        // chunks (7,995,392 bytes) only 4,608 bytes of the next are taken.
        const size_t n = std::min<size_t>(static_cast<size_t>(in.gcount()), limit - bytes.size());
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// Headers under /usr/include in path order, cut at kInputSize.
Bytes textInput() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/include")) {
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            paths.push_back(entry.path());
    }
    // Directory iteration order is unspecified, so sorting keeps the text input the same from run
    // to run.
    std::sort(paths.begin(), paths.end());
    Bytes text;
    for (const auto& path : paths) {
        if (text.size() >= kInputSize) break;
        // Each file is read only up to the room left, so the total stops at exactly kInputSize
        // unless the headers run out first.
        const Bytes file = readFile(path, kInputSize - text.size());
        text.insert(text.end(), file.begin(), file.end());
    }
    return text;
}

// The first kInputSize bytes of the cmake executable.
Bytes binaryInput() {
    return readFile("/usr/bin/cmake", kInputSize);
}

Bytes randomInput() {
    std::mt19937 generator(20240601);  // the sequence is fixed by the standard
    Bytes bytes(kInputSize);
    // Each byte is the top 8 of the generator's 32 bits, so the input depends on the seed alone.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() >> 24);
    return bytes;
}

struct Input {
    std::string name;
    Bytes bytes;
    Bytes ours;    // our compressed stream
    Bytes libbz2;  // libbz2 level 9
};

Bytes compressLibbz2(const Bytes& data) {
    // Room for the input plus 1% plus 600 bytes, e.g. 8,080,600 for 8,000,000. size goes in as
    // that room and comes back as the length written.
    Bytes out(data.size() + data.size() / 100 + 600);
    unsigned int size = static_cast<unsigned int>(out.size());
    const int status =
        BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned int>(data.size()), 9, 0, 0);
    // Any failure yields an empty stream, which compressBz2 reports as an error.
    if (status != BZ_OK) return {};
    out.resize(size);
    return out;
}

bool decompressLibbz2(const Bytes& stream, Bytes& out) {
    // out must already have the original length; success needs the output to fill it exactly.
    unsigned int size = static_cast<unsigned int>(out.size());
    const int status =
        BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                   const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                                   static_cast<unsigned int>(stream.size()), 0, 0);
    return status == BZ_OK && size == out.size();
}

bool decompressOurs(const Bytes& stream, Bytes& out) {
    // A null owner means no progress calls. The constructor obtains the factor-9 buffers here,
    // inside every timed call.
    saddlebag::BlockDecoder decoder(nullptr);
    saddlebag::ByteSource source(stream.data(), static_cast<uint32_t>(stream.size()));
    uint32_t produced = 0;
    return decoder.decodeToMemory(source, out.data(), static_cast<uint32_t>(out.size()),
                                  &produced) &&
           produced == out.size();
}

std::vector<Input>& inputs() {
    // Built once on first use, before any benchmark runs, so reading files and making the
    // reference streams stay out of the timings. The elements never move afterwards, so the
    // pointers handed to the benchmarks stay valid.
    static std::vector<Input> all = [] {
        std::vector<Input> list;
        list.push_back({"text", textInput(), {}, {}});
        list.push_back({"binary", binaryInput(), {}, {}});
        list.push_back({"random", randomInput(), {}, {}});
        for (Input& input : list) {
            input.ours = saddlebag::compressBuffer(input.bytes.data(), input.bytes.size());
            input.libbz2 = compressLibbz2(input.bytes);
        }
        return list;
    }();
    return all;
}

void setCounters(benchmark::State& state, const Input& input, const Bytes& stream) {
    // Throughput counts input bytes for compression and decompression alike, so both directions
    // read on one scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
    state.counters["input"] = static_cast<double>(input.bytes.size());
    state.counters["compressed"] = static_cast<double>(stream.size());
    // Compressed over original: 2,000,000 of 8,000,000 gives 0.25.
    state.counters["ratio"] =
        static_cast<double>(stream.size()) / static_cast<double>(input.bytes.size());
}

void compressOurs(benchmark::State& state, const Input* input) {
    Bytes stream;
    for (auto _ : state) {
        stream = saddlebag::compressBuffer(input->bytes.data(), input->bytes.size());
        benchmark::DoNotOptimize(stream.data());
    }
    // The last timed result must equal the reference made at start-up, which checks that the
    // encoder gives the same bytes each time.
    if (stream != input->ours) state.SkipWithError("output differs between runs");
    setCounters(state, *input, stream);
    // Below 1 when our stream is smaller than libbz2's.
    state.counters["size_vs_libbz2"] =
        static_cast<double>(stream.size()) / static_cast<double>(input->libbz2.size());
}

void compressBz2(benchmark::State& state, const Input* input) {
    Bytes stream;
    for (auto _ : state) {
        stream = compressLibbz2(input->bytes);
        benchmark::DoNotOptimize(stream.data());
    }
    if (stream.empty()) state.SkipWithError("libbz2 failed");
    setCounters(state, *input, stream);
}

void decompressOursBench(benchmark::State& state, const Input* input) {
    Bytes out(input->bytes.size());
    bool ok = true;
    for (auto _ : state) {
        // The call stands before && ok so it runs on every iteration even after a failure; ok
        // stays false once any round trip fails.
        ok = decompressOurs(input->ours, out) && ok;
        benchmark::DoNotOptimize(out.data());
    }
    // The output is compared with the original once, after the loop, keeping the comparison out of
    // the timing.
    if (!ok || out != input->bytes) state.SkipWithError("round trip failed");
    setCounters(state, *input, input->ours);
}

void decompressBz2Bench(benchmark::State& state, const Input* input) {
    Bytes out(input->bytes.size());
    bool ok = true;
    for (auto _ : state) {
        ok = decompressLibbz2(input->libbz2, out) && ok;
        benchmark::DoNotOptimize(out.data());
    }
    if (!ok || out != input->bytes) state.SkipWithError("libbz2 round trip failed");
    setCounters(state, *input, input->libbz2);
}

// One full block of each shape that troubles naive rotation sorts: all bytes
// equal, a short period, a short period broken once, and random bytes.
struct SortShape {
    const char* name;
    Bytes block;
};

std::vector<SortShape>& sortShapes() {
    static std::vector<SortShape> shapes = [] {
        // One block at the encoder's largest size.
        constexpr size_t n = saddlebag::StreamEncoder::kMaxBlockSize;
        Bytes abc(n);
        for (size_t i = 0; i < n; ++i) abc[i] = static_cast<uint8_t>('a' + i % 3);
        Bytes broken = abc;
        // A single changed byte in the middle breaks the period-3 pattern.
        broken[n / 2] = 'z';
        Bytes random = randomInput();
        // The first n bytes of the same seeded sequence as the random input.
        random.resize(n);
        return std::vector<SortShape>{{"equal", Bytes(n, 'x')},
                                      {"abc", abc},
                                      {"abc-broken-once", broken},
                                      {"random", random}};
    }();
    return shapes;
}

void sortRotations(benchmark::State& state, const SortShape* shape) {
    saddlebag::RotationSorter sorter;
    // Receives the last column; only the returned origin is kept from optimisation.
    Bytes last(shape->block.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(sorter.sort(
            shape->block.data(), static_cast<uint32_t>(shape->block.size()), last.data()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape->block.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // Parses the benchmark flags before registration. inputs() is first called in the loop below,
    // so all input preparation happens here, outside any timed loop.
    benchmark::Initialize(&argc, argv);
    for (const Input& input : inputs()) {
        // Points into the static vector, which outlives every run.
        const Input* p = &input;
        benchmark::RegisterBenchmark(("compress/ours/" + input.name).c_str(), compressOurs, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("compress/libbz2-9/" + input.name).c_str(), compressBz2, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decompress/ours/" + input.name).c_str(), decompressOursBench,
                                     p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decompress/libbz2/" + input.name).c_str(),
                                     decompressBz2Bench, p)
            ->Unit(benchmark::kMillisecond);
    }
    for (const SortShape& shape : sortShapes()) {
        benchmark::RegisterBenchmark((std::string("rotation-sort/") + shape.name).c_str(),
                                     sortRotations, &shape)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
