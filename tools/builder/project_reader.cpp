/*
 * Turns one project file into a Project. run checks that the file exists, parses it as TOML, then
 * reads each top-level table in a fixed order. Every section reader writes into the shared
 * project_ and reports through the shared diagnostics_, which throws at the first error and
 * collects warnings. Earlier sections steer later ones: [build] sets the code page that
 * payloadText converts to and the fixed time that fileTime returns.
 */
#include "tools/builder/project_reader.h"

#include <fstream>
#include <sstream>

#include "tools/builder/ansi_encoding.h"
#include "tools/builder/file_time.h"

namespace saddlebag::builder {

namespace fs = std::filesystem;

namespace {

// Every placeholder the installer replaces.
const char* const kPlaceholders[] = {"UninstallCommand",  "UninstallLog",       "ProductMenu",
                                     "ProductPath",       "ProductName",        "CompanyName",
                                     "ProductVersion",    "CommonProgramsMenu", "CommonStartMenu",
                                     "CommonStartupMenu", "UserProgramsMenu",   "UserStartMenu",
                                     "UserStartupMenu",   "DesktopPath",        "FontsPath",
                                     "MyDocumentsPath",   "SystemPath",         "WindowsPath",
                                     "TempPath",          "ProgramsPath",       "CommonFiles"};

}  // namespace

// projectDir_ is the folder part of the path as given, so a bare file name gives an empty folder
// and relative sources resolve against the current directory.
ProjectReader::ProjectReader(const std::string& path, const LoadOptions& options)
    : options_(options), diagnostics_(path) {
    project_.file = path;
    projectDir_ = fs::path(path).parent_path();
}

Project ProjectReader::run() {
    std::error_code error;
    // With an error_code these queries return false instead of throwing, so any failure is
    // reported as "not a file" or "no such file", with no position.
    if (!fs::is_regular_file(project_.file, error)) {
        throw ProjectError(
            Diagnostic{project_.file, 0, 0, "",
                       fs::exists(project_.file, error) ? "not a file" : "no such file"});
    }
    std::string content = readFile(project_.file);
    toml::table root;
    try {
        root = toml::parse(content, project_.file);
    } catch (const toml::parse_error& e) {
        throw ProjectError(Diagnostic{project_.file, static_cast<uint32_t>(e.source().begin.line),
                                      static_cast<uint32_t>(e.source().begin.column), "",
                                      "not valid TOML: " + std::string(e.description())});
    }
    Settings s(diagnostics_, root, "");
    s.allowOnly({"product", "install", "dialog", "uninstall", "build", "language", "component"});
    // [build] is read first: payloadText in every later section converts to project_.codePage, and
    // fileTime relies on fixedTime_ being set here.
    readBuild(root);
    readProduct(root);
    readInstall(root);
    readDialog(root);
    readUninstall(root);
    readLanguages(root);
    readComponents(root);
    // Appended after every declared component, so the uninstall information is the last component.
    addUninstallComponent();
    project_.warnings = diagnostics_.takeWarnings();
    // project_ is moved out, so run is meant to be called once per reader, as loadProject does.
    return std::move(project_);
}

std::string ProjectReader::payloadText(const Settings& s, const std::string& key,
                                       const std::string& utf8, bool expanded, unsigned codePage) {
    // A NUL is refused before conversion. toAnsi reports a failure in `bad`, either the marker
    // "invalid UTF-8" or the character the code page lacks, and that choice picks the message.
    if (utf8.find('\0') != std::string::npos) s.fail(key, "a text cannot hold a NUL character");
    std::string bad;
    std::optional<std::string> ansi = toAnsi(utf8, codePage, &bad);
    if (!ansi) {
        s.fail(key, bad == "invalid UTF-8"
                        ? std::string("the text is not valid UTF-8")
                        : "the character \"" + bad + "\" does not exist in code page " +
                              std::to_string(codePage) + " (see [build] codepage)");
    }
    // Placeholders are checked on the UTF-8 original, and only for texts the installer expands.
    if (expanded) checkPlaceholders(s, key, utf8);
    return *ansi;
}

void ProjectReader::checkPlaceholders(const Settings& s, const std::string& key,
                                      const std::string& text) {
    // Each "${" starts a candidate and the search resumes two characters later; an unclosed "${"
    // ends the scan. Names match case-sensitively, so ${productname} warns as unknown. The silent
    // warning depends on project_.silent as it stands when this text is read.
    for (size_t at = text.find("${"); at != std::string::npos; at = text.find("${", at + 2)) {
        size_t end = text.find('}', at);
        if (end == std::string::npos) break;
        std::string name = text.substr(at + 2, end - at - 2);
        bool known = false;
        for (const char* p : kPlaceholders) known = known || name == p;
        if (!known) {
            warn(s.node(key), s.setting(key),
                 "unknown placeholder ${" + name + "}: the installer keeps it as it is");
        } else if (name == "ProductMenu" && project_.silent) {
            warn(s.node(key), s.setting(key),
                 "${ProductMenu} is empty in a silent installation, where no program group is "
                 "chosen; name the folder, e.g. ${CommonProgramsMenu}\\...");
        }
    }
}

std::string ProjectReader::sourcePath(const Settings& s, const std::string& key,
                                      const std::string& written) {
    std::string path = written;
    const char* arch = options_.arch == Arch::X64 ? "x64" : "x86";
    const char* platform = options_.arch == Arch::X64 ? "win64" : "win32";
    // Each replacement moves `at` past the inserted value, so the value is never rescanned. With
    // Arch::X64, "bin/${Arch}/${Platform}/app.exe" becomes "bin/x64/win64/app.exe". An unclosed
    // "${Arch" yields the name "${Arch" and fails as unknown.
    for (size_t at = path.find("${"); at != std::string::npos; at = path.find("${", at)) {
        size_t end = path.find('}', at);
        std::string name =
            end == std::string::npos ? path.substr(at) : path.substr(at + 2, end - at - 2);
        const char* value = name == "Arch" ? arch : name == "Platform" ? platform : nullptr;
        if (value == nullptr) {
            s.fail(key, "unknown variable ${" + name +
                            "} in a source path (${Arch} and ${Platform} are known)");
        }
        path.replace(at, end - at + 1, value);
        at += std::char_traits<char>::length(value);
    }
    if (path.empty()) s.fail(key, "the source path is empty");
    // Absolute paths are kept and relative ones join projectDir_. fs::exists accepts a file or a
    // folder, and the error names the resolved path only for a relative one.
    fs::path resolved = fs::path(path).is_absolute() ? fs::path(path) : projectDir_ / path;
    std::error_code error;
    if (!fs::exists(resolved, error)) {
        s.fail(key, "no such file or folder: " + inQuotes(path) +
                        (fs::path(path).is_absolute() ? std::string()
                                                      : " (looked for " + resolved.string() + ")"));
    }
    return resolved.string();
}

void ProjectReader::readBuild(const toml::table& root) {
    const toml::table* build = rootTable(root, "build");
    if (build == nullptr) {
        fixedTime_ = fixedFileTime(nullptr, options_.sourceDateEpoch);
        return;
    }
    Settings s(diagnostics_, *build, "build");
    s.allowOnly({"codepage", "file_time"});
    if (auto cp = s.number("codepage")) {
        // The code page must lie in 1 to 65535, differ from 65001 and be accepted by
        // codePageSupported; zero or negative values fail here.
        if (*cp <= 0 || *cp > 65535 || *cp == 65001 ||
            !codePageSupported(static_cast<unsigned>(*cp))) {
            s.fail("codepage",
                   "expected a Windows ANSI code page such as 1252 (Western) or 1250 "
                   "(Central European); " +
                       std::to_string(*cp) + " is not one");
        }
        project_.codePage = static_cast<unsigned>(*cp);
    }
    fixedTime_ = fixedFileTime(&s, options_.sourceDateEpoch);
}

FileTimeValue ProjectReader::fileTime(const Settings& s, const std::string& path) const {
    // When fixedTime_ holds a value, every file record gets it. Otherwise the source's own
    // modification time is used, and a time a file record cannot carry fails at the action's
    // "file" setting.
    if (fixedTime_) return *fixedTime_;
    std::optional<FileTimeValue> time = sourceFileTime(path);
    if (!time) {
        s.fail("file", path + ": its modification time is outside the times a file can carry (" +
                           fileTimeRangeText() + "); set [build] file_time");
    }
    return *time;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Project loadProject(const std::string& path, const LoadOptions& options) {
    return ProjectReader(path, options).run();
}

}  // namespace saddlebag::builder
