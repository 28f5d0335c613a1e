#pragma once
// Incompressible test contents: the same bytes for the same seed on every run.
#include <cstddef>
#include <random>
#include <string>

namespace saddlebag::testing {

inline std::string noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

}  // namespace saddlebag::testing
