#include "ui/placement.h"

namespace saddlebag {

namespace {
// Past the far edge first, then the near edge, so that a window larger than
// the area always starts at its near edge, wherever the reference lies.
int32_t clampAxis(int32_t position, int32_t size, int32_t low, int32_t high) {
    if (position > high - size) position = high - size;
    if (position < low) position = low;
    return position;
}
}  // namespace

ScreenPoint centeredPosition(const ScreenRect& reference, const ScreenRect& area, int32_t width,
                             int32_t height) {
    int32_t left = (reference.left + reference.right) / 2 - width / 2;
    int32_t top = (reference.top + reference.bottom) / 2 - height / 2;
    return ScreenPoint{clampAxis(left, width, area.left, area.right),
                       clampAxis(top, height, area.top, area.bottom)};
}

}  // namespace saddlebag
