#pragma once
// A one-line progress display on standard error, shown only when standard error
// is a terminal and the work is large enough to be worth watching.
#include <cstdint>
#include <string>

namespace saddlebag::cli {

class Progress {
public:
    static constexpr uint64_t kWorthShowingBytes = 4u << 20;

    // `total` 0 means unknown: the display then counts bytes.
    Progress(std::string label, uint64_t total, bool enabled);
    ~Progress();

    void update(uint64_t done);
    void finish();

private:
    std::string label_;
    uint64_t total_;
    bool active_;
    int lastShown_ = -1;
};

}  // namespace saddlebag::cli
