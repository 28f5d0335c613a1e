#pragma once
// printf-style formatting onto a stream: the commands write their reports to
// the stream they are given (standard output from main, a string in tests)
// with the column layouts that printf formats spell most plainly.
#include <cstdio>
#include <ostream>

namespace saddlebag::cli {

#if defined(__MINGW_PRINTF_FORMAT)
// MinGW's C++ library formats as the C standard says (%zu, %lld).
__attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
#elif defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void printTo(std::ostream& out, const char* format, ...);

}  // namespace saddlebag::cli
