// Include/exclude patterns as `saddlebag build` applies them to a source tree.
// The input cut at zero bytes gives a pattern, a path and an exclude pattern.
//
// Properties: a path without wildcards matches itself, also behind "**/";
// "**/*" matches every path; a path is selected exactly when it is included
// and not excluded.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/builder/file_patterns.h"

using namespace saddlebag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces = fuzz::splitAtZeros(data, size);
    pieces.resize(std::max<size_t>(pieces.size(), 3));
    const std::string& pattern = pieces[0];
    const std::string& path = pieces[1];
    const std::string& exclude = pieces[2];

    bool included = builder::matchesPattern(pattern, path);
    bool excluded = builder::matchesPattern(exclude, path);
    FUZZ_CHECK(builder::selected({pattern}, {exclude}, path) == (included && !excluded));
    FUZZ_CHECK(builder::matchesPattern("**/*", path));
    if (!path.empty() && path.find_first_of("*?") == std::string::npos) {
        FUZZ_CHECK(builder::matchesPattern(path, path));
        FUZZ_CHECK(builder::matchesPattern("**/" + path, path));
    }
    return 0;
}
