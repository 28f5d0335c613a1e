/*
 * Finds a window's DPI and resizes a bitmap to match it. windowDpi prefers GetDpiForWindow, found
 * at run time, and falls back to the screen's vertical DPI, then 96. scaleBitmapForDpi stretches
 * the source into a new 32-bit DIB section. It deletes the source only once the copy is drawn, so
 * the caller owns exactly one of the two handles.
 */
#include "ui/dpi_scaling.h"

namespace saddlebag {

namespace {
constexpr UINT kDefaultDpi = 96;
}  // namespace

UINT windowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up by name, so the program still loads where user32 lacks the export.
    auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow != nullptr) {
        UINT dpi = dpiForWindow(window);
        // A 0 answer, as for an invalid window, falls through to the screen's DPI.
        if (dpi != 0) return dpi;
    }
    HDC screen = GetDC(nullptr);
    int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

HBITMAP scaleBitmapForDpi(HBITMAP bitmap, UINT dpi) {
    BITMAP source = {};
    if (bitmap == nullptr || dpi == kDefaultDpi || GetObjectA(bitmap, sizeof source, &source) == 0)
        return bitmap;
    // MulDiv rounds: a 100-pixel-wide logo becomes 150 pixels at 144 DPI and 125 at 120 DPI.
    const int width = MulDiv(source.bmWidth, static_cast<int>(dpi), kDefaultDpi);
    const int height = MulDiv(source.bmHeight, static_cast<int>(dpi), kDefaultDpi);
    if (width <= 0 || height <= 0) return bitmap;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height gives a bottom-up section; StretchBlt copies by coordinates, so a top-down
    // source keeps its orientation.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP scaled = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    bool drawn = false;
    if (scaled != nullptr && from != nullptr && to != nullptr) {
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        HGDIOBJ oldTo = SelectObject(to, scaled);
        // HALFTONE requires the brush origin to be set after the mode is chosen.
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);
        drawn = StretchBlt(to, 0, 0, width, height, from, 0, 0, source.bmWidth, source.bmHeight,
                           SRCCOPY) != FALSE;
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from != nullptr) DeleteDC(from);
    if (to != nullptr) DeleteDC(to);
    if (!drawn) {
        if (scaled != nullptr) DeleteObject(scaled);
        return bitmap;
    }
    // The source is deleted only after a successful draw; on any failure the caller still holds
    // it.
    DeleteObject(bitmap);
    return scaled;
}

}  // namespace saddlebag
