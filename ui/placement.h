#pragma once
// Where the dialog goes: centred on a reference rectangle, kept inside the
// work area.
#include <cstdint>

namespace saddlebag {

struct ScreenRect {
    int32_t left, top, right, bottom;
};

struct ScreenPoint {
    int32_t x, y;
};

// The top-left corner of a window of `width` × `height` centred on
// `reference` (halves truncated towards zero), then moved inside `area`. A
// window larger than the area keeps to its left and top edges.
ScreenPoint centeredPosition(const ScreenRect& reference, const ScreenRect& area, int32_t width,
                             int32_t height);

}  // namespace saddlebag
