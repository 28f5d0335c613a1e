/*
 * Decides whether the installer may run. It searches the program's own manifest resource for the
 * UTF-8 active-code-page element. When that element is present but the code page in force is
 * another, it refuses, showing a fixed message unless silent.
 */
#include "app/code_page_check.h"

#include <cstring>

namespace saddlebag {

namespace {

constexpr UINT kUtf8CodePage = 65001;
const char kUtf8Element[] = ">UTF-8</activeCodePage>";

}  // namespace

bool manifestAsksForUtf8(HINSTANCE instance) {
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const char* text = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (text == nullptr) return false;
    DWORD size = SizeofResource(instance, found);
    const size_t elementLength = sizeof kUtf8Element - 1;
    // A plain byte search of the whole resource, case included. A resource shorter than the
    // element runs no iteration; for a 100-byte resource, i goes from 0 to 77.
    for (DWORD i = 0; i + elementLength <= size; ++i) {
        if (std::memcmp(text + i, kUtf8Element, elementLength) == 0) return true;
    }
    return false;
}

bool codePageHonoured(HINSTANCE instance, bool silent) {
    if (GetACP() == kUtf8CodePage || !manifestAsksForUtf8(instance)) return true;
    // The product's own texts would show garbled here: a fixed English text.
    if (!silent) {
        MessageBoxA(nullptr,
                    "This installer needs Windows 10 version 1903 or later: its file names and "
                    "texts are Unicode (UTF-8), and this system does not run programs in that "
                    "code page. Nothing was installed.",
                    "Setup", MB_OK | MB_ICONSTOP);
    }
    return false;
}

}  // namespace saddlebag
