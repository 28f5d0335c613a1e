// The installer is built without exceptions. The standard library's few error
// paths (a string grown past its maximum, an allocation that fails in a plain
// new) end the process here instead of throwing, so the exception runtime and
// its demangler stay out of the program. Reads of payload entries allocate with
// the nothrow forms and handle failure themselves.
#include <windows.h>

#include <cstdlib>
#include <new>

namespace {
// 1603, the installers' code for a failed run (the Windows Installer
// convention): whatever ends here did not complete, and 0 would say it had.
constexpr UINT kFailedExitCode = 1603;

[[noreturn]] void fail() {
    ExitProcess(kFailedExitCode);
}
}  // namespace

namespace std {
void __throw_bad_alloc() {
    fail();
}
void __throw_bad_array_new_length() {
    fail();
}
void __throw_length_error(const char*) {
    fail();
}
void __throw_logic_error(const char*) {
    fail();
}
void __throw_out_of_range(const char*) {
    fail();
}
void __throw_out_of_range_fmt(const char*, ...) {
    fail();
}
void __throw_invalid_argument(const char*) {
    fail();
}
void __throw_bad_function_call() {
    fail();
}
}  // namespace std

// Defined here, the library's object that holds it (and its unwind tables)
// stays out.
const std::nothrow_t std::nothrow{};

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) fail();
    return p;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

extern "C" void __cxa_pure_virtual() {
    fail();
}

// Without this the default terminate handler would bring in the demangler.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    fail();
}
}  // namespace __gnu_cxx
