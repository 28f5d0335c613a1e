#pragma once
// Where a command writes its result: a file or standard output ("-").
// A file is written under a temporary name beside its destination and renamed
// into place by commit(), so a failed command never leaves a partial file and
// never damages an existing one.
#include <string>

namespace saddlebag::cli {

class OutputTarget {
public:
    // Throws CommandError when `path` exists and `force` is not set.
    OutputTarget(const std::string& path, bool force);
    ~OutputTarget();  // removes the temporary file unless committed
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    bool isStandardOutput() const { return path_ == "-"; }
    const std::string& displayName() const { return path_; }
    // The file to write now: the temporary name, or "" for standard output.
    const std::string& writePath() const { return temporaryPath_; }

    // Moves the finished file into place; throws CommandError on failure.
    void commit();

private:
    std::string path_;
    std::string temporaryPath_;
    bool committed_ = false;
};

}  // namespace saddlebag::cli
