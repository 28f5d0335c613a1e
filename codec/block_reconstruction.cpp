#include "codec/block_reconstruction.h"

namespace saddlebag {

namespace {

// links[i] = the row that the walk visits after row i: start[c] plus the
// number of bytes c before position i, for c = transformed[i].
void buildLinks(const uint8_t* transformed, uint32_t n, uint32_t* links) {
    // Four sets of counters, so that runs of one byte do not make every
    // increment wait for the one before.
    uint32_t counts[4][256] = {};
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[0][transformed[i]];
        ++counts[1][transformed[i + 1]];
        ++counts[2][transformed[i + 2]];
        ++counts[3][transformed[i + 3]];
    }
    for (; i < n; ++i) ++counts[0][transformed[i]];
    // next[c] becomes the number of bytes smaller than c.
    uint32_t next[256];
    uint32_t sum = 0;
    for (uint32_t c = 0; c < 256; ++c) {
        next[c] = sum;
        sum += counts[0][c] + counts[1][c] + counts[2][c] + counts[3][c];
    }
    for (i = 0; i < n; ++i) links[i] = next[transformed[i]]++;
}

// The walk from `origin`, one row after the other, last byte first.
void walkFromOrigin(const uint8_t* transformed, uint32_t n, uint32_t origin, const uint32_t* links,
                    uint8_t* reconstructed) {
    uint32_t j = origin;
    for (uint32_t i = n; i-- != 0;) {
        reconstructed[i] = transformed[j];
        j = links[j];
    }
}

// The walk is one chain of dependent loads from a table too large for the
// caches, so it runs at memory latency. Instead the rows are cut into
// segments at evenly spaced start rows, and several segments are walked at
// once, each recording in links[] its segment and step for every row it
// visits. Once the order of the segments along the cycle is known, one pass
// over the rows puts every byte in its place.
constexpr uint32_t kMaxSegments = 1024;
constexpr int kWalkers = 16;
constexpr uint32_t kStartMark = 1u << 31;
constexpr unsigned kSegmentShift = 20;  // steps below, segment above
constexpr uint32_t kStepMask = (1u << kSegmentShift) - 1;
constexpr uint32_t kIdle = 0xFFFFFFFF;

// False when the walk from `origin` comes back to it before passing every
// row, as it does for a block that repeats itself (or a corrupt one); links[]
// is then spent.
bool walkInSegments(const uint8_t* transformed, uint32_t n, uint32_t origin, uint32_t* links,
                    uint8_t* reconstructed) {
    const uint32_t segments = n < kMaxSegments ? n : kMaxSegments;
    const uint32_t spacing = n / segments;
    uint32_t firstLink[kMaxSegments];
    uint32_t length[kMaxSegments];
    uint32_t successor[kMaxSegments];
    // Segment 0 starts at the origin: its first byte is the block's last.
    for (uint32_t g = 0; g < segments; ++g) {
        uint32_t row = origin + g * spacing;
        if (row >= n) row -= n;
        firstLink[g] = links[row];
        links[row] = kStartMark | (g << kSegmentShift);
    }

    struct Walker {
        uint32_t row;
        uint32_t segment;
        uint32_t step;
    };
    Walker walkers[kWalkers];
    uint32_t nextSegment = 0;
    int active = 0;
    for (Walker& walker : walkers) {
        if (nextSegment < segments) {
            walker = {firstLink[nextSegment], nextSegment, 1};
            ++nextSegment;
            ++active;
        } else {
            walker.segment = kIdle;
        }
    }
    while (active != 0) {
        for (Walker& walker : walkers) {
            if (walker.segment == kIdle) continue;
            const uint32_t link = links[walker.row];
            if ((link & kStartMark) == 0) {
                links[walker.row] = (walker.segment << kSegmentShift) | walker.step;
                ++walker.step;
                walker.row = link;
                continue;
            }
            // Reached the start of another segment (or of its own).
            length[walker.segment] = walker.step;
            successor[walker.segment] = (link & ~kStartMark) >> kSegmentShift;
            if (nextSegment < segments) {
                walker = {firstLink[nextSegment], nextSegment, 1};
                ++nextSegment;
            } else {
                walker.segment = kIdle;
                --active;
            }
        }
    }

    // The segments in the order the walk from the origin meets them; every
    // row must be among them.
    uint32_t top[kMaxSegments];
    uint32_t remaining = n;
    uint32_t g = 0;
    for (uint32_t k = 0; k < segments; ++k) {
        if (length[g] > remaining) return false;
        top[g] = remaining - 1;
        remaining -= length[g];
        g = successor[g];
        if (g == 0) break;
    }
    if (remaining != 0) return false;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t record = links[j] & ~kStartMark;
        reconstructed[top[record >> kSegmentShift] - (record & kStepMask)] = transformed[j];
    }
    return true;
}

}  // namespace

bool inverseTransform(const uint8_t* transformed, int32_t lastIndex, int32_t origin,
                      uint32_t* links, uint8_t* reconstructed) {
    if (lastIndex < 0) return true;
    if (origin < 0 || origin > lastIndex) return false;
    const uint32_t n = static_cast<uint32_t>(lastIndex) + 1;
    if (n > kMaxTransformSize) return false;
    buildLinks(transformed, n, links);
    if (walkInSegments(transformed, n, static_cast<uint32_t>(origin), links, reconstructed))
        return true;
    // The walk from the origin goes round a shorter cycle, and the block is
    // that cycle's bytes repeated: walk it one row at a time.
    buildLinks(transformed, n, links);
    walkFromOrigin(transformed, n, static_cast<uint32_t>(origin), links, reconstructed);
    return true;
}

void undoSpotBlock(uint8_t* block, int32_t lastIndex) {
    // The step after position p is 7915 + 17 d with d following this cycle.
    static constexpr uint8_t kNext[10] = {0, 4, 6, 1, 5, 9, 7, 3, 8, 2};
    uint32_t d = 1;
    for (int32_t pos = 8000; pos < lastIndex;) {
        block[pos] = static_cast<uint8_t>(block[pos] - 1);
        d = kNext[d];
        pos += static_cast<int32_t>(7915 + 17 * d);
    }
}

}  // namespace saddlebag
