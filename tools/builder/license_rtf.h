#pragma once
// The licence the dialog shows is RTF; a licence written as plain text is
// turned into RTF here.
#include <string>

namespace saddlebag::builder {

// `content` as it is when it is RTF already; otherwise RTF of `ansi` (the
// content in `codePage`) with its paragraphs kept and its other characters
// escaped.
std::string licenseAsRtf(const std::string& content, const std::string& ansi, unsigned codePage);

}  // namespace saddlebag::builder
