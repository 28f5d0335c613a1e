/*
 * Picks a hidden temporary name beside the destination (a dot, the file name, ".partial-" and the
 * process id) for the caller to write. commit renames that file over the destination. The
 * destructor removes the temporary file when commit never succeeded. Standard output skips all of
 * this.
 */
#include "tools/cli/output_target.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tools/cli/command_error.h"

namespace saddlebag::cli {

namespace fs = std::filesystem;

OutputTarget::OutputTarget(const std::string& path, bool force) : path_(path) {
    if (isStandardOutput()) return;
    std::error_code error;
    // symlink_status also sees a dangling link, so any existing name, even a broken link, counts
    // as taken unless forced.
    if (!force && fs::symlink_status(path, error).type() != fs::file_type::not_found) {
        throw CommandError(path + ": already exists (use -f to replace it)");
    }
    if (fs::is_directory(path, error)) throw CommandError(path + ": is a folder");
    fs::path target(path);
    std::string name = target.filename().string();
    temporaryPath_ =
        (target.parent_path() / ("." + name + ".partial-" + std::to_string(::getpid()))).string();
}

OutputTarget::~OutputTarget() {
    if (!committed_ && !temporaryPath_.empty()) {
        std::error_code error;
        fs::remove(temporaryPath_, error);
    }
}

void OutputTarget::commit() {
    if (isStandardOutput()) return;
    std::error_code error;
    // committed_ is set only after the rename succeeds, so after a failed rename the destructor
    // still removes the temporary file.
    fs::rename(temporaryPath_, path_, error);
    if (error) throw CommandError(path_ + ": cannot write: " + error.message());
    committed_ = true;
}

}  // namespace saddlebag::cli
