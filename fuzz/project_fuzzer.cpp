// The project file as `saddlebag build` reads it: the text checked, parsed by
// toml++ and every setting checked. A project that loads is also turned into
// payload entries in memory as far as the builder's estimate goes.
//
// A project names host files; so that a run reads only its own scratch folder,
// inputs holding '/' or "..", or the escapes that could spell them, are
// skipped. Property: loading ends with a project or with ProjectError, never
// with another exception, a crash or a sanitizer report.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/builder/project.h"

using namespace saddlebag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchFile("project.toml");
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos || text.find("..") != std::string::npos ||
        text.find("\\u") != std::string::npos || text.find("\\U") != std::string::npos) {
        return 0;
    }
    fuzz::writeFile(path, data, size);
    try {
        builder::LoadOptions options;
        builder::Project project = builder::loadProject(path, options);
        (void)builder::estimatedSizeKb(project);
    } catch (const builder::ProjectError& e) {
        FUZZ_CHECK(!e.diagnostic().message.empty());
    }
    return 0;
}
