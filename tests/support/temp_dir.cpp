/*
 * Gives each test a fresh folder under the system temp directory and removes it, with everything
 * inside, when the TempDir is destroyed. The helper functions below read and write whole files in
 * binary mode.
 */
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace saddlebag::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device device;
    // create_directory returns false when the name already exists, so the loop keeps drawing new
    // random numbers until it gets a folder nobody else has.
    for (;;) {
        fs::path candidate =
            fs::temp_directory_path() / ("saddlebag-test-" + std::to_string(device()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    // This uses the error_code overload, so a folder that cannot be removed does not make the
    // destructor throw.
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string TempDir::file(const std::string& name) const {
    return (fs::path(path_) / name).string();
}

std::string readWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // "<missing>" lets a test compare content directly, without first checking whether the file
    // exists.
    if (f == nullptr) return "<missing>";
    std::string content;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
    std::fclose(f);
    return content;
}

bool fileExists(const std::string& path) {
    return fs::exists(path);
}

void writeWholeFile(const std::string& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

}  // namespace saddlebag::testing
