#pragma once
// The dialog is per-monitor DPI aware: Windows scales its template, fonts and
// frame, but a bitmap is shown at its own size in pixels. This scales such a
// bitmap by the window's DPI over 96, so the logo keeps its place in the
// layout at 144 or 192 DPI.
#include <windows.h>

namespace saddlebag {

// The DPI of `window`: GetDpiForWindow where Windows has it (10, 1607 on),
// the system's otherwise.
UINT windowDpi(HWND window);

// `bitmap` scaled by dpi / 96 as a new bitmap, `bitmap` deleted; `bitmap`
// itself at 96 DPI or when scaling fails.
HBITMAP scaleBitmapForDpi(HBITMAP bitmap, UINT dpi);

}  // namespace saddlebag
