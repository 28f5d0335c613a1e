// The licence text streamed into the rich-edit control, and the logo made
// from a bitmap file in the payload.
#include <richedit.h>

#include <cstring>
#include <memory>
#include <new>

#include "ui/license_stream.h"
#include "ui/logo_layout.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

void WizardDialog::streamLicense(int controlId, const Text& text) {
    LicenseCursor cursor{text.data(), text.size()};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&cursor);
    stream.dwError = 0;
    stream.pfnCallback = licenseChunk;
    SendDlgItemMessageA(dialogWindow, controlId, EM_STREAMIN, SF_RTF,
                        reinterpret_cast<LPARAM>(&stream));
}

DWORD CALLBACK WizardDialog::licenseChunk(DWORD_PTR cookie, LPBYTE buffer, LONG requested,
                                          LONG* delivered) {
    *delivered = takeLicenseChunk(*reinterpret_cast<LicenseCursor*>(cookie), buffer, requested);
    return 0;
}

HBITMAP WizardDialog::loadLogoBitmap(const char* entryName) {
    uint32_t size = 0;
    EntryBuffer file = readEntry(entryName, &size);
    LogoLayout layout;
    if (!file || !readLogoLayout(file.get(), size, &layout)) return nullptr;

    // The description goes to the platform from an aligned copy.
    std::unique_ptr<uint32_t[]> description(new (std::nothrow)
                                                uint32_t[(layout.descriptionBytes + 3) / 4]);
    if (!description) return nullptr;
    std::memcpy(description.get(), file.get() + kLogoHeaderOffset, layout.descriptionBytes);

    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(description.get()),
                                      DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr) return nullptr;
    if (pixels == nullptr) {
        DeleteObject(bitmap);
        return nullptr;
    }
    // The bitmap keeps the file's row order, bottom-up or top-down, so the
    // rows go across in one block.
    std::memcpy(pixels, file.get() + layout.pixelOffset, layout.copyBytes);
    return bitmap;
}

}  // namespace saddlebag
