/*
 * Reads the [product], [install], [dialog] and [uninstall] tables into the project. The dialog
 * licence and logo are checked as files: the licence is converted to RTF, and the logo's BMP
 * headers are validated. readUninstall only records the uninstall settings. addUninstallComponent
 * later turns them into a hidden, preselected component of registry values under the product's
 * Uninstall key. It sums the project's file sizes, so it counts only components that are already
 * in the project when it is called.
 */
#include "tools/builder/project_reader.h"

#include <filesystem>

#include "engine/record_vocabulary.h"
#include "tools/builder/license_rtf.h"

namespace saddlebag::builder {

namespace fs = std::filesystem;

namespace {

// The ${ProductName} placeholder is left in the key text, so each product gets its own Uninstall
// key.
constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${ProductName}";

}  // namespace

void ProjectReader::readProduct(const toml::table& root) {
    const toml::table* product = Settings(diagnostics_, root, "").table("product");
    if (product == nullptr) {
        // Only [product] is required; every other table here may be absent.
        fail(&root, "product", "missing: every project has a [product] table with its name");
    }
    Settings s(diagnostics_, *product, "product");
    s.allowOnly({"name", "company", "version"});
    std::optional<std::string> name = s.text("name");
    if (!name || name->empty()) s.fail("name", "the product needs a name");
    project_.productName = payloadText(s, "name", *name, false);
    // A missing company or version becomes an empty text.
    project_.companyName = payloadText(s, "company", s.text("company").value_or(""), false);
    project_.productVersion = payloadText(s, "version", s.text("version").value_or(""), false);
}

void ProjectReader::readInstall(const toml::table& root) {
    // An absent [install] table is read as this empty table, so all defaults below still apply and
    // pass through payloadText.
    static const toml::table kEmpty;
    const toml::table* install = Settings(diagnostics_, root, "").table("install");
    Settings s(diagnostics_, install != nullptr ? *install : kEmpty, "install");
    s.allowOnly({"destination", "added_folder", "destination_changeable", "program_group",
                 "program_group_changeable", "all_users", "silent"});
    // Silent is on when either the builder's option or the project's setting asks for it.
    project_.silent = options_.silent || s.flag("silent").value_or(false);
    std::string destination = s.text("destination").value_or("${ProgramsPath}\\${ProductName}");
    if (destination.empty()) s.fail("destination", "the destination folder is empty");
    project_.productPath = payloadText(s, "destination", destination, true);
    project_.addedFolder =
        payloadText(s, "added_folder", s.text("added_folder").value_or("${ProductName}"), true);
    project_.programGroup =
        payloadText(s, "program_group", s.text("program_group").value_or("${ProductName}"), true);
    // These three flags default to true.
    project_.destinationChangeable = s.flag("destination_changeable").value_or(true);
    project_.programGroupChangeable = s.flag("program_group_changeable").value_or(true);
    project_.allUsers = s.flag("all_users").value_or(true);
}

void ProjectReader::readDialog(const toml::table& root) {
    const toml::table* dialog = Settings(diagnostics_, root, "").table("dialog");
    if (dialog == nullptr) return;
    Settings s(diagnostics_, *dialog, "dialog");
    s.allowOnly({"license", "logo"});
    if (auto license = s.text("license")) {
        std::string path = sourcePath(s, "license", *license);
        if (!fs::is_regular_file(path)) s.fail("license", "expected a file, not a folder");
        std::string content = readFile(path);
        if (content.empty()) s.fail("license", "the license file is empty");
        std::string ansi;
        // An RTF licence is kept as raw bytes. Plain text is first converted by payloadText, and
        // licenseAsRtf then wraps that result, tagged with the project code page.
        if (content.rfind("{\\rtf", 0) != 0) ansi = payloadText(s, "license", content, false);
        project_.license = licenseAsRtf(content, ansi, project_.codePage);
    }
    if (auto logo = s.text("logo")) {
        std::string path = sourcePath(s, "logo", *logo);
        std::string bmp = readFile(path);
        if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M') {
            s.fail("logo", inQuotes(*logo) +
                               " is not a Windows bitmap (expected a BMP file, "
                               "beginning with \"BM\")");
        }
        auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
        };
        // 54 bytes are the 14-byte file header plus the smallest (40-byte) information header,
        // whose size is stored at byte 14.
        if (bmp.size() < 54 || u32(14) < 40) {
            s.fail("logo", inQuotes(*logo) +
                               " is not a complete bitmap (expected a 14-byte file "
                               "header and an information header of 40 bytes or more)");
        }
        auto width = static_cast<int32_t>(u32(18));
        auto height = static_cast<int32_t>(u32(22));
        // Bits per pixel is a 16-bit field at byte 28, so the upper half of the 32-bit read is
        // masked off.
        uint32_t bits = u32(28) & 0xFFFF;
        // Rows are padded to 4 bytes: a width of 100 at 24 bits gives (2400 + 31) / 32 * 4 = 300
        // bytes.
        uint64_t rowBytes =
            ((static_cast<uint64_t>(width < 0 ? -int64_t{width} : width) * bits + 31) / 32) * 4;
        uint64_t imageSize =
            u32(34) != 0 ? u32(34)
                         : rowBytes * static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
        // The pixel offset at byte 10 plus the image size must fit in the file. The sum is 64-bit,
        // so it cannot wrap.
        if (u32(10) + imageSize > bmp.size()) {
            s.fail("logo", inQuotes(*logo) + " is cut short: its pixels would end at byte " +
                               std::to_string(u32(10) + imageSize) + " of " +
                               std::to_string(bmp.size()));
        }
        if (height <= 0) {
            warn(s.node("logo"), s.setting("logo"),
                 "a top-down bitmap (negative height): the installer shows it without pixels; "
                 "save it bottom-up");
        }
        project_.logoPath = path;
    }
}

void ProjectReader::readUninstall(const toml::table& root) {
    const toml::table* uninstall = Settings(diagnostics_, root, "").table("uninstall");
    if (uninstall == nullptr) return;
    Settings s(diagnostics_, *uninstall, "uninstall");
    s.allowOnly({"program", "text", "registry_info", "display_icon"});
    if (auto program = s.text("program")) {
        std::string path = sourcePath(s, "program", *program);
        // Only the first two bytes are checked, so any file starting with "MZ" passes.
        std::string head = readFile(path).substr(0, 2);
        if (head != "MZ") {
            s.fail("program", inQuotes(*program) +
                                  " is not a Windows program (expected a file "
                                  "beginning with \"MZ\")");
        }
        project_.uninstallerPath = path;
    }
    project_.uninstallerText = payloadText(s, "text", s.text("text").value_or(""), false);
    // registry_info defaults to on. Its node is kept so that addUninstallComponent can warn at the
    // setting's position.
    uninstallInfo_ = s.flag("registry_info").value_or(true);
    uninstallInfoNode_ = s.node("registry_info");
    if (auto icon = s.text("display_icon")) {
        displayIcon_ = *icon;
        checkPlaceholders(s, "display_icon", *icon);
    }
    // Runs even when display_icon is absent, so the empty default is converted the same way as a
    // given value.
    displayIcon_ = payloadText(s, "display_icon", displayIcon_, false);
}

// Must run after all other components have been read: estimatedSizeKb sums the file actions
// already in project_.
void ProjectReader::addUninstallComponent() {
    if (!uninstallInfo_) return;
    if (project_.uninstallerPath.empty()) {
        if (uninstallInfoNode_ != nullptr) {
            warn(uninstallInfoNode_, "uninstall.registry_info",
                 "has no effect without [uninstall] program: without an uninstaller the "
                 "installer makes no Uninstall entry");
        }
        return;
    }
    ProjectComponent info;
    info.name = "Uninstall information";
    // Hidden and preselected, so the Uninstall values are always written and the user cannot
    // deselect them.
    info.visible = false;
    info.selected = true;
    auto add = [&](const char* name, uint32_t type, std::string data) {
        ProjectAction action;
        action.record.type = RecordType::RegistryValue;
        action.record.rootKey = RegistryRoot::LocalMachine;
        action.record.valueType = type;
        // The value name is appended after a backslash to the Uninstall key text.
        action.record.keyText = std::string(kUninstallKey) + "\\" + name;
        action.record.data = std::move(data);
        info.actions.push_back(std::move(action));
    };
    // String values carry their terminating NUL inside the data.
    const std::string nul(1, '\0');
    add("DisplayVersion", ValueType::String, "${ProductVersion}" + nul);
    add("Publisher", ValueType::String, "${CompanyName}" + nul);
    add("InstallLocation", ValueType::String, "${ProductPath}" + nul);
    add("DisplayIcon", ValueType::String, displayIcon_ + nul);
    uint32_t kb = estimatedSizeKb(project_);
    // A DWORD value is stored as its four bytes, least significant first.
    add("EstimatedSize", ValueType::Dword,
        std::string{static_cast<char>(kb), static_cast<char>(kb >> 8), static_cast<char>(kb >> 16),
                    static_cast<char>(kb >> 24)});
    project_.components.push_back(std::move(info));
}

}  // namespace saddlebag::builder
