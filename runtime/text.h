#pragma once
// The string type of the code the installer programs share with the host
// tools and tests. The programs are compiled with SADDLEBAG_LEAN_TEXT and get
// LeanText, which keeps them small; everything else gets the standard string,
// so the tools and tests pass and receive std::string as before.
#ifdef SADDLEBAG_LEAN_TEXT
#include "runtime/lean_text.h"
#else
#include <string>
#endif

namespace saddlebag {

#ifdef SADDLEBAG_LEAN_TEXT
using Text = LeanText;
#else
using Text = std::string;
#endif

}  // namespace saddlebag
