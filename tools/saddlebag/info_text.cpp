/*
 * Prints the decoded installer as an aligned report for people. It begins with the path and size,
 * followed by the Product, Languages and Components sections. TextInfo holds the installer, the
 * code page and the stream for a single print call. t converts payload text from the code page,
 * and q also wraps it in quotes. recordLine turns each action record into one line, using dataText
 * to spell registry data. Unlike the JSON form, absent values are shown as words, and some fields
 * are left out when they are empty or equal to another field.
 */
#include "engine/record_vocabulary.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/cli/formatted_output.h"
#include "tools/saddlebag/info_printing.h"
#include "tools/saddlebag/info_words.h"

namespace saddlebag::commands {

using cli::printTo;

namespace {

class TextInfo {
public:
    // Holds only references, so info and out must outlive the object; printInfoText builds a
    // temporary for each call.
    TextInfo(const InstallerInfo& info, unsigned codePage, std::ostream& out)
        : info_(info), codePage_(codePage), out_(out) {}

    std::string t(const std::string& ansi) const { return builder::fromAnsi(ansi, codePage_); }
    // Wraps the converted text in double quotes, so an empty value shows as "".
    std::string q(const std::string& ansi) const { return "\"" + t(ansi) + "\""; }

    void print(const std::string& path) const {
        const InstallState& s = info_.state;
        // fileSize is cast to unsigned long long to match %llu.
        printTo(out_, "%s: %llu bytes\n\n", path.c_str(),
                static_cast<unsigned long long>(info_.fileSize));
        printTo(out_, "Product\n");
        printTo(out_, "  name              %s\n", q(s.productName).c_str());
        printTo(out_, "  company           %s\n", q(s.companyName).c_str());
        printTo(out_, "  version           %s\n", q(s.productVersion).c_str());
        printTo(out_, "  destination       %s\n", q(info_.productPath).c_str());
        printTo(out_, "  added folder      %s\n", q(info_.addedFolder).c_str());
        // With flags present, shows the hex value and its three meanings. Without them, shows the
        // defaults: dialog, with destination and program group changeable.
        if (info_.hasFlags) {
            printTo(out_, "  flags             0x%X: %s, destination %s, program group %s\n",
                    info_.flags, s.silent ? "silent" : "dialog",
                    s.fixedProductPath ? "fixed" : "changeable",
                    s.fixedProgramGroup ? "fixed" : "changeable");
        } else {
            printTo(out_,
                    "  flags             none: dialog, destination and program group changeable\n");
        }
        // Same rule as the JSON form: "0" means the all-users menu, and any other text means the
        // current user's menu.
        printTo(out_, "  program group     %s in the %s programs menu\n",
                q(info_.addedMenu).c_str(),
                info_.userMenu == "0" ? "all users'" : "current user's");
        if (info_.license != nullptr) {
            printTo(out_, "  license           %u bytes of RTF\n", info_.license->size);
        } else {
            printTo(out_, "  license           none\n");
        }
        // There are three logo cases: a bitmap with its dimensions, a non-bitmap with its size
        // only, or none.
        if (info_.logo && info_.logo->bitmap) {
            printTo(out_, "  logo              %d x %d, %u bits per pixel, %u bytes\n",
                    info_.logo->width, info_.logo->height, info_.logo->bits, info_.logo->size);
        } else if (info_.logo) {
            printTo(out_, "  logo              not a bitmap (%u bytes): not shown\n",
                    info_.logo->size);
        } else {
            printTo(out_, "  logo              none\n");
        }
        if (info_.uninstaller != nullptr) {
            printTo(out_, "  uninstaller       %u bytes\n", info_.uninstaller->size);
        } else {
            printTo(out_, "  uninstaller       none: no Uninst.log and no Uninstall entry\n");
        }
        // The line is left out when the uninstaller text is empty.
        if (!info_.uninstallerText.empty()) {
            printTo(out_, "  uninstaller text  %s\n", q(info_.uninstallerText).c_str());
        }

        printTo(out_, "\nLanguages\n");
        if (info_.languages.empty()) printTo(out_, "  none\n");
        for (const DecodedLanguage& l : info_.languages) {
            printTo(out_, "  %d  %s, id %s\n", l.index, q(l.name).c_str(), q(l.id).c_str());
            for (const auto& [number, text] : l.strings) {
                // "string " plus a 4-wide number and "control " plus a 3-wide number both take 11
                // characters, so the quoted texts line up.
                printTo(out_, "       string %-4d %s\n", number, q(text).c_str());
            }
            for (const auto& [id, text] : l.controls) {
                printTo(out_, "       control %-3d %s\n", id, q(text).c_str());
            }
        }

        printTo(out_, "\nComponents\n");
        if (info_.components.empty()) printTo(out_, "  none\n");
        for (size_t c = 0; c < info_.components.size(); ++c) {
            const DecodedComponent& component = info_.components[c];
            // The component index is its position in the list.
            printTo(out_, "  %zu  %s: %s, %s, %u Kb\n", c, q(component.settings.name).c_str(),
                    component.settings.visible ? "visible" : "hidden",
                    component.settings.selected ? "selected" : "not selected", component.sizeKb);
            if (!component.settings.description.empty()) {
                printTo(out_, "       description %s\n", q(component.settings.description).c_str());
            }
            for (const DecodedRecord& r : component.records) {
                // The record key is left-padded to 6 characters so the descriptions line up.
                printTo(out_, "       %-6s %s\n", t(r.key).c_str(), recordLine(r).c_str());
            }
        }
    }

private:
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
                // The write time is always shown. Creation and access times are added only when
                // their formatted text differs from the write time's text.
                line += ", written " + fileTimeText(a.lastWriteTime);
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
                // Splits keyText at its last backslash, as the JSON form does. An empty value name
                // is printed as "@ (default)".
                size_t slash = a.keyText.rfind('\\');
                std::string key =
                    slash == std::string::npos ? a.keyText : a.keyText.substr(0, slash);
                std::string value = slash == std::string::npos ? "" : a.keyText.substr(slash + 1);
                std::string line = "registry " + rootName(a.rootKey) + "\\" + t(key) + " value " +
                                   (value.empty() ? std::string("@ (default)") : q(value));
                const char* type = valueTypeName(a.valueType);
                // A value type without a name prints as "type N".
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
                // The hotkey is printed only when it is nonzero.
                if (a.hotkey != 0) line += ", hotkey " + hotkeyText(a.hotkey);
                return line;
            }
            default:
                return "type " + std::to_string(a.type) + ": nothing (the installer skips it)";
        }
    }

    // Spells registry data by the same rules as the JSON form, but with numbers printed bare and
    // hex bytes in brackets. Dword data that is not exactly 4 bytes shows as bracketed hex.
    std::string dataText(const ActionRecord& a) const {
        switch (a.valueType) {
            case ValueType::String:
            case ValueType::ExpandString:
                return q(a.data.substr(0, a.data.find('\0')));
            case ValueType::Dword:
                if (a.data.size() == 4) {
                    uint32_t v = static_cast<uint8_t>(a.data[0]) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(a.data[1])) << 8 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(a.data[2])) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(a.data[3])) << 24;
                    return std::to_string(v);
                }
                return "[" + hexBytes(a.data) + "]";
            case ValueType::MultiString: {
                std::string out = "[";
                for (const std::string& s : multiStrings(a.data)) {
                    // A size above 1 means an item follows the opening bracket, so the comma goes
                    // only between items, as in ["a", "b"].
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
    std::ostream& out_;
};

}  // namespace

void printInfoText(const InstallerInfo& info, const std::string& path, unsigned codePage,
                   std::ostream& out) {
    TextInfo(info, codePage, out).print(path);
}

}  // namespace saddlebag::commands
