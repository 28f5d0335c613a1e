/*
 * Gives `saddlebag build` the setup and uninstaller images linked into this binary, each being the
 * bytes between a begin label and an end label. between() turns a pair of labels into an
 * EmbeddedStub and maps a zero-length range to a null data pointer. Callers can then test data for
 * null and show origin in its place.
 */
#include "tools/saddlebag/embedded_stubs.h"

// The images lie in the generated embedded_stub_images.cpp, between these
// labels; a missing image has both labels at one place.
extern "C" const char saddlebagStubX86Begin[] __asm__("saddlebag_stub_x86_begin");
extern "C" const char saddlebagStubX86End[] __asm__("saddlebag_stub_x86_end");
extern "C" const char saddlebagStubX64Begin[] __asm__("saddlebag_stub_x64_begin");
extern "C" const char saddlebagStubX64End[] __asm__("saddlebag_stub_x64_end");
extern "C" const char saddlebagUninstX86Begin[] __asm__("saddlebag_uninst_x86_begin");
extern "C" const char saddlebagUninstX86End[] __asm__("saddlebag_uninst_x86_end");
extern "C" const char saddlebagUninstX64Begin[] __asm__("saddlebag_uninst_x64_begin");
extern "C" const char saddlebagUninstX64End[] __asm__("saddlebag_uninst_x64_end");

namespace saddlebag::commands {

namespace {
// The size is end minus begin. For example, labels 4096 bytes apart give size 4096 with data at
// begin, while labels at the same place give size 0 and null data.
EmbeddedStub between(const char* begin, const char* end, const char* origin) {
    auto size = static_cast<size_t>(end - begin);
    return EmbeddedStub{size == 0 ? nullptr : begin, size, origin};
}
}  // namespace

// true selects the x64 labels and origin; false selects the x86 ones.
EmbeddedStub embeddedStub(bool x64) {
    return x64 ? between(saddlebagStubX64Begin, saddlebagStubX64End, SADDLEBAG_STUB_X64_ORIGIN)
               : between(saddlebagStubX86Begin, saddlebagStubX86End, SADDLEBAG_STUB_X86_ORIGIN);
}

EmbeddedStub embeddedUninstaller(bool x64) {
    return x64 ? between(saddlebagUninstX64Begin, saddlebagUninstX64End,
                         SADDLEBAG_UNINST_X64_ORIGIN)
               : between(saddlebagUninstX86Begin, saddlebagUninstX86End,
                         SADDLEBAG_UNINST_X86_ORIGIN);
}

}  // namespace saddlebag::commands
