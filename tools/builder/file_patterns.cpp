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

// One part against one pattern part, with backtracking over '*'.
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

bool matchParts(const std::vector<std::string>& pattern, size_t pi,
                const std::vector<std::string>& path, size_t si) {
    if (pi == pattern.size()) return si == path.size();
    if (pattern[pi] == "**") {
        for (size_t skip = si; skip <= path.size(); ++skip) {
            if (matchParts(pattern, pi + 1, path, skip)) return true;
        }
        return false;
    }
    return si < path.size() && matchPart(pattern[pi].c_str(), path[si].c_str()) &&
           matchParts(pattern, pi + 1, path, si + 1);
}

}  // namespace

bool matchesPattern(const std::string& pattern, const std::string& relativePath) {
    if (pattern.find('/') == std::string::npos) {
        size_t slash = relativePath.rfind('/');
        std::string name =
            slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
        return pattern == "**" || matchPart(pattern.c_str(), name.c_str());
    }
    return matchParts(splitParts(pattern), 0, splitParts(relativePath), 0);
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
