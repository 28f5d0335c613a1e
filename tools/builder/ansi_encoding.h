#pragma once
// Project files are UTF-8; the installer reads every text in the ANSI code page
// of the machine it runs on. The builder converts each text once, to the code
// page the project names, and refuses characters that page cannot hold rather
// than guessing a replacement.
#include <optional>
#include <string>

namespace saddlebag::builder {

// A project that chooses UTF-8 keeps its texts as they are; the builder then
// marks the carried setup.exe to run with UTF-8 as its ANSI code page.
constexpr unsigned kUtf8CodePage = 65001;

// True when `codePage` (a Windows code page number such as 1252) can be
// converted to on this host.
bool codePageSupported(unsigned codePage);

// `utf8` in `codePage`. Nothing when the text is not valid UTF-8 or holds a
// character the page lacks; `bad` then receives that character as UTF-8 (or
// "invalid UTF-8").
std::optional<std::string> toAnsi(const std::string& utf8, unsigned codePage, std::string* bad);

// `ansi` in UTF-8, for showing payload texts; bytes the page does not define
// come out as U+FFFD.
std::string fromAnsi(const std::string& ansi, unsigned codePage);

}  // namespace saddlebag::builder
