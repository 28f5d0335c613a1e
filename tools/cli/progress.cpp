/*
 * Rewrites one line of standard error with a percentage, or with whole megabytes when the total is
 * unknown, and writes only when the shown number changes.
 */
#include "tools/cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace saddlebag::cli {

Progress::Progress(std::string label, uint64_t total, bool enabled)
    : label_(std::move(label)),
      total_(total),
      active_(enabled && ::isatty(STDERR_FILENO) && (total == 0 || total >= kWorthShowingBytes)) {}

Progress::~Progress() {
    finish();
}

void Progress::update(uint64_t done) {
    if (!active_) return;
    if (total_ != 0) {
        // A done count past the total clamps to 100; e.g. 3 MiB of 12 MiB gives 25.
        int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
        if (percent == lastShown_) return;
        lastShown_ = percent;
        std::fprintf(stderr, "\r%s: %3d%%", label_.c_str(), percent);
    } else {
        int megabytes = static_cast<int>(done >> 20);
        if (megabytes == lastShown_) return;
        lastShown_ = megabytes;
        std::fprintf(stderr, "\r%s: %d MB", label_.c_str(), megabytes);
    }
    std::fflush(stderr);
}

void Progress::finish() {
    if (!active_) return;
    // A carriage return and the erase-line escape clear the line; active_ then turns false, so the
    // destructor's call does nothing.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    active_ = false;
}

}  // namespace saddlebag::cli
