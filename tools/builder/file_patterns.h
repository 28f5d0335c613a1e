#pragma once
// Choosing files of a folder tree by patterns.
//
// Paths are relative to the tree and use '/'. In a pattern, "*" matches any
// characters but '/', "?" one character but '/', and a whole part "**"
// matches any number of folders (none included). A pattern without '/'
// matches the file's name at any depth ("*.txt"); one with '/' matches the
// whole relative path ("docs/*.txt", "build/**"). Matching is case-sensitive.
#include <string>
#include <vector>

namespace saddlebag::builder {

bool matchesPattern(const std::string& pattern, const std::string& relativePath);

// True when the path matches one of `include` (every path when `include` is
// empty) and none of `exclude`.
bool selected(const std::vector<std::string>& include, const std::vector<std::string>& exclude,
              const std::string& relativePath);

// The regular files below `root` (following links to files, not to folders)
// as relative '/'-separated paths in ascending bytewise order: the same tree
// gives the same order on every machine.
std::vector<std::string> listTree(const std::string& root);

}  // namespace saddlebag::builder
