#pragma once
// A folder of the test's own, removed with everything in it at the end.
#include <string>

namespace saddlebag::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `name` joined onto the folder with the platform's separator.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// The whole content of a file, or "<missing>" when it cannot be opened.
std::string readWholeFile(const std::string& path);
bool fileExists(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& content);

}  // namespace saddlebag::testing
