/*
 * Implements two commands. build turns a project file into an installer and prints its summary to
 * standard output. info opens an installer's payload, gathers what the installer reads into an
 * InstallerInfo through readInstaller, and prints it either as aligned text through TextInfo or as
 * JSON through printJson and recordJson. Texts in the payload are converted from an ANSI code page
 * to UTF-8 with the page the user chose, which is checked before anything is opened.
 */
#include "tools/saddlebag/build_commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/action_record.h"
#include "engine/install_state.h"
#include "engine/product_settings.h"
#include "payload/entry_keys.h"
#include "payload/format.h"
#include "payload/payload_archive.h"
#include "payload/payload_writer.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/builder/file_time.h"
#include "tools/builder/project.h"
#include "tools/cli/command_error.h"
#include "tools/cli/json_writer.h"
#include "tools/cli/output_target.h"
#include "tools/saddlebag/embedded_stubs.h"

namespace saddlebag::commands {

using cli::CommandError;
using cli::JsonWriter;

namespace {

// The whole file is copied through rdbuf; bad() reports a failed read, while end of file is
// expected.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError(path + ": cannot open");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw CommandError(path + ": read failed");
    return bytes.str();
}

// Bytes as mebibytes with one decimal place; e.g. 3145728 gives "3.0".
std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// One line on a terminal: files done, bytes, rate; redrawn at most ten times a
// second and cleared at the end.
class BuildProgress {
public:
    // Drawing happens only when enabled and standard error is a terminal, so redirected output
    // gets no escape codes.
    explicit BuildProgress(bool enabled) : active_(enabled && ::isatty(STDERR_FILENO)) {}
    ~BuildProgress() { finish(); }

    void update(const WriteProgress& p) {
        if (!active_) return;
        auto now = std::chrono::steady_clock::now();
        bool last = p.entriesDone == p.entriesTotal;
        // The final call (entries done equal total) always draws; other calls are skipped when
        // under 100 ms have passed since the last drawing.
        if (!last && now - lastShown_ < std::chrono::milliseconds(100)) return;
        lastShown_ = now;
        double seconds = std::chrono::duration<double>(now - start_).count();
        // Average rate since construction; before any time has passed it stays 0 instead of
        // dividing by zero.
        double rate = seconds > 0 ? static_cast<double>(p.bytesDone) / seconds : 0;
        std::fprintf(stderr, "\r\033[Kcompressing: %u/%u files, %s of %s MB, %s MB/s",
                     p.entriesDone, p.entriesTotal, megabytes(p.bytesDone).c_str(),
                     megabytes(p.bytesTotal).c_str(),
                     megabytes(static_cast<uint64_t>(rate)).c_str());
        std::fflush(stderr);
    }
    void finish() {
        if (!active_) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        active_ = false;
    }

private:
    bool active_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown_{};
};

// Unset or empty means no fixed time. Otherwise the value must pass the builder's parser, and its
// complaint becomes the error text.
std::optional<int64_t> sourceDateEpoch() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return std::nullopt;
    int64_t seconds = 0;
    std::string problem;
    if (!builder::parseSourceDateEpoch(value, &seconds, &problem)) {
        throw CommandError("SOURCE_DATE_EPOCH: " + problem);
    }
    return seconds;
}

}  // namespace

// Checks run in order: --arch, then the environment time, then the image, then the project. A bad
// option or stub fails before the project is read.
void build(const BuildOptions& options) {
    if (options.arch != "x86" && options.arch != "x64") {
        throw CommandError("--arch: expected x86 or x64, not \"" + options.arch + "\"");
    }
    bool x64 = options.arch == "x64";
    builder::LoadOptions load;
    load.arch = x64 ? builder::Arch::X64 : builder::Arch::X86;
    load.silent = options.silent;
    load.sourceDateEpoch = sourceDateEpoch();

    std::string image;
    if (!options.stub.empty()) {
        image = readWhole(options.stub);
    } else {
        EmbeddedStub stub = embeddedStub(x64);
        // The embedded stub reports nothing for an architecture it does not carry, and its origin
        // text goes into the message.
        if (stub.data == nullptr) {
            throw CommandError(std::string("this saddlebag carries no ") + (x64 ? "x64" : "x86") +
                               " setup.exe (" + stub.origin + "); give one with --stub FILE");
        }
        image.assign(stub.data, stub.size);
    }
    // The image must be at least two bytes and start with "MZ"; an empty --stub file fails here.
    if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z') {
        throw CommandError(
            (options.stub.empty() ? std::string("the carried setup.exe") : options.stub) +
            ": not a Windows program (no \"MZ\" at its start)");
    }

    builder::Project project;
    try {
        project = builder::loadProject(options.project, load);
    } catch (const builder::ProjectError& error) {
        // The project error's message becomes the user's message unchanged.
        throw CommandError(error.what());
    }
    for (const builder::Diagnostic& warning : project.warnings) {
        // Warnings go to standard error before the writing begins, one line each, prefixed with
        // the program's name.
        std::fprintf(stderr, "saddlebag: %s\n", warning.text("warning").c_str());
    }

    PayloadWriter writer;
    builder::addToPayload(project, writer);
    unsigned cores = std::thread::hardware_concurrency();
    // A zero from hardware_concurrency means the count is unknown, so one thread is used.
    writer.setThreads(cores == 0 ? 1 : cores);
    BuildProgress progress(!options.quiet);
    // The lambda captures progress by reference; both stay alive until the function ends, after
    // the writer's last callback.
    writer.setProgress([&](const WriteProgress& p) { progress.update(p); });

    // force is true, so an existing output is replaced without -f; standard output is refused next
    // because the installer must be a file.
    cli::OutputTarget target(options.output, true);
    if (target.isStandardOutput()) throw CommandError("-o: an installer is written to a file");
    try {
        // The writer fills the temporary file; if it throws, the OutputTarget destructor removes
        // that file and the destination stays as it was.
        writer.writeWithImage(image, target.writePath());
    } catch (const PayloadError& error) {
        throw CommandError(options.output + ": not written: " + error.what());
    }
    // The line is cleared before commit, so the summary, or a commit error, prints on a clean
    // line.
    progress.finish();
    target.commit();

    if (!options.quiet) {
        size_t files = 0;
        for (const builder::ProjectComponent& c : project.components) {
            for (const builder::ProjectAction& a : c.actions)
                files += a.record.type == RecordType::File;
        }
        // The committed file is reopened at its end, so tellg gives its size in bytes.
        std::ifstream written(options.output, std::ios::binary | std::ios::ate);
        std::printf("%s: %lld bytes, %s, %zu component%s, %zu file%s, %zu language%s%s\n",
                    options.output.c_str(), static_cast<long long>(written.tellg()),
                    options.arch.c_str(), project.components.size(),
                    project.components.size() == 1 ? "" : "s", files, files == 1 ? "" : "s",
                    project.languages.size(), project.languages.size() == 1 ? "" : "s",
                    project.silent ? ", silent" : "");
    }
}

// ---------------------------------------------------------------- info

namespace {

// Names only the registry value types this tool shows by name; any other number gives nullptr, and
// callers then print the number.
const char* valueTypeName(uint32_t type) {
    switch (type) {
        case 1:
            return "REG_SZ";
        case 2:
            return "REG_EXPAND_SZ";
        case 3:
            return "REG_BINARY";
        case 4:
            return "REG_DWORD";
        case 7:
            return "REG_MULTI_SZ";
        default:
            return nullptr;
    }
}

// Maps the predefined root values to short names; any other root prints as eight hex digits, e.g.
// 0x80000004 gives "0x80000004".
std::string rootName(uint32_t root) {
    switch (root) {
        case 0x80000000:
            return "HKCR";
        case 0x80000001:
            return "HKCU";
        case 0x80000002:
            return "HKLM";
        case 0x80000003:
            return "HKU";
        case 0x80000005:
            return "HKCC";
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", root);
            return text;
        }
    }
}

// Three show-command values get words; any other value prints as its number.
std::string showName(int32_t show) {
    switch (show) {
        case 1:
            return "normal";
        case 3:
            return "maximised";
        case 7:
            return "minimised";
        default:
            return std::to_string(show);
    }
}

// The high byte holds modifier bits and the low byte the key code. E.g. 0x0270 gives "Ctrl+F1":
// modifier 0x02 is Ctrl, and key 0x70 falls in the function-key range, 0x70 minus 0x6F giving 1.
// Zero means no hotkey and gives an empty text.
std::string hotkeyText(uint16_t hotkey) {
    if (hotkey == 0) return "";
    std::string text;
    uint8_t modifiers = static_cast<uint8_t>(hotkey >> 8);
    if (modifiers & 0x2) text += "Ctrl+";
    if (modifiers & 0x4) text += "Alt+";
    if (modifiers & 0x1) text += "Shift+";
    if (modifiers & 0x8) text += "Ext+";
    uint8_t key = static_cast<uint8_t>(hotkey);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        text += static_cast<char>(key);
    } else if (key >= 0x70 && key <= 0x87) {
        text += "F" + std::to_string(key - 0x6F);
    } else if (key >= 0x60 && key <= 0x69) {
        text += "Num" + std::to_string(key - 0x60);
    } else {
        // Keys neither in the ranges above nor in this table print in hex; e.g. key 0xBA gives
        // "0xBA".
        static const std::pair<uint8_t, const char*> kNames[] = {
            {0x20, "Space"}, {0x21, "PageUp"}, {0x22, "PageDown"},  {0x23, "End"},
            {0x24, "Home"},  {0x25, "Left"},   {0x26, "Up"},        {0x27, "Right"},
            {0x28, "Down"},  {0x2D, "Insert"}, {0x2E, "Delete"},    {0x09, "Tab"},
            {0x0D, "Enter"}, {0x1B, "Esc"},    {0x08, "Backspace"}, {0x13, "Pause"}};
        const char* name = nullptr;
        for (const auto& [code, n] : kNames) {
            if (code == key) name = n;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", key);
        text += name != nullptr ? name : hex;
    }
    return text;
}

// Names the known attribute bits in table order and prints any bits left over as one hex number.
// E.g. 0x23 gives "read-only, hidden, archive", 0x102 gives "hidden, 0x100", and zero gives
// "none".
std::string attributeWords(uint32_t attributes) {
    static const std::pair<uint32_t, const char*> kWords[] = {
        {0x1, "read-only"}, {0x2, "hidden"}, {0x4, "system"}, {0x20, "archive"}, {0x80, "normal"}};
    std::string out;
    uint32_t rest = attributes;
    for (const auto& [bit, word] : kWords) {
        if (attributes & bit) {
            out += std::string(out.empty() ? "" : ", ") + word;
            rest &= ~bit;
        }
    }
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", rest);
        out += std::string(out.empty() ? "" : ", ") + hex;
    }
    return out.empty() ? "none" : out;
}

// A FILETIME as "YYYY-MM-DDTHH:MM:SSZ" (UTC), with fractions when it has them.
std::string fileTimeText(FileTimeValue t) {
    // FILETIME counts 100 ns ticks since 1601. Dividing by ten million gives seconds, and
    // subtracting the seconds from 1601 to 1970 moves the count to the Unix epoch; the remainder
    // is the fraction.
    uint64_t ticks = (static_cast<uint64_t>(t.high) << 32) | t.low;
    int64_t seconds = static_cast<int64_t>(ticks / 10000000) - 11644473600;
    uint32_t fraction = static_cast<uint32_t>(ticks % 10000000);
    // Floor division keeps secondOfDay in 0..86399 for times before 1970; e.g. seconds -1 gives
    // days -1 and secondOfDay 86399.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    // Civil date from days since 1970-01-01.
    int64_t z = days + 719468;
    // The shifted count starts each year in March, so the leap day falls last; era is a 400-year
    // cycle of 146097 days, floored for negatives. E.g. days 0 gives doy 306 and mp 10, so month 1
    // and day 1, and year 1969 becomes 1970 below.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so their year moves up by one.
    y += m <= 2;
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                  static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                  static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    std::string out = text;
    // The fraction is shown as seven digits of 100 ns ticks only when nonzero, so whole-second
    // times stay short.
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%07u", fraction);
        out += text;
    }
    return out + "Z";
}

// Lowercase two-digit hex separated by single spaces; empty data gives an empty text.
std::string hexBytes(const std::string& data) {
    std::string out;
    for (unsigned char c : data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02x", out.empty() ? "" : " ", c);
        out += hex;
    }
    return out;
}

// Splits data at zero bytes and stops at the first empty string. So "a\0b\0\0" gives a and b, and
// data with no final zero still yields its last string.
std::vector<std::string> multiStrings(const std::string& data) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        if (end == start) break;  // the closing empty string
        list.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// One action record as read. damaged marks a record that could not be read or parsed; its record
// fields are then never shown, but its key and raw size are.
struct DecodedRecord {
    std::string key;
    bool present = false;
    bool damaged = false;
    uint32_t size = 0;
    ActionRecord record;
    const ArchiveEntry* content = nullptr;  // a file record's ".f" entry
};

struct DecodedComponent {
    Component settings;
    // Each file's content size is shifted down by 10 before adding, so remainders under 1024 bytes
    // are dropped per file; e.g. files of 1500 and 900 bytes give 1 + 0 = 1.
    uint32_t sizeKb = 0;
    std::vector<DecodedRecord> records;
};

struct DecodedLanguage {
    int index;
    std::string name;
    std::string id;
    // Keyed by the number that follows the entry-name prefix; std::map keeps them in numeric order
    // for printing.
    std::map<int, std::string> strings;
    std::map<int, std::string> controls;
};

struct LogoInfo {
    uint32_t size = 0;
    // When bitmap is false, width, height and bits stay 0 and are not printed.
    bool bitmap = false;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bits = 0;
};

// Everything `info` shows, read the way the installer reads it.
struct InstallerInfo {
    uint64_t fileSize = 0;
    InstallState state;
    std::string productPath, addedFolder, flagsText, addedMenu, userMenu, uninstallerText;
    const ArchiveEntry* uninstaller = nullptr;
    const ArchiveEntry* license = nullptr;
    std::optional<LogoInfo> logo;
    uint32_t flags = 0;
    // Set when the flags text has at least one byte, so an empty or absent text prints as none
    // rather than as 0.
    bool hasFlags = false;
    std::vector<DecodedLanguage> languages;
    std::vector<DecodedComponent> components;
};

// Reads the product settings, fixed texts and entries. It then reads languages numbered from 0
// until a name is empty, then each component's records numbered from 0 until a record key is
// missing. The file size comes from opening the path separately at its end. The returned pointers
// point into the archive, so it must outlive the result.
InstallerInfo readInstaller(PayloadArchive& archive, const std::string& path) {
    InstallerInfo info;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    info.fileSize = static_cast<uint64_t>(file.tellg());

    readProductSettings(archive, info.state);
    info.productPath = archive.readText(keys::kProductPath);
    info.addedFolder = archive.readText(keys::kAddedFolder);
    info.flagsText = archive.readText(keys::kFlags);
    if (info.flagsText.size() >= 1) {
        info.hasFlags = true;
        // Up to the first four bytes form a little-endian number; e.g. bytes 0x05, 0x01 give
        // 0x105, and any fifth byte onward is ignored.
        for (size_t i = 0; i < 4 && i < info.flagsText.size(); ++i) {
            info.flags |= static_cast<uint32_t>(static_cast<uint8_t>(info.flagsText[i])) << (8 * i);
        }
    }
    info.addedMenu = archive.readText(keys::kAddedMenu);
    info.userMenu = archive.readText(keys::kUserMenu);
    info.uninstallerText = archive.readText(keys::kUninstallerPreamble);
    info.uninstaller = archive.findEntry(keys::kUninstaller);
    info.license = archive.findEntry(keys::kLicense);
    if (const ArchiveEntry* logo = archive.findEntry(keys::kLogo)) {
        LogoInfo l;
        l.size = logo->size;
        uint32_t size = 0;
        EntryBuffer bytes = archive.readEntry(keys::kLogo, &size);
        // Only a bitmap that starts "BM" and has at least 30 bytes is decoded: width and height
        // little-endian at offsets 18 and 22, bits per pixel at 28.
        if (bytes && size >= 30 && bytes[0] == 'B' && bytes[1] == 'M') {
            l.bitmap = true;
            // The four bytes are joined and then read as a signed 32-bit number, so a negative
            // stored value stays negative.
            l.width = static_cast<int32_t>(bytes[18] | bytes[19] << 8 | bytes[20] << 16 |
                                           static_cast<uint32_t>(bytes[21]) << 24);
            l.height = static_cast<int32_t>(bytes[22] | bytes[23] << 8 | bytes[24] << 16 |
                                            static_cast<uint32_t>(bytes[25]) << 24);
            l.bits = bytes[28] | bytes[29] << 8;
        }
        info.logo = l;
    }

    // Languages are read in order from 0; the first empty name ends the list.
    for (int n = 0;; ++n) {
        std::string name = archive.readText(languageNameKey(n).c_str());
        if (name.empty()) break;
        DecodedLanguage language{n, name, archive.readText(languageIdKey(n).c_str()), {}, {}};
        // The key of message 0 with its final character removed is the prefix that every message
        // key of this language shares; the control-text prefix is formed the same way.
        std::string messagePrefix = languageMessageKey(n, 0).c_str();
        messagePrefix.pop_back();  // "l\n\_"
        std::string controlPrefix = controlTextKey(n, keys::kWizardDialogId, 0).c_str();
        controlPrefix.pop_back();  // "l\n\201."
        // Every archive entry is tested against both prefixes. A digit-only suffix of one to nine
        // characters becomes the number, which keeps stoi within int range; e.g. the prefix
        // followed by "12" stores the text under 12.
        for (const ArchiveEntry& e : archive.entries()) {
            std::string entry(e.name.c_str());
            for (auto [prefix, map] : {std::make_pair(&messagePrefix, &language.strings),
                                       std::make_pair(&controlPrefix, &language.controls)}) {
                if (entry.rfind(*prefix, 0) != 0) continue;
                std::string number = entry.substr(prefix->size());
                if (number.empty() || number.size() > 9 ||
                    number.find_first_not_of("0123456789") != std::string::npos) {
                    continue;
                }
                (*map)[std::stoi(number)] = archive.readText(entry.c_str());
            }
        }
        info.languages.push_back(std::move(language));
    }

    // Components come from the product settings, in their order; each one's records are read from
    // number 0 until the first missing key.
    for (size_t c = 0; c < info.state.components.size(); ++c) {
        DecodedComponent component;
        component.settings = info.state.components[c];
        int n = static_cast<int>(c);
        for (int m = 0;; ++m) {
            DecodedRecord r;
            r.key = actionRecordKey(n, m).c_str();
            const ArchiveEntry* entry = archive.findEntry(r.key.c_str());
            if (entry == nullptr) break;
            r.present = true;
            r.content = archive.findEntry(actionFileKey(n, m).c_str());
            // A record without a content entry adds nothing to the size.
            if (r.content != nullptr) component.sizeKb += r.content->size >> 10;
            uint32_t size = 0;
            EntryBuffer bytes = archive.readEntry(r.key.c_str(), &size);
            r.size = size;
            // A missing buffer or a failed parse marks the record damaged; it is still kept so the
            // output lists it.
            r.damaged = !bytes || !parseActionRecord(bytes.get(), size, &r.record);
            component.records.push_back(std::move(r));
        }
        info.components.push_back(std::move(component));
    }
    return info;
}

// The probe tells a file that cannot be opened from one without a payload, so the user gets the
// closer message.
std::unique_ptr<PayloadArchive> openForInfo(const std::string& path) {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw CommandError(path + ": no such file");
    auto archive = std::make_unique<PayloadArchive>(path.c_str());
    if (!archive->isOpen()) throw CommandError(path + ": no payload, or its directory is damaged");
    return archive;
}

class TextInfo {
public:
    // Holds a reference to the InstallerInfo, which must outlive it. t converts ANSI text with the
    // chosen code page, and q adds quotes around the result.
    TextInfo(const InstallerInfo& info, unsigned codePage) : info_(info), codePage_(codePage) {}

    std::string t(const std::string& ansi) const { return builder::fromAnsi(ansi, codePage_); }
    std::string q(const std::string& ansi) const { return "\"" + t(ansi) + "\""; }

    // Prints the Product, Languages and Components sections in that order; labels are padded so
    // that the values line up in one column.
    void print(const std::string& path) const {
        const InstallState& s = info_.state;
        std::printf("%s: %llu bytes\n\n", path.c_str(),
                    static_cast<unsigned long long>(info_.fileSize));
        std::printf("Product\n");
        std::printf("  name              %s\n", q(s.productName).c_str());
        std::printf("  company           %s\n", q(s.companyName).c_str());
        std::printf("  version           %s\n", q(s.productVersion).c_str());
        std::printf("  destination       %s\n", q(info_.productPath).c_str());
        std::printf("  added folder      %s\n", q(info_.addedFolder).c_str());
        if (info_.hasFlags) {
            // The words come from the decoded settings; the raw flags number is shown beside them.
            std::printf("  flags             0x%X: %s, destination %s, program group %s\n",
                        info_.flags, s.silent ? "silent" : "dialog",
                        s.fixedProductPath ? "fixed" : "changeable",
                        s.fixedProgramGroup ? "fixed" : "changeable");
        } else {
            std::printf(
                "  flags             none: dialog, destination and program group changeable\n");
        }
        std::printf("  program group     %s in the %s programs menu\n", q(info_.addedMenu).c_str(),
                    info_.userMenu == "0" ? "all users'" : "current user's");
        if (info_.license != nullptr) {
            std::printf("  license           %u bytes of RTF\n", info_.license->size);
        } else {
            std::printf("  license           none\n");
        }
        if (info_.logo && info_.logo->bitmap) {
            std::printf("  logo              %d x %d, %u bits per pixel, %u bytes\n",
                        info_.logo->width, info_.logo->height, info_.logo->bits, info_.logo->size);
        } else if (info_.logo) {
            std::printf("  logo              not a bitmap (%u bytes): not shown\n",
                        info_.logo->size);
        } else {
            std::printf("  logo              none\n");
        }
        if (info_.uninstaller != nullptr) {
            std::printf("  uninstaller       %u bytes\n", info_.uninstaller->size);
        } else {
            std::printf("  uninstaller       none: no Uninst.log and no Uninstall entry\n");
        }
        if (!info_.uninstallerText.empty()) {
            std::printf("  uninstaller text  %s\n", q(info_.uninstallerText).c_str());
        }

        std::printf("\nLanguages\n");
        if (info_.languages.empty()) std::printf("  none\n");
        for (const DecodedLanguage& l : info_.languages) {
            std::printf("  %d  %s, id %s\n", l.index, q(l.name).c_str(), q(l.id).c_str());
            // Strings, then control texts, each in numeric order from the maps.
            for (const auto& [number, text] : l.strings) {
                std::printf("       string %-4d %s\n", number, q(text).c_str());
            }
            for (const auto& [id, text] : l.controls) {
                std::printf("       control %-3d %s\n", id, q(text).c_str());
            }
        }

        std::printf("\nComponents\n");
        if (info_.components.empty()) std::printf("  none\n");
        for (size_t c = 0; c < info_.components.size(); ++c) {
            const DecodedComponent& component = info_.components[c];
            std::printf("  %zu  %s: %s, %s, %u Kb\n", c, q(component.settings.name).c_str(),
                        component.settings.visible ? "visible" : "hidden",
                        component.settings.selected ? "selected" : "not selected",
                        component.sizeKb);
            if (!component.settings.description.empty()) {
                std::printf("       description %s\n", q(component.settings.description).c_str());
            }
            for (const DecodedRecord& r : component.records) {
                std::printf("       %-6s %s\n", t(r.key).c_str(), recordLine(r).c_str());
            }
        }
    }

private:
    // Builds one line per record according to its type; a damaged record reports only its size.
    std::string recordLine(const DecodedRecord& r) const {
        const ActionRecord& a = r.record;
        if (r.damaged) {
            return "DAMAGED record of " + std::to_string(r.size) +
                   " bytes: the installer skips it and ends the component";
        }
        switch (a.type) {
            case RecordType::File: {
                std::string line = "file " + q(a.destination);
                line += r.content != nullptr ? ", " + std::to_string(r.content->size) + " bytes"
                                             : ", CONTENT MISSING";
                line += ", written " + fileTimeText(a.lastWriteTime);
                // Creation and access times are shown only when their formatted text differs from
                // the write time's.
                if (fileTimeText(a.creationTime) != fileTimeText(a.lastWriteTime)) {
                    line += ", created " + fileTimeText(a.creationTime);
                }
                if (fileTimeText(a.lastAccessTime) != fileTimeText(a.lastWriteTime)) {
                    line += ", accessed " + fileTimeText(a.lastAccessTime);
                }
                return line + ", " + attributeWords(a.attributes);
            }
            case RecordType::SelfRegisteringLibrary:
                return "register library " + q(a.libraryPath);
            case RecordType::TypeLibrary:
                return "register type library " + q(a.libraryPath) + ", help folder " +
                       q(a.helpDirectory);
            case RecordType::RegistryValue: {
                // The value name follows the last backslash. E.g. "Software\App\Path" gives key
                // "Software\App" and value "Path"; text with no backslash is all key, with the
                // default value.
                size_t slash = a.keyText.rfind('\\');
                std::string key =
                    slash == std::string::npos ? a.keyText : a.keyText.substr(0, slash);
                std::string value = slash == std::string::npos ? "" : a.keyText.substr(slash + 1);
                std::string line = "registry " + rootName(a.rootKey) + "\\" + t(key) + " value " +
                                   (value.empty() ? std::string("@ (default)") : q(value));
                const char* type = valueTypeName(a.valueType);
                line += " " + (type != nullptr ? std::string(type)
                                               : "type " + std::to_string(a.valueType));
                return line + " " + dataText(a);
            }
            case RecordType::RunProgram:
                return std::string("run ") + q(a.program) + " arguments " + q(a.arguments) +
                       (a.deferred != 0 ? ", deferred until the installer closes"
                                        : ", waits for it");
            case RecordType::Shortcut: {
                std::string line = "shortcut " + q(a.shortcutFile) + " -> " + q(a.target);
                line += ", arguments " + q(a.arguments) + ", description " + q(a.description);
                line += ", icon " + q(a.iconFile) + " #" + std::to_string(a.iconIndex);
                line +=
                    ", working folder " + q(a.workingDirectory) + ", " + showName(a.showCommand);
                if (a.hotkey != 0) line += ", hotkey " + hotkeyText(a.hotkey);
                return line;
            }
            default:
                // Record types not handled above are shown by number.
                return "type " + std::to_string(a.type) + ": nothing (the installer skips it)";
        }
    }

    // The string types are cut at the first zero byte, or kept whole without one. A four-byte
    // DWORD is read little-endian (bytes 01 00 00 00 give 1); other lengths and unknown types are
    // shown as hex, and multi-strings as a quoted list.
    std::string dataText(const ActionRecord& a) const {
        switch (a.valueType) {
            case 1:
            case 2:
                return q(a.data.substr(0, a.data.find('\0')));
            case 4:
                if (a.data.size() == 4) {
                    uint32_t v = static_cast<uint8_t>(a.data[0]) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(a.data[1])) << 8 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(a.data[2])) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(a.data[3])) << 24;
                    return std::to_string(v);
                }
                return "[" + hexBytes(a.data) + "]";
            case 7: {
                std::string out = "[";
                for (const std::string& s : multiStrings(a.data)) {
                    // A size above 1 means something follows the opening bracket, so a comma is
                    // due.
                    out += std::string(out.size() > 1 ? ", " : "") + q(s);
                }
                return out + "]";
            }
            default:
                return "[" + hexBytes(a.data) + "]";
        }
    }

    const InstallerInfo& info_;
    unsigned codePage_;
};

// Writes one record as a JSON object, decoded as in recordLine. Raw numbers are kept beside words
// (attributes, hotkeyValue), all three times are always written, and missing file content gives a
// null size.
void recordJson(JsonWriter& j, const DecodedRecord& r, unsigned codePage) {
    auto t = [&](const std::string& ansi) { return builder::fromAnsi(ansi, codePage); };
    const ActionRecord& a = r.record;
    j.beginObject().key("key").value(t(r.key));
    if (r.damaged) {
        // A damaged record gives only its key, type and size.
        j.key("type").value("damaged").key("size").value(r.size);
        j.endObject();
        return;
    }
    switch (a.type) {
        case RecordType::File:
            j.key("type").value("file").key("destination").value(t(a.destination));
            j.key("size");
            if (r.content != nullptr) {
                j.value(r.content->size);
            } else {
                j.null();
            }
            j.key("creationTime").value(fileTimeText(a.creationTime));
            j.key("lastAccessTime").value(fileTimeText(a.lastAccessTime));
            j.key("lastWriteTime").value(fileTimeText(a.lastWriteTime));
            j.key("attributes").value(a.attributes);
            j.key("attributeWords").value(attributeWords(a.attributes));
            break;
        case RecordType::SelfRegisteringLibrary:
            j.key("type").value("library").key("path").value(t(a.libraryPath));
            break;
        case RecordType::TypeLibrary:
            j.key("type").value("typelib").key("path").value(t(a.libraryPath));
            j.key("helpDirectory").value(t(a.helpDirectory));
            break;
        case RecordType::RegistryValue: {
            size_t slash = a.keyText.rfind('\\');
            j.key("type").value("registry").key("root").value(rootName(a.rootKey));
            j.key("key").value(
                t(slash == std::string::npos ? a.keyText : a.keyText.substr(0, slash)));
            j.key("value").value(t(slash == std::string::npos ? "" : a.keyText.substr(slash + 1)));
            const char* type = valueTypeName(a.valueType);
            j.key("valueType");
            if (type != nullptr) {
                j.value(type);
            } else {
                // An unnamed value type is written as its number instead of a name.
                j.value(a.valueType);
            }
            j.key("data");
            if (a.valueType == 1 || a.valueType == 2) {
                j.value(t(a.data.substr(0, a.data.find('\0'))));
            } else if (a.valueType == 4 && a.data.size() == 4) {
                uint32_t v = static_cast<uint8_t>(a.data[0]) |
                             static_cast<uint32_t>(static_cast<uint8_t>(a.data[1])) << 8 |
                             static_cast<uint32_t>(static_cast<uint8_t>(a.data[2])) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(a.data[3])) << 24;
                j.value(v);
            } else if (a.valueType == 7) {
                j.beginArray();
                for (const std::string& s : multiStrings(a.data)) j.value(t(s));
                j.endArray();
            } else {
                // Data of any other type or length is one hex text, without the brackets the text
                // report uses.
                j.value(hexBytes(a.data));
            }
            break;
        }
        case RecordType::RunProgram:
            j.key("type").value("run").key("program").value(t(a.program));
            j.key("arguments").value(t(a.arguments)).key("deferred").value(a.deferred != 0);
            break;
        case RecordType::Shortcut:
            j.key("type").value("shortcut").key("file").value(t(a.shortcutFile));
            j.key("target").value(t(a.target)).key("arguments").value(t(a.arguments));
            j.key("description").value(t(a.description)).key("iconFile").value(t(a.iconFile));
            j.key("iconIndex").value(a.iconIndex);
            j.key("workingDirectory").value(t(a.workingDirectory));
            j.key("show").value(showName(a.showCommand));
            j.key("hotkey")
                .value(hotkeyText(a.hotkey))
                .key("hotkeyValue")
                .value(static_cast<uint32_t>(a.hotkey));
            break;
        default:
            j.key("type").value("skipped").key("typeValue").value(a.type);
            break;
    }
    j.endObject();
}

// Builds the whole document in memory and writes it to standard output in one call. Booleans
// replace the text report's words, and the file path is written as given, not converted from ANSI.
void printJson(const InstallerInfo& info, const std::string& path, unsigned codePage) {
    auto t = [&](const std::string& ansi) { return builder::fromAnsi(ansi, codePage); };
    const InstallState& s = info.state;
    JsonWriter j;
    j.beginObject();
    j.key("file").value(path).key("size").value(info.fileSize);
    j.key("product").beginObject();
    j.key("name").value(t(s.productName)).key("company").value(t(s.companyName));
    j.key("version").value(t(s.productVersion)).key("destination").value(t(info.productPath));
    j.key("addedFolder").value(t(info.addedFolder));
    j.key("flags");
    if (info.hasFlags) {
        j.value(info.flags);
    } else {
        j.null();
    }
    // The two changeable fields are the negation of the fixed settings.
    j.key("silent").value(s.silent).key("destinationChangeable").value(!s.fixedProductPath);
    j.key("programGroupChangeable").value(!s.fixedProgramGroup);
    // allUsers follows the same "0" test as the text report.
    j.key("programGroup").value(t(info.addedMenu)).key("allUsers").value(info.userMenu == "0");
    j.key("license");
    if (info.license != nullptr) {
        j.beginObject().key("size").value(info.license->size).endObject();
    } else {
        j.null();
    }
    j.key("logo");
    if (info.logo) {
        j.beginObject().key("size").value(info.logo->size).key("bitmap").value(info.logo->bitmap);
        if (info.logo->bitmap) {
            j.key("width").value(info.logo->width).key("height").value(info.logo->height);
            j.key("bitsPerPixel").value(info.logo->bits);
        }
        j.endObject();
    } else {
        j.null();
    }
    j.key("uninstaller");
    if (info.uninstaller != nullptr) {
        j.beginObject().key("size").value(info.uninstaller->size).endObject();
    } else {
        j.null();
    }
    j.key("uninstallerText").value(t(info.uninstallerText));
    j.endObject();

    j.key("languages").beginArray();
    for (const DecodedLanguage& l : info.languages) {
        j.beginObject().key("index").value(static_cast<int64_t>(l.index));
        j.key("name").value(t(l.name)).key("id").value(t(l.id));
        j.key("strings").beginObject();
        // Map keys become object keys as decimal texts, written in numeric order.
        for (const auto& [number, text] : l.strings) j.key(std::to_string(number)).value(t(text));
        j.endObject();
        j.key("controls").beginObject();
        for (const auto& [id, text] : l.controls) j.key(std::to_string(id)).value(t(text));
        j.endObject();
        j.endObject();
    }
    j.endArray();

    j.key("components").beginArray();
    for (size_t c = 0; c < info.components.size(); ++c) {
        const DecodedComponent& component = info.components[c];
        j.beginObject().key("index").value(static_cast<uint64_t>(c));
        j.key("name").value(t(component.settings.name));
        j.key("description").value(t(component.settings.description));
        j.key("visible").value(component.settings.visible);
        j.key("selected").value(component.settings.selected);
        j.key("sizeKb").value(component.sizeKb);
        j.key("actions").beginArray();
        for (const DecodedRecord& r : component.records) recordJson(j, r, codePage);
        j.endArray();
        j.endObject();
    }
    j.endArray();
    j.endObject();
    std::fputs(j.text().c_str(), stdout);
}

}  // namespace

// The code page is checked first, so an unsupported one fails before the installer is opened. The
// archive must stay alive until printing ends, because the InstallerInfo holds pointers to its
// entries.
void info(const InfoOptions& options) {
    if (!builder::codePageSupported(options.codePage)) {
        throw CommandError("--codepage: " + std::to_string(options.codePage) +
                           " is not a code page this host can convert");
    }
    auto archive = openForInfo(options.installer);
    InstallerInfo info = readInstaller(*archive, options.installer);
    if (options.json) {
        printJson(info, options.installer, options.codePage);
    } else {
        TextInfo(info, options.codePage).print(options.installer);
    }
}

}  // namespace saddlebag::commands
