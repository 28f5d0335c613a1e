#include "tools/saddlebag/embedded_stubs.h"

// The images lie in the generated embedded_stub_images.cpp, between these
// labels; a missing image has both labels at one place.
extern "C" const char saddlebagStubX86Begin[] __asm__("saddlebag_stub_x86_begin");
extern "C" const char saddlebagStubX86End[] __asm__("saddlebag_stub_x86_end");
extern "C" const char saddlebagStubX64Begin[] __asm__("saddlebag_stub_x64_begin");
extern "C" const char saddlebagStubX64End[] __asm__("saddlebag_stub_x64_end");

namespace saddlebag::commands {

EmbeddedStub embeddedStub(bool x64) {
    const char* begin = x64 ? saddlebagStubX64Begin : saddlebagStubX86Begin;
    const char* end = x64 ? saddlebagStubX64End : saddlebagStubX86End;
    const char* origin = x64 ? SADDLEBAG_STUB_X64_ORIGIN : SADDLEBAG_STUB_X86_ORIGIN;
    auto size = static_cast<size_t>(end - begin);
    return EmbeddedStub{size == 0 ? nullptr : begin, size, origin};
}

}  // namespace saddlebag::commands
