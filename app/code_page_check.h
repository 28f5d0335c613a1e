#pragma once
// Installers whose names and texts are UTF-8: the builder marks their manifest
// with the UTF-8 active code page, so that the ANSI functions the installer
// uses take UTF-8. Windows honours that from Windows 10 version 1903 on; where
// it did not, the installer must not run and write garbled names.
#include <windows.h>

namespace saddlebag {

// True when the program's own manifest asks for the UTF-8 code page.
bool manifestAsksForUtf8(HINSTANCE instance);

// False, after telling the user unless `silent`, when the manifest asks for
// UTF-8 and the code page in force is another.
bool codePageHonoured(HINSTANCE instance, bool silent);

}  // namespace saddlebag
