/*
 * Supports the fuzz targets. It keeps one scratch folder per process, created on the first
 * scratchFile call and removed by its static destructor at normal exit. It also writes and reads
 * whole files, cuts input at zero bytes, and reports a failed property before aborting.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace saddlebag::fuzz {

namespace {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer. Failing
        // to create the folder aborts the run.
        std::string pattern = (fs::temp_directory_path() / "saddlebag-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The error is dropped so the destructor never throws at exit.
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

std::string scratchFile(const char* name) {
    // A function-local static, so the folder is made only when a target first asks for a file.
    static ScratchFolder folder;
    return folder.path() + "/" + name;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Checked after the write, so a target never goes on with a partial file.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::vector<std::string> splitAtZeros(const uint8_t* data, size_t size) {
    // Starting with one piece is what makes empty input give one empty piece. Adjacent zeros give
    // empty pieces: "a\0\0b" gives {"a", "", "b"}.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back() += static_cast<char>(data[i]);
        }
    }
    return pieces;
}

void propertyFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace saddlebag::fuzz
