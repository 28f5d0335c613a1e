#include "tools/builder/file_patterns.h"

#include <algorithm>
#include <filesystem>

namespace saddlebag::builder {

namespace {

std::vector<std::string> splitParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// One part against one pattern part. It backtracks only to the last "*" seen,
// so it takes at most (pattern length) x (part length) steps.
bool matchPart(const char* p, const char* s) {
    const char* starP = nullptr;
    const char* starS = nullptr;
    while (*s != '\0') {
        if (*p == '*') {
            starP = p++;
            starS = s;
        } else if (*p == '?' || *p == *s) {
            ++p;
            ++s;
        } else if (starP != nullptr) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// Whether the pattern's parts match the path's parts. Each pattern part is
// matched against the path's suffixes once, from the last part back: a "**"
// matches a suffix when the rest of the pattern matches it or any shorter
// one, so the work is (pattern parts) x (path parts) part matches however
// many "**" there are.
bool matchParts(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
    const size_t parts = path.size();
    // rest[s]: the pattern parts after the current one match path[s..].
    std::vector<char> rest(parts + 1, 0);
    rest[parts] = 1;
    std::vector<char> here(parts + 1, 0);
    for (size_t p = pattern.size(); p-- > 0;) {
        if (pattern[p] == "**") {
            here[parts] = rest[parts];
            for (size_t s = parts; s-- > 0;) here[s] = rest[s] || here[s + 1];
        } else {
            here[parts] = 0;
            for (size_t s = 0; s < parts; ++s)
                here[s] = rest[s + 1] && matchPart(pattern[p].c_str(), path[s].c_str());
        }
        rest.swap(here);
    }
    return rest[0] != 0;
}

}  // namespace

bool matchesPattern(const std::string& pattern, const std::string& relativePath) {
    if (pattern.find('/') == std::string::npos) {
        size_t slash = relativePath.rfind('/');
        std::string name =
            slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
        return pattern == "**" || matchPart(pattern.c_str(), name.c_str());
    }
    return matchParts(splitParts(pattern), splitParts(relativePath));
}

bool selected(const std::vector<std::string>& include, const std::vector<std::string>& exclude,
              const std::string& relativePath) {
    bool in = include.empty();
    for (const std::string& p : include) in = in || matchesPattern(p, relativePath);
    if (!in) return false;
    for (const std::string& p : exclude) {
        if (matchesPattern(p, relativePath)) return false;
    }
    return true;
}

std::vector<std::string> listTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (!it->is_regular_file()) continue;
        files.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace saddlebag::builder
