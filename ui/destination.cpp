// The destination folder: the check that enables OK, the disk-space line,
// the folder browser and the read-only form.
#include <shlobj.h>

#include "engine/ansi_text.h"
#include "ui/controls.h"
#include "ui/path_text.h"
#include "ui/settings_check.h"
#include "ui/size_text.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

namespace {

// GetWindowTextA writes at most length characters plus a terminating zero, so the buffer is sized
// one byte over the reported length.
Text windowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    Text text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    return text.c_str();
}

using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Opens the browser at the current destination (a path) instead of its
// default folder.
int CALLBACK browserStarted(HWND browser, UINT message, LPARAM, LPARAM start) {
    // BFFM_INITIALIZED arrives once the browser window exists; `start` is the lParam that
    // browseForFolder set to the destination's characters, and wParam TRUE marks it as a path
    // rather than an item id list.
    if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

}  // namespace

// Reads the destination edit and hands it to decideSettings, along with the components, the
// uninstaller flag and callbacks for component sizes and drive space. Without a dialog, requiredKb
// and availableKb keep their earlier values.
bool WizardDialog::validateSettings() {
    // Without a dialog there is nothing to check: a silent run installs what
    // its payload selects.
    if (!IsWindow(dialogWindow)) return true;
    SpaceFigures figures;
    bool passes = decideSettings(
        components, noUninstaller, windowText(GetDlgItem(dialogWindow, control::kDestination)),
        [this](int n) { return componentSizeKb(n); }, freeSpaceKb, &figures);
    // The figures are kept even when the check fails, so the space line can still show why OK is
    // disabled.
    requiredKb = figures.requiredKb;
    availableKb = figures.availableKb;
    return passes;
}

void WizardDialog::refreshSpace() {
    // validateSettings runs first because it updates requiredKb and availableKb, which the line
    // built next displays.
    EnableWindow(GetDlgItem(dialogWindow, control::kOk), validateSettings() ? TRUE : FALSE);
    Text line = fillSpaceLine(localizedString(message::kSpaceLine),
                              formatSize(static_cast<uint32_t>(requiredKb)),
                              formatSize(static_cast<uint32_t>(availableKb)));
    SetDlgItemTextA(dialogWindow, control::kSpaceLine, line.c_str());
}

// GetDiskFreeSpaceExA is looked up at run time, so the older cluster-based call serves where
// kernel32 lacks it. A failing query answers 0, which fails the space check whenever any Kb is
// required.
int32_t WizardDialog::freeSpaceKb(const Text& path) {
    Text root = freeSpaceRoot(path);
    FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA");
    if (found != nullptr) {
        auto query = reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(found));
        ULARGE_INTEGER available;
        ULARGE_INTEGER total;
        // Only the first figure, the space free to the calling user, is used.
        if (!query(root.c_str(), &available, &total, nullptr)) return 0;
        return kbFromBytes(available.QuadPart);
    }
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &clusters))
        return 0;
    // Widened to 64 bits before multiplying: 8 sectors × 512 bytes × 1,000,000 free clusters is
    // 4,096,000,000 bytes, past any DWORD, and comes out as 4,000,000 Kb.
    return kbFromBytes(uint64_t{sectorsPerCluster} * bytesPerSector * freeClusters);
}

void WizardDialog::onBrowse() {
    Text title = localizedString(message::kBrowseTitle);
    // The browser starts at the folder the edit shows, typed or not.
    Text folder = windowText(GetDlgItem(dialogWindow, control::kDestination));
    // On cancel, or when the choice has no file-system path, productPath and the edit stay as they
    // were.
    if (!browseForFolder(title, folder, dialogWindow)) return;
    productPath = trimBackslashes(folder, false, true);
    // With addedFolder "Tool", the edit shows the chosen folder followed by "\Tool".
    if (!addedFolder.empty()) productPath += "\\" + addedFolder;
    // Its change notification refreshes the disk-space line.
    SetDlgItemTextA(dialogWindow, control::kDestination, productPath.c_str());
}

// `destination` is assigned only after SHBrowseForFolderA returns, so the pointer passed in lParam
// stays valid while browserStarted uses it. The answer is true only when the chosen item maps to a
// file-system path.
bool WizardDialog::browseForFolder(const Text& title, Text& destination, HWND owner) {
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = nullptr;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = browserStarted;
    info.lParam = reinterpret_cast<LPARAM>(destination.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen == nullptr) return false;

    // Larger than MAX_PATH, the size SHGetPathFromIDListA may write.
    char path[1040] = {};
    bool found = SHGetPathFromIDListA(chosen, path) != FALSE;
    if (found) destination = path;
    // The shell allocated the id list, so it goes back through the shell's allocator whether or
    // not a path was found.
    IMalloc* shellAllocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&shellAllocator))) {
        shellAllocator->Free(chosen);
        shellAllocator->Release();
    }
    return found;
}

// Used for a fixed product path and on the installation page. Only widths and heights of the
// screen rectangles are used, so no conversion to client coordinates is needed; SWP_NOMOVE keeps
// the edit's position.
void WizardDialog::fixDestination() {
    ShowWindow(GetDlgItem(dialogWindow, control::kBrowse), SW_HIDE);
    HWND destination = GetDlgItem(dialogWindow, control::kDestination);
    SendMessageA(destination, EM_SETREADONLY, 1, 0);
    RECT list;
    RECT edit;
    GetWindowRect(GetDlgItem(dialogWindow, control::kComponentList), &list);
    GetWindowRect(destination, &edit);
    SetWindowPos(destination, nullptr, 0, 0, list.right - list.left, edit.bottom - edit.top,
                 SWP_NOMOVE);
}

}  // namespace saddlebag
