// A program on the installers' lean runtime that asks for more memory than
// there is, through plain new as the installers' code does: the runtime must
// end it with the installers' failure code, never with 0, which would report
// the failed installation as a success.
#include <windows.h>

#include <cstddef>
#include <new>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Volatile, so that the compiler cannot drop the unused allocation.
    volatile std::size_t most = static_cast<std::size_t>(-1) / 2;
    void* memory = ::operator new(most);
    ::operator delete(memory);
    return 0;
}
