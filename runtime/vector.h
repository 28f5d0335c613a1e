#pragma once
// The growable array type of the code the installer programs share with the
// host tools and tests. The programs are compiled with SADDLEBAG_LEAN_TEXT and
// get LeanVector, which keeps them small; everything else gets the standard
// vector, so the tools and tests pass and receive std::vector as before.
#ifdef SADDLEBAG_LEAN_TEXT
#include "runtime/lean_vector.h"
#else
#include <vector>
#endif

namespace saddlebag {

#ifdef SADDLEBAG_LEAN_TEXT
template <class T>
using Vector = LeanVector<T>;
#else
template <class T>
using Vector = std::vector<T>;
#endif

}  // namespace saddlebag
