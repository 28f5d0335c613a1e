#pragma once
// What the fuzz targets share: a scratch folder for the files a target writes,
// the input cut into pieces, and a check that stops the run with a message
// when a property fails (libFuzzer saves the input as a crash).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace saddlebag::fuzz {

// `name` inside a folder of this process's own, removed when it exits.
std::string scratchFile(const char* name);

void writeFile(const std::string& path, const uint8_t* data, size_t size);
// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// The input cut at every zero byte: "a\0b" gives {"a", "b"}; empty input gives
// one empty piece.
std::vector<std::string> splitAtZeros(const uint8_t* data, size_t size);

[[noreturn]] void propertyFailed(const char* condition, const char* file, int line);

}  // namespace saddlebag::fuzz

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) saddlebag::fuzz::propertyFailed(#condition, __FILE__, __LINE__); \
    } while (0)
