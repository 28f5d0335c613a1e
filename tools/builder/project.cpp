/*
 * Reads a TOML project file into a Project, checking every setting and converting each text to the
 * project's ANSI code page, and writes a finished Project into a PayloadWriter. Loader::run reads
 * the top-level tables in a fixed order: [build] comes first because its code page and file time
 * are used by every later text and file record. The [install] table sets the silent flag before
 * any expanded text is checked, and the uninstall component is added last because its size value
 * sums the file records. Settings wraps one table with its dotted setting path, so each error and
 * warning names the setting and its position. Errors throw ProjectError at the first problem,
 * while warnings collect in the project and loading goes on.
 */
#include "tools/builder/project.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "engine/action_record_writer.h"
#include "engine/failure_texts.h"
#include "payload/entry_keys.h"
#include "payload/payload_writer.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/builder/builtin_texts.h"
#include "tools/builder/file_patterns.h"

namespace saddlebag::builder {

namespace fs = std::filesystem;

std::string Diagnostic::text(const std::string& kind) const {
    std::string out = file;
    if (line != 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
    out += ": ";
    if (!kind.empty()) out += kind + ": ";
    if (!setting.empty()) out += setting + ": ";
    return out + message;
}

namespace {

// Registry value type codes kept in an action record's valueType; kValueTypes maps the project's
// names to them and readRegistry switches on them to choose how the data bytes are encoded.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;
// Root key of every value that addUninstallComponent generates; it is the same number that "HKLM"
// maps to in kRoots.
constexpr uint32_t kLocalMachine = 0x80000002;
// ${ProductName} is left in this key text for the installer to expand; addUninstallComponent
// appends a backslash and the value name.
constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ProductName}";

// File attribute bits that readFiles ORs into a File record; with no attributes setting a file
// gets the archive bit alone.
constexpr uint32_t kAttributeReadOnly = 0x1;
constexpr uint32_t kAttributeHidden = 0x2;
constexpr uint32_t kAttributeSystem = 0x4;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeNormal = 0x80;

// The largest 32-bit value; readFiles refuses any content file whose size is above it.
constexpr uint64_t kMaxContentSize = 0xFFFFFFFFull;

// Every placeholder the installer replaces.
const char* const kPlaceholders[] = {"UninstallCommand",  "UninstallLog",       "ProductMenu",
                                     "ProductPath",       "ProductName",        "CompanyName",
                                     "ProductVersion",    "CommonProgramsMenu", "CommonStartMenu",
                                     "CommonStartupMenu", "UserProgramsMenu",   "UserStartMenu",
                                     "UserStartupMenu",   "DesktopPath",        "FontsPath",
                                     "MyDocumentsPath",   "SystemPath",         "WindowsPath",
                                     "TempPath",          "ProgramsPath",       "CommonFiles"};

// A name and its number for the small lookup tables below, which findName searches front to back
// and names() lists in messages.
struct NamedValue {
    const char* name;
    uint32_t value;
};

// Each root has a short and a long spelling with the same value; names() called with shortOnly
// drops the HKEY_ spellings so error messages list only the short ones.
const NamedValue kRoots[] = {{"HKCR", 0x80000000}, {"HKEY_CLASSES_ROOT", 0x80000000},
                             {"HKCU", 0x80000001}, {"HKEY_CURRENT_USER", 0x80000001},
                             {"HKLM", 0x80000002}, {"HKEY_LOCAL_MACHINE", 0x80000002},
                             {"HKU", 0x80000003},  {"HKEY_USERS", 0x80000003},
                             {"HKCC", 0x80000005}, {"HKEY_CURRENT_CONFIG", 0x80000005}};

const NamedValue kValueTypes[] = {{"REG_SZ", kRegSz},
                                  {"REG_EXPAND_SZ", kRegExpandSz},
                                  {"REG_BINARY", kRegBinary},
                                  {"REG_DWORD", kRegDword},
                                  {"REG_MULTI_SZ", kRegMultiSz}};

// British and American spellings map to the same show command, and findName is called
// case-insensitively on this table.
const NamedValue kShowCommands[] = {
    {"normal", 1}, {"maximised", 3}, {"maximized", 3}, {"minimised", 7}, {"minimized", 7}};

const NamedValue kAttributes[] = {
    {"read-only", kAttributeReadOnly}, {"readonly", kAttributeReadOnly},
    {"hidden", kAttributeHidden},      {"system", kAttributeSystem},
    {"archive", kAttributeArchive},    {"normal", kAttributeNormal}};

// Hotkey key names and their virtual-key codes; letters and digits are their
// own codes, F1 to F24 are 0x70 onwards.
const NamedValue kKeyNames[] = {
    {"space", 0x20},     {"pageup", 0x21}, {"pgup", 0x21},   {"pagedown", 0x22}, {"pgdn", 0x22},
    {"end", 0x23},       {"home", 0x24},   {"left", 0x25},   {"up", 0x26},       {"right", 0x27},
    {"down", 0x28},      {"insert", 0x2D}, {"ins", 0x2D},    {"delete", 0x2E},   {"del", 0x2E},
    {"tab", 0x09},       {"enter", 0x0D},  {"return", 0x0D}, {"escape", 0x1B},   {"esc", 0x1B},
    {"backspace", 0x08}, {"pause", 0x13}};

// Modifier bits that parseHotkey shifts into the high byte, above the virtual-key code in the low
// byte.
constexpr uint16_t kHotkeyShift = 0x01;
constexpr uint16_t kHotkeyControl = 0x02;
constexpr uint16_t kHotkeyAlt = 0x04;
constexpr uint16_t kHotkeyExtended = 0x08;

// Folds only ASCII A to Z; every other byte, including those of UTF-8 or ANSI characters, passes
// through unchanged, so folded comparisons and the duplicate check ignore case for Latin letters
// only.
std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Joins the table's names for a message as "a, b or c", with "or" before the last; kValueTypes
// gives "REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD or REG_MULTI_SZ", and with shortOnly set
// kRoots gives "HKCR, HKCU, HKLM, HKU or HKCC".
std::string names(const NamedValue* begin, const NamedValue* end, bool shortOnly) {
    std::vector<std::string> list;
    for (const NamedValue* v = begin; v != end; ++v) {
        if (!shortOnly || std::string(v->name).rfind("HKEY_", 0) != 0) list.push_back(v->name);
    }
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0) out += i + 1 == list.size() ? " or " : ", ";
        out += list[i];
    }
    return out;
}

// Linear search that returns the first entry whose name matches, or nullptr; with folded set both
// sides are lower-cased, so "hklm" finds "HKLM". Taking the array by reference lets N be deduced,
// so no length is passed.
template <size_t N>
const NamedValue* findName(const NamedValue (&table)[N], const std::string& name, bool folded) {
    for (const NamedValue& v : table) {
        if (folded ? lower(v.name) == lower(name) : name == v.name) return &v;
    }
    return nullptr;
}

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts the year from March, so January and February belong to the previous year and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // An era is 400 years, 146097 days; subtracting 399 first makes the division round negative
    // years down instead of toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1, where (153 * month + 2) / 5 gives the days before each
    // month; January has month index 10 and gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked through for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4
    // * 146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
FileTimeValue fileTimeOf(int64_t unixSeconds, uint32_t nanoseconds) {
    constexpr int64_t kEpochDifference = 11644473600;  // 1601 to 1970
    // Shifts the Unix seconds onto the 1601 epoch before scaling them.
    int64_t seconds = unixSeconds + kEpochDifference;
    // Times before 1601 clamp to 0; otherwise each second is ten million ticks plus the
    // nanoseconds in 100 ns steps, so Unix time 0 gives 116444736000000000 ticks, which are then
    // split into low and high 32-bit halves.
    uint64_t ticks =
        seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * 10000000u + nanoseconds / 100;
    return FileTimeValue{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

// The last-write time of a source file.
FileTimeValue sourceFileTime(const std::string& path) {
#ifdef _WIN32
    // On Windows the last-write FILETIME is read directly, with no conversion; if the call fails a
    // value-initialised FileTimeValue is returned.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(fs::path(path).wstring().c_str(), GetFileExInfoStandard, &data)) {
        return FileTimeValue{};
    }
    return FileTimeValue{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime};
#else
    // Elsewhere the stat modification time, in seconds and nanoseconds since 1970, goes through
    // fileTimeOf; if stat fails a value-initialised FileTimeValue is returned.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FileTimeValue{};
    return fileTimeOf(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
#endif
}

// Position of a node in the project file; 0 means unknown, and Diagnostic::text then prints no
// position.
struct Location {
    uint32_t line = 0;
    uint32_t column = 0;
};

// Takes the line and column where the node begins in the source; a null node gives 0, 0.
Location locationOf(const toml::node* node) {
    if (node == nullptr) return Location{};
    const toml::source_region& region = node->source();
    return Location{static_cast<uint32_t>(region.begin.line),
                    static_cast<uint32_t>(region.begin.column)};
}

class Loader;

// One table of the project, with the setting path its values are named by.
class Settings {
public:
    // Holds references to the loader and the table, so the table must outlive this object;
    // readLanguages builds its stand-alone English table as a local for exactly that span.
    Settings(Loader& loader, const toml::table& table, std::string path)
        : loader_(loader), table_(table), path_(std::move(path)) {}

    const toml::table& table() const { return table_; }
    const std::string& path() const { return path_; }
    // The dotted name used in messages: path "build" and key "codepage" give "build.codepage", and
    // an empty path (the root table) gives the key alone.
    std::string setting(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    // Returns nullptr for an absent key; the typed readers below use this to tell "not given"
    // apart from "given with the wrong type".
    const toml::node* node(const std::string& key) const { return table_.get(key); }

    // Refuses keys outside `allowed`: a misspelt setting is an error, not a
    // silently ignored line.
    void allowOnly(std::initializer_list<const char*> allowed) const;

    // Each typed reader returns nullopt (or nullptr) when the key is absent and throws through
    // fail when the value has another type, so callers may dereference the result of any key they
    // already know is present.
    std::optional<std::string> text(const std::string& key) const;
    std::optional<bool> flag(const std::string& key) const;
    std::optional<int64_t> number(const std::string& key) const;
    const toml::table* table(const std::string& key) const;
    // Text or array of texts.
    std::vector<std::string> texts(const std::string& key) const;

    // Both throw through Loader::fail and never return, which is what lets the code after a failed
    // check dereference optionals and pointers.
    [[noreturn]] void fail(const std::string& key, const std::string& message) const;
    [[noreturn]] void failHere(const std::string& message) const;

private:
    Loader& loader_;
    const toml::table& table_;
    std::string path_;
};

// Reads one project; run moves project_ out when it finishes, so each Loader serves a single load.
class Loader {
public:
    // Relative source paths are resolved against the project file's folder; for a bare file name
    // this folder is empty, so they resolve against the current directory.
    Loader(const std::string& path, const LoadOptions& options) : options_(options) {
        project_.file = path;
        projectDir_ = fs::path(path).parent_path();
    }

    Project run();

    // Throws at the first error, positioned at the given node; a null node gives position 0:0.
    [[noreturn]] void fail(const toml::node* at, const std::string& setting,
                           const std::string& message) const {
        Location where = locationOf(at);
        throw ProjectError(Diagnostic{project_.file, where.line, where.column, setting, message});
    }
    // Records a warning with its position in the project and lets loading go on.
    void warn(const toml::node* at, const std::string& setting, const std::string& message) {
        Location where = locationOf(at);
        project_.warnings.push_back(
            Diagnostic{project_.file, where.line, where.column, setting, message});
    }

    // A text for the payload in `codePage`; placeholders are checked when the
    // installer expands the text.
    std::string payloadText(const Settings& s, const std::string& key, const std::string& utf8,
                            bool expanded, unsigned codePage);
    // Uses the project's code page; language texts pass their own code page through the overload
    // above.
    std::string payloadText(const Settings& s, const std::string& key, const std::string& utf8,
                            bool expanded) {
        return payloadText(s, key, utf8, expanded, project_.codePage);
    }
    // A source file or folder named in the project, resolved against the
    // project's folder; it must exist.
    std::string sourcePath(const Settings& s, const std::string& key, const std::string& written);

private:
    void readBuild(const toml::table& root);
    void readProduct(const toml::table& root);
    void readInstall(const toml::table& root);
    void readDialog(const toml::table& root);
    void readUninstall(const toml::table& root);
    void readLanguages(const toml::table& root);
    void readLanguage(const Settings& s, std::set<int>& ids);
    void readComponents(const toml::table& root);
    void readAction(const Settings& s, ProjectComponent& component);
    void readFiles(const Settings& s, ProjectComponent& component);
    void readRegistry(const Settings& s, ProjectAction& action);
    void readShortcut(const Settings& s, ProjectAction& action);
    void addUninstallComponent();
    void checkPlaceholders(const Settings& s, const std::string& key, const std::string& text);
    // A fixed time from [build] file_time or from the options' source date epoch replaces every
    // file's own last-write time.
    FileTimeValue fileTime(const std::string& path) const {
        return fixedTime_ ? *fixedTime_ : sourceFileTime(path);
    }

    // fixedTime_ is empty when each file keeps its own time; displayIcon_ and uninstallInfo_ come
    // from [uninstall] and are used later by addUninstallComponent, and uninstallInfoNode_ is kept
    // only to position that function's warning.
    LoadOptions options_;
    Project project_;
    fs::path projectDir_;
    std::optional<FileTimeValue> fixedTime_;
    std::string displayIcon_ = "${UninstallCommand}";
    bool uninstallInfo_ = true;
    const toml::node* uninstallInfoNode_ = nullptr;
    // Where each component's destinations were first installed, for the
    // duplicate check: destination folded to lower case -> action and line.
    std::map<std::string, std::pair<std::string, uint32_t>> destinations_;
};

// Goes through the table's keys and fails at the first one not listed, naming every allowed key in
// the order given; the comparison is exact, so "Name" is refused where "name" is allowed.
void Settings::allowOnly(std::initializer_list<const char*> allowed) const {
    for (const auto& [key, value] : table_) {
        std::string name(key.str());
        bool known = false;
        for (const char* a : allowed) known = known || name == a;
        if (known) continue;
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        loader_.fail(&value, setting(name), "unknown setting (expected one of: " + list + ")");
    }
}

// Absent gives nullopt and a non-string fails, so a present key always yields its text.
std::optional<std::string> Settings::text(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_string()) fail(key, "expected a text in quotes");
    return std::string(n->as_string()->get());
}

std::optional<bool> Settings::flag(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_boolean()) fail(key, "expected true or false");
    return n->as_boolean()->get();
}

std::optional<int64_t> Settings::number(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_integer()) fail(key, "expected a whole number");
    return n->as_integer()->get();
}

const toml::table* Settings::table(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return nullptr;
    if (!n->is_table()) fail(key, "expected a table of settings");
    return n->as_table();
}

// A single text becomes a list of one; for an array each item must be a text, and an item that is
// not fails at that item's own position.
std::vector<std::string> Settings::texts(const std::string& key) const {
    const toml::node* n = node(key);
    std::vector<std::string> out;
    if (n == nullptr) return out;
    if (n->is_string()) {
        out.push_back(std::string(n->as_string()->get()));
        return out;
    }
    if (!n->is_array()) fail(key, "expected a text or a list of texts");
    for (const toml::node& item : *n->as_array()) {
        if (!item.is_string()) loader_.fail(&item, setting(key), "expected a list of texts");
        out.push_back(std::string(item.as_string()->get()));
    }
    return out;
}

// Points at the key's node when it exists and at the whole table otherwise, so "missing" errors
// are placed at the table.
void Settings::fail(const std::string& key, const std::string& message) const {
    loader_.fail(node(key) != nullptr ? node(key) : &table_, setting(key), message);
}

// Positions the error at the table itself and names it by its path alone.
void Settings::failHere(const std::string& message) const {
    loader_.fail(&table_, path_, message);
}

// Embedded NULs are refused before conversion; toAnsi fills `bad` with either the marker "invalid
// UTF-8" or the character the code page lacks, and each case gets its own message.
std::string Loader::payloadText(const Settings& s, const std::string& key, const std::string& utf8,
                                bool expanded, unsigned codePage) {
    if (utf8.find('\0') != std::string::npos) s.fail(key, "a text cannot hold a NUL character");
    std::string bad;
    std::optional<std::string> ansi = toAnsi(utf8, codePage, &bad);
    if (!ansi) {
        s.fail(key, bad == "invalid UTF-8"
                        ? std::string("the text is not valid UTF-8")
                        : "the character \"" + bad + "\" does not exist in code page " +
                              std::to_string(codePage) + " (see [build] codepage)");
    }
    // Placeholders are checked on the UTF-8 text, and only for texts the installer expands, after
    // the text has converted.
    if (expanded) checkPlaceholders(s, key, utf8);
    return *ansi;
}

// Scans each "${" to the next "}" and warns for every name not in kPlaceholders, once per
// occurrence; an unterminated "${" ends the scan. It depends on project_.silent, which readInstall
// sets before reading any expanded text. For example "${ProductPath}\${Foo}" warns about Foo only.
void Loader::checkPlaceholders(const Settings& s, const std::string& key, const std::string& text) {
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

// Replaces ${Arch} and ${Platform} by the target architecture, so "bin/${Arch}/app.exe" becomes
// "bin/x64/app.exe" for X64 and "bin/x86/app.exe" otherwise, then resolves the result against the
// project folder and fails if nothing exists there.
std::string Loader::sourcePath(const Settings& s, const std::string& key,
                               const std::string& written) {
    std::string path = written;
    const char* arch = options_.arch == Arch::X64 ? "x64" : "x86";
    const char* platform = options_.arch == Arch::X64 ? "win64" : "win32";
    for (size_t at = path.find("${"); at != std::string::npos; at = path.find("${", at)) {
        size_t end = path.find('}', at);
        // For an unterminated "${" the name is the rest of the path, "${" included, so it matches
        // neither variable and always fails.
        std::string name =
            end == std::string::npos ? path.substr(at) : path.substr(at + 2, end - at - 2);
        const char* value = name == "Arch" ? arch : name == "Platform" ? platform : nullptr;
        if (value == nullptr) {
            s.fail(key, "unknown variable ${" + name +
                            "} in a source path (${Arch} and ${Platform} are known)");
        }
        path.replace(at, end - at + 1, value);
        // Scanning resumes after the inserted value, so a replacement is never scanned again.
        at += std::char_traits<char>::length(value);
    }
    if (path.empty()) s.fail(key, "the source path is empty");
    // An absolute path is used as written; only a relative one is joined to the project folder,
    // and only then does the error message add where it looked.
    fs::path resolved = fs::path(path).is_absolute() ? fs::path(path) : projectDir_ / path;
    std::error_code error;
    // The error_code overload keeps a filesystem error from throwing; a path that cannot be
    // checked is reported as not found.
    if (!fs::exists(resolved, error)) {
        s.fail(key, "no such file or folder: " + inQuotes(path) +
                        (fs::path(path).is_absolute() ? std::string()
                                                      : " (looked for " + resolved.string() + ")"));
    }
    return resolved.string();
}

// Must run before every other reader, since the code page it sets is used by each later text
// conversion and the fixed time by each file record.
void Loader::readBuild(const toml::table& root) {
    const toml::table* build = Settings(*this, root, "").table("build");
    if (build == nullptr) {
        // Without a [build] table, the options' source date epoch, if given, still fixes all file
        // times.
        if (options_.sourceDateEpoch) fixedTime_ = fileTimeOf(*options_.sourceDateEpoch, 0);
        return;
    }
    Settings s(*this, *build, "build");
    s.allowOnly({"codepage", "file_time"});
    if (auto cp = s.number("codepage")) {
        // The code page must fit 1 to 65535 and be supported by codePageSupported, and 65001 is
        // refused outright.
        if (*cp <= 0 || *cp > 65535 || *cp == 65001 ||
            !codePageSupported(static_cast<unsigned>(*cp))) {
            s.fail("codepage",
                   "expected a Windows ANSI code page such as 1252 (Western) or 1250 "
                   "(Central European); " +
                       std::to_string(*cp) + " is not one");
        }
        project_.codePage = static_cast<unsigned>(*cp);
    }
    // Absent or "source" keeps each file's own time unless the options give an epoch; an integer
    // is Unix seconds; a TOML date or date-time is converted; any other value, including another
    // text, fails.
    const toml::node* time = s.node("file_time");
    if (time == nullptr || (time->is_string() && time->as_string()->get() == "source")) {
        if (options_.sourceDateEpoch) fixedTime_ = fileTimeOf(*options_.sourceDateEpoch, 0);
    } else if (time->is_integer()) {
        fixedTime_ = fileTimeOf(time->as_integer()->get(), 0);
    } else if (time->is_date_time() || time->is_date()) {
        toml::date date;
        toml::time clock{};
        int64_t offsetMinutes = 0;
        if (time->is_date()) {
            date = time->as_date()->get();
        } else {
            const toml::date_time& dt = time->as_date_time()->get();
            date = dt.date;
            clock = dt.time;
            if (dt.offset) offsetMinutes = dt.offset->minutes;
        }
        // A date alone means midnight and a date-time without offset is taken as UTC; subtracting
        // the offset gives UTC, so 2024-05-01T12:00:00+02:00 becomes 10:00 UTC on that day.
        int64_t seconds = daysFromCivil(date.year, date.month, date.day) * 86400 +
                          clock.hour * 3600 + clock.minute * 60 + clock.second - offsetMinutes * 60;
        fixedTime_ = fileTimeOf(seconds, clock.nanosecond);
    } else {
        s.fail("file_time",
               "expected \"source\", a date and time such as 2024-05-01T12:00:00Z, "
               "or seconds since 1970");
    }
}

// [product] and a non-empty name are required, and company and version default to empty; none of
// these texts is expanded, so their placeholders are never checked.
void Loader::readProduct(const toml::table& root) {
    const toml::table* product = Settings(*this, root, "").table("product");
    if (product == nullptr) {
        fail(&root, "product", "missing: every project has a [product] table with its name");
    }
    Settings s(*this, *product, "product");
    s.allowOnly({"name", "company", "version"});
    std::optional<std::string> name = s.text("name");
    // fail throws, so *name below is safe.
    if (!name || name->empty()) s.fail("name", "the product needs a name");
    project_.productName = payloadText(s, "name", *name, false);
    project_.companyName = payloadText(s, "company", s.text("company").value_or(""), false);
    project_.productVersion = payloadText(s, "version", s.text("version").value_or(""), false);
}

// An absent table is replaced by a static empty one, so allowOnly has nothing to refuse and every
// default below applies.
void Loader::readInstall(const toml::table& root) {
    static const toml::table kEmpty;
    const toml::table* install = Settings(*this, root, "").table("install");
    Settings s(*this, install != nullptr ? *install : kEmpty, "install");
    s.allowOnly({"destination", "added_folder", "destination_changeable", "program_group",
                 "program_group_changeable", "all_users", "silent"});
    // Set first because checkPlaceholders reads it while the expanded texts below are converted.
    project_.silent = options_.silent || s.flag("silent").value_or(false);
    std::string destination = s.text("destination").value_or("${ProgramsPath}\\${ProductName}");
    // Only the destination must be non-empty; an empty added folder or program group is allowed,
    // and addToPayload then leaves its entry out.
    if (destination.empty()) s.fail("destination", "the destination folder is empty");
    project_.productPath = payloadText(s, "destination", destination, true);
    project_.addedFolder =
        payloadText(s, "added_folder", s.text("added_folder").value_or("${ProductName}"), true);
    project_.programGroup =
        payloadText(s, "program_group", s.text("program_group").value_or("${ProductName}"), true);
    project_.destinationChangeable = s.flag("destination_changeable").value_or(true);
    project_.programGroupChangeable = s.flag("program_group_changeable").value_or(true);
    project_.allUsers = s.flag("all_users").value_or(true);
}

// A licence that is not RTF yet is plain UTF-8 text: it becomes RTF with its
// paragraphs kept and its characters in the project's code page.
std::string licenseAsRtf(const std::string& content, const std::string& ansi, unsigned codePage) {
    // Content that already starts with "{\rtf" is returned byte for byte. Otherwise the ANSI bytes
    // are wrapped in an RTF header that names the code page: CR is dropped, LF becomes \par,
    // backslash and braces are escaped, and bytes from 0x80 become \'xx, so "a{b}\r\nc" gives
    // "a\{b\}\par\r\nc" and byte 0xE9 gives \'e9.
    if (content.rfind("{\\rtf", 0) == 0) return content;
    std::string rtf = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage) +
                      "\\deff0{\\fonttbl{\\f0\\fswiss MS Shell Dlg;}}\\f0\\fs16 ";
    for (size_t i = 0; i < ansi.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        if (c == '\r') continue;
        if (c == '\n') {
            rtf += "\\par\r\n";
        } else if (c == '\\' || c == '{' || c == '}') {
            rtf += '\\';
            rtf += static_cast<char>(c);
        } else if (c >= 0x80) {
            char escaped[8];
            // Four characters plus the terminating NUL fit the eight-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\'%02x", c);
            rtf += escaped;
        } else {
            rtf += static_cast<char>(c);
        }
    }
    return rtf + "}";
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string rather
// than an error, which the callers' empty and short-file checks catch.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Loader::readDialog(const toml::table& root) {
    const toml::table* dialog = Settings(*this, root, "").table("dialog");
    if (dialog == nullptr) return;
    Settings s(*this, *dialog, "dialog");
    s.allowOnly({"license", "logo"});
    // Only a plain-text licence goes through payloadText, which refuses NULs and characters
    // outside the code page; RTF content is carried unchanged and never converted.
    if (auto license = s.text("license")) {
        std::string path = sourcePath(s, "license", *license);
        if (!fs::is_regular_file(path)) s.fail("license", "expected a file, not a folder");
        std::string content = readFile(path);
        if (content.empty()) s.fail("license", "the license file is empty");
        std::string ansi;
        if (content.rfind("{\\rtf", 0) != 0) ansi = payloadText(s, "license", content, false);
        project_.license = licenseAsRtf(content, ansi, project_.codePage);
    }
    if (auto logo = s.text("logo")) {
        std::string path = sourcePath(s, "logo", *logo);
        std::string bmp = readFile(path);
        // A file shorter than two bytes, including one that could not be read, fails the "BM"
        // check.
        if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M') {
            s.fail("logo", inQuotes(*logo) +
                               " is not a Windows bitmap (expected a BMP file, "
                               "beginning with \"BM\")");
        }
        // Reads a little-endian 32-bit value; the size check of 54 bytes below is made before any
        // use past byte 1, and the || keeps u32(14) from running on shorter data.
        auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
        };
        if (bmp.size() < 54 || u32(14) < 40) {
            s.fail("logo", inQuotes(*logo) +
                               " is not a complete bitmap (expected a 14-byte file "
                               "header and an information header of 40 bytes or more)");
        }
        // Width and height are signed; bits is the low 16 bits of the word at 28.
        auto width = static_cast<int32_t>(u32(18));
        auto height = static_cast<int32_t>(u32(22));
        uint32_t bits = u32(28) & 0xFFFF;
        // Rows are padded to whole 32-bit words: width 100 at 24 bits gives (2400 + 31) / 32 * 4 =
        // 300 bytes.
        uint64_t rowBytes =
            ((static_cast<uint64_t>(width < 0 ? -int64_t{width} : width) * bits + 31) / 32) * 4;
        // A nonzero size at byte 34 is used as the pixel size; otherwise it is rows times height,
        // so 300-byte rows and height 50 give 15000 bytes.
        uint64_t imageSize =
            u32(34) != 0 ? u32(34)
                         : rowBytes * static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
        // The word at byte 10 plus the pixel size is where the pixels end; with 54 there and 15000
        // bytes of pixels the file must hold at least 15054 bytes.
        if (u32(10) + imageSize > bmp.size()) {
            s.fail("logo", inQuotes(*logo) + " is cut short: its pixels would end at byte " +
                               std::to_string(u32(10) + imageSize) + " of " +
                               std::to_string(bmp.size()));
        }
        // A height of zero warns here as well as a negative one.
        if (height <= 0) {
            warn(s.node("logo"), s.setting("logo"),
                 "a top-down bitmap (negative height): the installer shows it without pixels; "
                 "save it bottom-up");
        }
        project_.logoPath = path;
    }
}

void Loader::readUninstall(const toml::table& root) {
    const toml::table* uninstall = Settings(*this, root, "").table("uninstall");
    if (uninstall == nullptr) return;
    Settings s(*this, *uninstall, "uninstall");
    s.allowOnly({"program", "text", "registry_info", "display_icon"});
    if (auto program = s.text("program")) {
        std::string path = sourcePath(s, "program", *program);
        // substr of a file shorter than two bytes gives a shorter string, so empty or one-byte
        // files fail the "MZ" check too.
        std::string head = readFile(path).substr(0, 2);
        if (head != "MZ") {
            s.fail("program", inQuotes(*program) +
                                  " is not a Windows program (expected a file "
                                  "beginning with \"MZ\")");
        }
        project_.uninstallerPath = path;
    }
    // The uninstaller text is converted without expansion and may be empty, in which case
    // addToPayload writes no preamble entry.
    project_.uninstallerText = payloadText(s, "text", s.text("text").value_or(""), false);
    uninstallInfo_ = s.flag("registry_info").value_or(true);
    // Null when the key is absent; addUninstallComponent uses it to warn only when the setting was
    // written.
    uninstallInfoNode_ = s.node("registry_info");
    // A given icon text is checked for placeholders on its UTF-8 form and then converted below
    // without a second check; the default "${UninstallCommand}" is converted the same way.
    if (auto icon = s.text("display_icon")) {
        displayIcon_ = *icon;
        checkPlaceholders(s, "display_icon", *icon);
    }
    displayIcon_ = payloadText(s, "display_icon", displayIcon_, false);
}

// Turns a table key into a number: one to nine digits, so stoi cannot overflow, and no leading
// zero except "0" itself; "12" gives 12, while "04" and "x1" fail at that key.
int numberKey(const Settings& s, const std::string& key, const char* what) {
    bool digits = !key.empty() && key.size() <= 9 &&
                  std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || (key.size() > 1 && key[0] == '0')) {
        s.fail(key, std::string("expected ") + what);
    }
    return std::stoi(key);
}

// String 7 goes to a printf-style formatter with exactly two texts.
void checkSpaceFormat(const Settings& s, const std::string& key, const std::string& text) {
    // Counts %s and allows %%; any other character after %, or a % at the very end, fails. "Need
    // %s, have %s" passes, and "100%% %s" fails with a count of 1.
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 's') {
            ++count;
        } else if (next != '%') {
            s.fail(key,
                   "only %s and %% may follow a % here: the line is formatted with exactly "
                   "two texts, the required and the available size");
        }
        // Skips the character after each %, so in "%%s" the second % is consumed as the escape and
        // the s is plain text, not a %s.
        ++i;
    }
    if (count != 2) {
        s.fail(key,
               "must hold exactly two %s (the required size, then the available size); it "
               "holds " +
                   std::to_string(count));
    }
}

// Reads one language: the id must be unique and in 1 to 0xFFFF; texts start from the built-in set
// of the id or of base and are overridden by the strings and controls tables; every converted text
// goes into the project's language list in reading order.
void Loader::readLanguage(const Settings& s, std::set<int>& ids) {
    s.allowOnly({"id", "name", "base", "codepage", "strings", "controls"});
    const toml::node* idNode = s.node("id");
    // failHere throws, so idNode is non-null below.
    if (idNode == nullptr)
        s.failHere("a language needs its Windows language identifier: id = 1033");
    if (!idNode->is_integer() || idNode->as_integer()->get() <= 0 ||
        idNode->as_integer()->get() > 0xFFFF) {
        s.fail("id",
               "expected a number: the Windows language identifier, such as 1033 (English) "
               "or 1031 (German)");
    }
    ProjectLanguage language;
    language.id = static_cast<int>(idNode->as_integer()->get());
    // The set is shared by all [[language]] tables, so a repeated id fails at its second use.
    if (!ids.insert(language.id).second) {
        s.fail("id", "language " + std::to_string(language.id) + " is named twice");
    }
    // A language may use its own code page for its own texts; file names and every other text keep
    // the project's.
    unsigned codePage = project_.codePage;
    if (auto cp = s.number("codepage")) {
        if (*cp <= 0 || *cp > 65535 || *cp == 65001 ||
            !codePageSupported(static_cast<unsigned>(*cp))) {
            s.fail("codepage", "expected a Windows ANSI code page such as 1252");
        }
        codePage = static_cast<unsigned>(*cp);
    }

    // The id's own built-in texts are the default base; an explicit base replaces them, and a base
    // without built-in texts fails.
    const BuiltinLanguage* base = builtinLanguage(language.id);
    if (s.node("base") != nullptr) {
        // A non-integer base fails inside number, so *baseId is safe.
        auto baseId = s.number("base");
        base = builtinLanguage(static_cast<int>(*baseId));
        if (base == nullptr)
            s.fail("base", "expected a language with built-in texts: 1033 or 1031");
    }
    std::map<int, std::string> strings, controls;
    std::string name;
    if (base != nullptr) {
        strings = base->strings;
        controls = base->controls;
        name = base->name;
    }
    // A name given in the table overrides the base's; an empty result fails, with or without a
    // base.
    if (auto n = s.text("name")) name = *n;
    if (name.empty()) {
        s.fail("name",
               "a language needs a name (the installer's language list ends at the first "
               "language without one)");
    }
    language.name = payloadText(s, "name", name, false, codePage);

    if (const toml::table* table = s.table("strings")) {
        Settings t(*this, *table, s.setting("strings"));
        // Keys come from the project, each converted by numberKey; t.text fails on a non-text
        // value, so *text is safe.
        for (const auto& [key, value] : *table) {
            int number = numberKey(t, std::string(key.str()), "a string number such as 4");
            std::optional<std::string> text = t.text(std::string(key.str()));
            strings[number] = *text;
            // Numbers outside 4 to failure_text::kLast only warn; the text is still converted and
            // written to the payload.
            if (number < 4 || number > failure_text::kLast) {
                warn(&value, t.setting(std::string(key.str())),
                     "the installer reads strings 4 to " + std::to_string(failure_text::kLast) +
                         " only; this one is carried but unused");
            }
        }
    }
    if (const toml::table* table = s.table("controls")) {
        Settings t(*this, *table, s.setting("controls"));
        for (const auto& [key, value] : *table) {
            int id = numberKey(t, std::string(key.str()), "a control id of the dialog such as 222");
            std::optional<std::string> text = t.text(std::string(key.str()));
            controls[id] = *text;
            // Unknown control ids also only warn and are kept.
            if (!isDialogControl(id)) {
                warn(&value, t.setting(std::string(key.str())),
                     "the dialog has no control " + std::to_string(id));
            }
        }
    }

    std::string missing;
    // Every string listed in kUsedStrings must come from the base or the table; the message lists
    // each missing number.
    for (const StringUse& use : kUsedStrings) {
        if (strings.count(use.number) == 0) missing += " " + std::to_string(use.number);
    }
    if (!missing.empty()) {
        s.failHere("language " + std::to_string(language.id) +
                   " has no built-in texts; strings missing:" + missing +
                   " (give them under strings, or start from built-in texts with base = 1033)");
    }
    std::string missingControls;
    // Controls are compared with the English built-in set: a control missing there only warns and
    // stays empty.
    for (const auto& [id, text] : builtinLanguage(1033)->controls) {
        if (controls.count(id) == 0) missingControls += " " + std::to_string(id);
    }
    if (!missingControls.empty()) {
        warn(&s.table(), s.path(),
             "no text for the controls" + missingControls + ": they stay empty");
    }

    // Texts read from the project carry their settings' positions; built-in
    // ones are checked under the table's.
    const toml::table* stringTable = s.table("strings");
    const toml::table* controlTable = s.table("controls");
    // Keys taken from the base are absent from these tables, so node() returns null for them:
    // their warnings carry no position, and their errors point at the table.
    Settings stringSettings(*this, stringTable != nullptr ? *stringTable : s.table(),
                            stringTable != nullptr ? s.setting("strings") : s.path());
    Settings controlSettings(*this, controlTable != nullptr ? *controlTable : s.table(),
                             controlTable != nullptr ? s.setting("controls") : s.path());
    for (const auto& [number, text] : strings) {
        std::string key = std::to_string(number);
        if (number == 7) checkSpaceFormat(stringSettings, key, text);
        if (text.find("${") != std::string::npos) {
            warn(stringSettings.node(key), stringSettings.setting(key),
                 "strings are shown as they are: placeholders in them are not replaced");
        }
        // Strings are converted without expansion, while control texts below are expanded, so only
        // controls get placeholder warnings from payloadText.
        language.strings[number] = payloadText(stringSettings, key, text, false, codePage);
    }
    for (const auto& [id, text] : controls) {
        language.controls[id] =
            payloadText(controlSettings, std::to_string(id), text, true, codePage);
    }
    project_.languages.push_back(std::move(language));
}

// With no [[language]] at all, a table holding only id 1033 is read under the name "language[0]",
// so the English built-in texts and name fill every field.
void Loader::readLanguages(const toml::table& root) {
    const toml::node* node = root.get("language");
    std::set<int> ids;
    if (node == nullptr) {
        // No language named: the English texts.
        toml::table english;
        english.insert("id", 1033);
        Settings s(*this, english, "language[0]");
        readLanguage(s, ids);
        return;
    }
    if (!node->is_array_of_tables()) {
        fail(node, "language", "expected [[language]] tables, one per language");
    }
    // Each entry is a table here, as checked above, and its index names it in messages, such as
    // "language[1].name".
    const toml::array& list = *node->as_array();
    for (size_t i = 0; i < list.size(); ++i) {
        Settings s(*this, *list[i].as_table(), "language[" + std::to_string(i) + "]");
        readLanguage(s, ids);
    }
}

// At least one [[component]] is required, and each component's actions are read in order under
// names such as "component[0].action[2]".
void Loader::readComponents(const toml::table& root) {
    const toml::node* node = root.get("component");
    if (node == nullptr) {
        fail(&root, "component", "missing: a project needs at least one [[component]]");
    }
    if (!node->is_array_of_tables() || node->as_array()->empty()) {
        fail(node, "component", "expected [[component]] tables, one per component");
    }
    const toml::array& list = *node->as_array();
    for (size_t i = 0; i < list.size(); ++i) {
        Settings s(*this, *list[i].as_table(), "component[" + std::to_string(i) + "]");
        s.allowOnly({"name", "description", "visible", "selected", "action"});
        ProjectComponent component;
        component.name = payloadText(s, "name", s.text("name").value_or(""), false);
        component.description =
            payloadText(s, "description", s.text("description").value_or(""), false);
        component.visible = s.flag("visible").value_or(true);
        component.selected = s.flag("selected").value_or(true);
        // An unnamed hidden component is accepted silently; only a visible one warns.
        if (component.visible && component.name.empty()) {
            warn(&s.table(), s.path(), "a visible component without a name shows an empty row");
        }
        // The duplicate-destination map is reset per component, so the same destination in two
        // components is not refused.
        destinations_.clear();
        if (const toml::node* actions = s.node("action")) {
            if (!actions->is_array_of_tables()) {
                s.fail("action", "expected [[component.action]] tables, one per action");
            }
            const toml::array& items = *actions->as_array();
            for (size_t a = 0; a < items.size(); ++a) {
                Settings as(*this, *items[a].as_table(),
                            s.setting("action[" + std::to_string(a) + "]"));
                readAction(as, component);
            }
        }
        project_.components.push_back(std::move(component));
    }
}

// Scans every kind, so the second kind found fails and names both in table order, e.g. "both run
// and shortcut". A file action may add many records through readFiles; every other kind adds
// exactly one.
void Loader::readAction(const Settings& s, ProjectComponent& component) {
    static const char* const kKinds[] = {"file",     "register", "typelib",
                                         "registry", "run",      "shortcut"};
    std::string kind;
    for (const char* k : kKinds) {
        if (s.node(k) == nullptr) continue;
        if (!kind.empty()) {
            s.fail(k, "an action does one thing: it has both " + kind + " and " + k);
        }
        kind = k;
    }
    if (kind.empty()) {
        s.failHere("an action names one of: file, register, typelib, registry, run, shortcut");
    }
    if (kind == "file") {
        readFiles(s, component);
        return;
    }
    ProjectAction action;
    ActionRecord& r = action.record;
    if (kind == "register") {
        s.allowOnly({"register"});
        r.type = RecordType::SelfRegisteringLibrary;
        // The key's presence is known from the scan above and text fails on a non-string, so the
        // dereference is safe.
        r.libraryPath = payloadText(s, "register", *s.text("register"), true);
    } else if (kind == "typelib") {
        s.allowOnly({"typelib", "help"});
        r.type = RecordType::TypeLibrary;
        r.libraryPath = payloadText(s, "typelib", *s.text("typelib"), true);
        r.helpDirectory = payloadText(s, "help", s.text("help").value_or(""), true);
    } else if (kind == "registry") {
        readRegistry(s, action);
    } else if (kind == "run") {
        s.allowOnly({"run", "arguments", "when"});
        r.type = RecordType::RunProgram;
        r.program = payloadText(s, "run", *s.text("run"), true);
        if (r.program.empty()) s.fail("run", "the program path is empty");
        r.arguments = payloadText(s, "arguments", s.text("arguments").value_or(""), true);
        std::string when = s.text("when").value_or("wait");
        if (when != "wait" && when != "deferred") {
            s.fail("when",
                   "expected \"wait\" (run at once and wait for it) or \"deferred\" (run "
                   "after the installer has closed)");
        }
        // Stored as 1 for "deferred" and 0 for "wait".
        r.deferred = when == "deferred" ? 1 : 0;
    } else {
        readShortcut(s, action);
    }
    component.actions.push_back(std::move(action));
}

// A Windows file name must not hold these; the installer would fail to write it.
bool validWindowsName(const std::string& name) {
    // Refuses control characters below 0x20 and the listed characters, and below the empty name
    // and a trailing dot or space; bytes from 0x80 are allowed. Forward slash is absent from the
    // list because readFiles turns slashes into backslashes and splits at them first.
    for (unsigned char c : name) {
        if (c < 0x20 || std::string("<>:\"|?*\\").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
    }
    return !name.empty() && name.back() != '.' && name.back() != ' ';
}

// Turns one file action into one File record per selected file, all sharing the destination folder
// and attributes, and refuses a destination already installed by this component.
void Loader::readFiles(const Settings& s, ProjectComponent& component) {
    s.allowOnly({"file", "to", "name", "include", "exclude", "attributes"});
    std::string written = *s.text("file");
    std::string source = sourcePath(s, "file", written);
    std::optional<std::string> to = s.text("to");
    if (!to) s.fail("to", "missing: the destination folder, such as '${ProductPath}\\bin'");
    if (to->empty()) s.fail("to", "the destination folder is empty");
    std::string folder = *to;
    // Slashes become backslashes and trailing backslashes are removed, keeping a lone "\", so
    // "${ProductPath}/bin/" becomes "${ProductPath}\bin".
    std::replace(folder.begin(), folder.end(), '/', '\\');
    while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    folder = payloadText(s, "to", folder, true);

    uint32_t attributes = kAttributeArchive;
    // A given list replaces the default archive bit: ["read-only", "hidden"] gives 0x3, "normal"
    // must stand alone, and an empty list ends as normal.
    if (s.node("attributes") != nullptr) {
        attributes = 0;
        std::vector<std::string> words = s.texts("attributes");
        for (const std::string& word : words) {
            const NamedValue* v = findName(kAttributes, word, true);
            if (v == nullptr) {
                s.fail("attributes",
                       "unknown attribute " + inQuotes(word) +
                           " (expected read-only, hidden, system, archive or normal)");
            }
            if (v->value == kAttributeNormal && words.size() > 1) {
                s.fail("attributes", "\"normal\" stands alone: it means no other attribute");
            }
            attributes |= v->value;
        }
        if (attributes == 0) attributes = kAttributeNormal;
    }

    // (relative path in the tree or the file's name, source path)
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> include = s.texts("include");
    std::vector<std::string> exclude = s.texts("exclude");
    // A folder contributes every file of listTree whose relative path passes include and exclude;
    // a single file keeps its own name unless name renames it.
    if (fs::is_directory(source)) {
        if (s.node("name") != nullptr) {
            s.fail("name", "name renames a single file, but " + inQuotes(written) + " is a folder");
        }
        std::vector<std::string> tree;
        try {
            tree = listTree(source);
        } catch (const fs::filesystem_error& error) {
            s.fail("file", std::string("cannot read the folder: ") + error.what());
        }
        for (const std::string& relative : tree) {
            if (selected(include, exclude, relative)) {
                files.emplace_back(relative, (fs::path(source) / relative).string());
            }
        }
        if (files.empty()) {
            warn(s.node("file"), s.setting("file"), "no file of the folder is selected");
        }
    } else {
        if (!include.empty() || !exclude.empty()) {
            // Names include when both lists are given.
            s.fail(include.empty() ? "exclude" : "include",
                   "patterns choose files of a folder, but " + inQuotes(written) + " is a file");
        }
        std::string name = s.text("name").value_or(fs::path(source).filename().string());
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
            s.fail("name", "a file name without folders; put folders into to");
        }
        files.emplace_back(name, source);
    }

    // Each relative path is checked segment by segment, converted to the project's code page (even
    // when the language has its own), size-checked and given one File record.
    for (const auto& [relative, path] : files) {
        std::string windowsPath = relative;
        std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
        size_t start = 0;
        for (;;) {
            size_t slash = windowsPath.find('\\', start);
            // With no further backslash, substr runs to the end, so the last segment is checked as
            // well.
            std::string part = windowsPath.substr(start, slash - start);
            if (!validWindowsName(part)) {
                // The error points at name when the name was given, since that is where a bad
                // single-file name comes from.
                s.fail(s.node("name") != nullptr ? "name" : "file",
                       inQuotes(relative) +
                           " cannot be a Windows file name (it is empty, ends with "
                           "a dot or space, or holds one of < > : \" | ? * \\ or a "
                           "control character)");
            }
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        std::string bad;
        std::optional<std::string> ansiPath = toAnsi(windowsPath, project_.codePage, &bad);
        if (!ansiPath) {
            s.fail("file", "the file name " + inQuotes(relative) + " holds \"" + bad +
                               "\", which code page " + std::to_string(project_.codePage) +
                               " lacks");
        }
        std::error_code error;
        uint64_t size = fs::file_size(path, error);
        if (error) s.fail("file", "cannot read " + path + ": " + error.message());
        if (size > kMaxContentSize) {
            s.fail("file", path + " is 4 GiB or larger; an installer holds smaller files only");
        }
        ProjectAction action;
        ActionRecord& r = action.record;
        r.type = RecordType::File;
        // All three times are the same value: the fixed time or the source file's last-write time.
        r.creationTime = r.lastAccessTime = r.lastWriteTime = fileTime(path);
        r.attributes = attributes;
        r.destination = folder + "\\" + *ansiPath;
        action.contentPath = path;
        action.contentSize = size;

        // Destinations are compared after folding ASCII letters, so "${ProductPath}\App.exe" and
        // "${ProductPath}\app.exe" collide.
        std::string folded = lower(r.destination);
        // For a folder that yields more than one file, the label adds the relative path, so the
        // second error can tell which entry came first.
        std::string here = s.path() + (files.size() > 1 ? " (" + relative + ")" : "");
        auto [it, added] =
            destinations_.emplace(folded, std::make_pair(here, locationOf(s.node("file")).line));
        if (!added) {
            s.fail("file", "the destination \"" + fromAnsi(r.destination, project_.codePage) +
                               "\" is installed twice in this component; first by " +
                               it->second.first + " on line " + std::to_string(it->second.second));
        }
        component.actions.push_back(std::move(action));
    }
}

// Encodes one registry value: the root from the text before the first backslash, the key and value
// name joined into keyText, and the data in the layout of the chosen type.
void Loader::readRegistry(const Settings& s, ProjectAction& action) {
    s.allowOnly({"registry", "value", "type", "data"});
    ActionRecord& r = action.record;
    r.type = RecordType::RegistryValue;
    std::string path = *s.text("registry");
    size_t slash = path.find('\\');
    std::string root = path.substr(0, slash);
    // Roots match without case, so "hklm\Software\Example" is accepted.
    const NamedValue* rootKey = findName(kRoots, root, true);
    if (rootKey == nullptr) {
        s.fail("registry", "unknown root " + inQuotes(root) + " (expected " +
                               names(std::begin(kRoots), std::end(kRoots), true) +
                               ", followed by a backslash and the key)");
    }
    r.rootKey = rootKey->value;
    // A path with no backslash gives an empty key under the root, and trailing backslashes are
    // dropped.
    std::string key = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    while (!key.empty() && key.back() == '\\') key.pop_back();

    std::optional<std::string> value = s.text("value");
    if (!value) s.fail("value", "missing: the value's name, or \"@\" for the key's default value");
    // "@" names the key's default value as an empty name, so "HKLM\Software\Example" with value
    // "@" gives keyText "Software\Example\" and value "Path" gives "Software\Example\Path".
    std::string valueName = *value == "@" ? std::string() : *value;
    if (valueName.find('\\') != std::string::npos) {
        s.fail("value",
               "a value name cannot hold a backslash: the installer splits the key and "
               "the value name at the last one");
    }
    r.keyText = payloadText(s, "registry", key + "\\" + valueName, true);

    std::optional<std::string> typeName = s.text("type");
    if (!typeName)
        s.fail("type",
               "missing: one of " + names(std::begin(kValueTypes), std::end(kValueTypes), false));
    // Type names must match exactly, unlike roots: "reg_sz" is refused.
    const NamedValue* type = findName(kValueTypes, *typeName, false);
    if (type == nullptr) {
        s.fail("type", "unknown type " + inQuotes(*typeName) + " (expected " +
                           names(std::begin(kValueTypes), std::end(kValueTypes), false) + ")");
    }
    r.valueType = type->value;

    const toml::node* data = s.node("data");
    if (data == nullptr) s.fail("data", "missing: the value's data");
    switch (r.valueType) {
        case kRegSz:
        case kRegExpandSz:
            if (!data->is_string()) s.fail("data", "expected a text for " + *typeName);
            // Text values are converted with placeholders checked and end with one NUL.
            r.data = payloadText(s, "data", *s.text("data"), true) + std::string(1, '\0');
            break;
        case kRegDword: {
            if (!data->is_integer()) s.fail("data", "expected a whole number for REG_DWORD");
            int64_t n = data->as_integer()->get();
            // Negative numbers wrap through the cast to their 32-bit form: -1 gives ff ff ff ff,
            // and 258 gives 02 01 00 00, low byte first.
            if (n < -2147483648LL || n > 4294967295LL) {
                s.fail("data",
                       "expected a number from 0 to 4294967295 (or from -2147483648) for "
                       "REG_DWORD");
            }
            uint32_t v = static_cast<uint32_t>(n);
            r.data = std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                                 static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
            break;
        }
        case kRegBinary: {
            if (!data->is_string())
                s.fail("data", "expected hex digits in a text, such as \"01 ff 2a\"");
            std::string digits;
            const std::string hex = *s.text("data");
            for (char c : hex) {
                // Spaces, tabs, commas, colons and newlines only separate pairs, so "01 ff:2a"
                // gives the three bytes 01 ff 2a, and an empty text gives no data.
                if (c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\n') continue;
                if (!std::isxdigit(static_cast<unsigned char>(c))) {
                    s.fail("data", "expected hex digits in pairs, such as \"01 ff 2a\"; found " +
                                       inQuotes(std::string(1, c)));
                }
                digits += c;
            }
            if (digits.size() % 2 != 0) {
                s.fail("data",
                       "expected hex digits in pairs, such as \"01 ff 2a\"; one digit is "
                       "left over");
            }
            for (size_t i = 0; i < digits.size(); i += 2) {
                r.data += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
            }
            break;
        }
        // Reached only for REG_MULTI_SZ, since valueType comes from kValueTypes and every other
        // type has its own case.
        default: {  // REG_MULTI_SZ
            if (!data->is_array()) s.fail("data", "expected a list of texts for REG_MULTI_SZ");
            for (const toml::node& item : *data->as_array()) {
                // Errors here are placed at the offending item rather than at the data key.
                if (!item.is_string()) fail(&item, s.setting("data"), "expected a list of texts");
                std::string text(item.as_string()->get());
                if (text.empty()) {
                    fail(&item, s.setting("data"),
                         "an empty text would end the list early (REG_MULTI_SZ ends at an empty "
                         "string)");
                }
                // Each text ends with a NUL and the list gets one more, so ["a", "b"] gives
                // "a\0b\0\0" and an empty list gives a single NUL.
                r.data += payloadText(s, "data", text, true) + std::string(1, '\0');
            }
            r.data.push_back('\0');
            break;
        }
    }
}

// Splits the text at '+' and trims spaces: every part but the last must be a modifier, and the
// last must be a key. "Ctrl+Alt+E" gives modifiers 0x06 and key 0x45, returned as 0x0645.
uint16_t parseHotkey(const Settings& s, const std::string& text) {
    uint16_t modifiers = 0;
    int key = -1;
    std::string part;
    std::vector<std::string> parts;
    std::stringstream stream(text);
    // getline gives no empty part after a trailing '+', so in "Ctrl+" the modifier "Ctrl" is taken
    // as the key and the call fails.
    while (std::getline(stream, part, '+')) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        parts.push_back(part);
    }
    const std::string expected =
        " (expected modifiers and one key joined by +, such as \"Ctrl+Alt+E\"; modifiers Ctrl, "
        "Alt, Shift, Ext; keys A-Z, 0-9, F1-F24, Num0-Num9, Space, Home, End, PageUp, PageDown, "
        "Insert, Delete, Left, Right, Up, Down, Tab, Enter, Esc, Backspace, Pause)";
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = lower(parts[i]);
        bool last = i + 1 == parts.size();
        if (!last) {
            uint16_t m = p == "ctrl" || p == "control" ? kHotkeyControl
                         : p == "alt"                  ? kHotkeyAlt
                         : p == "shift"                ? kHotkeyShift
                         : p == "ext"                  ? kHotkeyExtended
                                                       : 0;
            if (m == 0) s.fail("hotkey", "unknown modifier " + inQuotes(parts[i]) + expected);
            modifiers |= m;
            continue;
        }
        // A single letter or digit is its own upper-case code; F1 to F24 map from 0x70 upward, and
        // Num0 to Num9 from 0x60.
        if (p.size() == 1 && std::isalnum(static_cast<unsigned char>(p[0]))) {
            key = std::toupper(static_cast<unsigned char>(p[0]));
        } else if (p.size() >= 2 && p[0] == 'f' &&
                   std::all_of(
                       p.begin() + 1, p.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
                   p.size() <= 3 && std::stoi(p.substr(1)) >= 1 && std::stoi(p.substr(1)) <= 24) {
            key = 0x6F + std::stoi(p.substr(1));
        } else if (p.size() == 4 && p.rfind("num", 0) == 0 &&
                   std::isdigit(static_cast<unsigned char>(p[3]))) {
            key = 0x60 + (p[3] - '0');
        } else if (const NamedValue* v = findName(kKeyNames, p, true)) {
            key = static_cast<int>(v->value);
        }
    }
    // A last part that is no known key leaves key at -1 and fails here.
    if (key < 0) {
        s.fail("hotkey", "no key in " + inQuotes(text) + expected);
    }
    return static_cast<uint16_t>(modifiers << 8 | key);
}

// Target and shortcut file are required, and the other texts default to empty; every text is
// converted with placeholders checked.
void Loader::readShortcut(const Settings& s, ProjectAction& action) {
    s.allowOnly({"shortcut", "target", "arguments", "description", "icon", "icon_index",
                 "working_directory", "show", "hotkey"});
    ActionRecord& r = action.record;
    r.type = RecordType::Shortcut;
    r.shortcutFile = payloadText(s, "shortcut", *s.text("shortcut"), true);
    if (r.shortcutFile.empty()) s.fail("shortcut", "the shortcut's file is empty");
    std::optional<std::string> target = s.text("target");
    if (!target || target->empty()) s.fail("target", "missing: what the shortcut starts");
    r.target = payloadText(s, "target", *target, true);
    r.arguments = payloadText(s, "arguments", s.text("arguments").value_or(""), true);
    r.description = payloadText(s, "description", s.text("description").value_or(""), true);
    r.iconFile = payloadText(s, "icon", s.text("icon").value_or(""), true);
    int64_t iconIndex = s.number("icon_index").value_or(0);
    // icon_index must fit a signed 32-bit value.
    if (iconIndex < INT32_MIN || iconIndex > INT32_MAX) s.fail("icon_index", "out of range");
    r.iconIndex = static_cast<int32_t>(iconIndex);
    r.workingDirectory =
        payloadText(s, "working_directory", s.text("working_directory").value_or(""), true);
    std::string show = s.text("show").value_or("normal");
    const NamedValue* showCommand = findName(kShowCommands, show, true);
    if (showCommand == nullptr) {
        s.fail("show", "unknown window state " + inQuotes(show) +
                           " (expected normal, maximised or minimised)");
    }
    r.showCommand = static_cast<int32_t>(showCommand->value);
    // An empty hotkey text stores 0 instead of being parsed; an absent key leaves the record's
    // hotkey as it is.
    if (auto hotkey = s.text("hotkey")) r.hotkey = hotkey->empty() ? 0 : parseHotkey(s, *hotkey);
}

// Adds a hidden, always-selected component of five HKLM values under the uninstall key, but only
// when registry_info is not false and an uninstaller program is given. Must run after
// readComponents, because the size value sums the file records.
void Loader::addUninstallComponent() {
    if (!uninstallInfo_) return;
    if (project_.uninstallerPath.empty()) {
        // The warning appears only when registry_info was written as true; false returns above
        // without a warning.
        if (uninstallInfoNode_ != nullptr) {
            warn(uninstallInfoNode_, "uninstall.registry_info",
                 "has no effect without [uninstall] program: without an uninstaller the "
                 "installer makes no Uninstall entry");
        }
        return;
    }
    ProjectComponent info;
    info.name = "Uninstall information";
    info.visible = false;
    info.selected = true;
    auto add = [&](const char* name, uint32_t type, std::string data) {
        ProjectAction action;
        action.record.type = RecordType::RegistryValue;
        action.record.rootKey = kLocalMachine;
        action.record.valueType = type;
        action.record.keyText = std::string(kUninstallKey) + "\\" + name;
        action.record.data = std::move(data);
        info.actions.push_back(std::move(action));
    };
    // REG_SZ data ends with one NUL, as in readRegistry; the placeholders are left for the
    // installer to expand.
    const std::string nul(1, '\0');
    add("DisplayVersion", kRegSz, "${ProductVersion}" + nul);
    add("Publisher", kRegSz, "${CompanyName}" + nul);
    add("InstallLocation", kRegSz, "${ProductPath}" + nul);
    add("DisplayIcon", kRegSz, displayIcon_ + nul);
    // Little-endian like the DWORD data that readRegistry writes.
    uint32_t kb = estimatedSizeKb(project_);
    add("EstimatedSize", kRegDword,
        std::string{static_cast<char>(kb), static_cast<char>(kb >> 8), static_cast<char>(kb >> 16),
                    static_cast<char>(kb >> 24)});
    project_.components.push_back(std::move(info));
}

Project Loader::run() {
    std::error_code error;
    // The error_code overloads keep filesystem errors from throwing; a path that cannot be checked
    // reports "no such file".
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
        // Parse errors keep TOML's own position and description.
        throw ProjectError(Diagnostic{project_.file, static_cast<uint32_t>(e.source().begin.line),
                                      static_cast<uint32_t>(e.source().begin.column), "",
                                      "not valid TOML: " + std::string(e.description())});
    }
    Settings s(*this, root, "");
    // Unknown top-level tables fail before any reader runs; the order of the calls below is fixed
    // by what each one reads from the earlier ones.
    s.allowOnly({"product", "install", "dialog", "uninstall", "build", "language", "component"});
    readBuild(root);
    readProduct(root);
    readInstall(root);
    readDialog(root);
    readUninstall(root);
    readLanguages(root);
    readComponents(root);
    addUninstallComponent();
    return std::move(project_);
}

// Four bytes of v, low byte first, as used for the flags words.
std::string word(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

}  // namespace

Project loadProject(const std::string& path, const LoadOptions& options) {
    return Loader(path, options).run();
}

// Each file's size is rounded down to KiB before adding: files of 1500 and 3000 bytes give 1 + 2 =
// 3, not 4. An uninstaller whose size cannot be read adds nothing, and the sum is capped at the
// largest 32-bit value.
uint32_t estimatedSizeKb(const Project& project) {
    uint64_t kb = 0;
    for (const ProjectComponent& component : project.components) {
        for (const ProjectAction& action : component.actions) {
            if (action.record.type == RecordType::File) kb += action.contentSize >> 10;
        }
    }
    if (!project.uninstallerPath.empty()) {
        std::error_code error;
        uint64_t size = fs::file_size(project.uninstallerPath, error);
        if (!error) kb += size >> 10;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(kb, 0xFFFFFFFFu));
}

void addToPayload(const Project& project, PayloadWriter& writer) {
    // The data area, in the writer's arrangement.
    if (!project.uninstallerPath.empty())
        writer.addFile(keys::kUninstaller, project.uninstallerPath);
    // Content entries are added for the uninstaller and the logo, then for each File record under
    // its component and action indices, the same indices its record gets below.
    if (!project.logoPath.empty()) writer.addFile(keys::kLogo, project.logoPath);
    for (size_t c = 0; c < project.components.size(); ++c) {
        const ProjectComponent& component = project.components[c];
        for (size_t a = 0; a < component.actions.size(); ++a) {
            const ProjectAction& action = component.actions[a];
            if (action.record.type == RecordType::File) {
                writer.addFile(actionFileKey(static_cast<int>(c), static_cast<int>(a)).c_str(),
                               action.contentPath);
            }
        }
    }

    writer.addBytes(keys::kProductName, project.productName);
    writer.addBytes(keys::kCompanyName, project.companyName);
    writer.addBytes(keys::kProductVersion, project.productVersion);
    writer.addBytes(keys::kProductPath, project.productPath);
    if (!project.addedFolder.empty()) writer.addBytes(keys::kAddedFolder, project.addedFolder);
    // Bit 0 is silent, bit 1 destination changeable and bit 2 program group changeable; a silent
    // installation with a changeable destination gives 0x3, written as 03 00 00 00.
    uint32_t flags = (project.silent ? 0x1u : 0u) | (project.destinationChangeable ? 0x2u : 0u) |
                     (project.programGroupChangeable ? 0x4u : 0u);
    writer.addBytes(keys::kFlags, word(flags));
    if (!project.uninstallerText.empty()) {
        writer.addBytes(keys::kUninstallerPreamble, project.uninstallerText);
    }
    if (!project.license.empty()) writer.addBytes(keys::kLicense, project.license);
    if (!project.programGroup.empty()) writer.addBytes(keys::kAddedMenu, project.programGroup);
    // "0" means all users and "1" the current user only; this entry is always written.
    writer.addBytes(keys::kUserMenu, project.allUsers ? "0" : "1");

    // Languages are numbered in the order they were read, and all control texts go under the one
    // wizard dialog id.
    for (size_t n = 0; n < project.languages.size(); ++n) {
        const ProjectLanguage& language = project.languages[n];
        int l = static_cast<int>(n);
        writer.addBytes(languageNameKey(l).c_str(), language.name);
        // The id is written as decimal text, not as a binary word.
        writer.addBytes(languageIdKey(l).c_str(), std::to_string(language.id));
        for (const auto& [number, text] : language.strings) {
            writer.addBytes(languageMessageKey(l, number).c_str(), text);
        }
        for (const auto& [id, text] : language.controls) {
            writer.addBytes(controlTextKey(l, keys::kWizardDialogId, id).c_str(), text);
        }
    }

    for (size_t c = 0; c < project.components.size(); ++c) {
        const ProjectComponent& component = project.components[c];
        int n = static_cast<int>(c);
        // Bit 0 is visible and bit 1 selected; a component's flags entry is always written, while
        // its name and description appear only when non-empty.
        uint32_t componentFlags =
            (component.visible ? 0x1u : 0u) | (component.selected ? 0x2u : 0u);
        writer.addBytes(componentFlagsKey(n).c_str(), word(componentFlags));
        if (!component.name.empty()) writer.addBytes(componentNameKey(n).c_str(), component.name);
        if (!component.description.empty()) {
            writer.addBytes(componentDescriptionKey(n).c_str(), component.description);
        }
        for (size_t a = 0; a < component.actions.size(); ++a) {
            // Every action, File records included, writes its serialized record under the same
            // component and action indices used for its content entry.
            writer.addBytes(actionRecordKey(n, static_cast<int>(a)).c_str(),
                            serializeActionRecord(component.actions[a].record));
        }
    }
}

}  // namespace saddlebag::builder
