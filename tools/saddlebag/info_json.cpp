/*
 * Writes the decoded installer as one JSON document: a top-level object with the file, a product
 * object, a languages array and a components array, where each component carries its action
 * records. Every payload text passes through fromAnsi with the chosen code page, while the file
 * path is written as given. Values that can be absent, such as flags, license, logo, uninstaller
 * and a file's content size, are written as null instead of being left out, so their keys are
 * always present. The whole document is built in a JsonWriter and written to the stream at the
 * end.
 */
#include "engine/record_vocabulary.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/cli/json_writer.h"
#include "tools/saddlebag/info_printing.h"
#include "tools/saddlebag/info_words.h"

namespace saddlebag::commands {

using cli::JsonWriter;

namespace {

// Writes one action record as an object whose "type" names its kind. A damaged record gets only
// its key, type "damaged" and its size. A type not handled here is written as "skipped" with its
// raw number.
void recordJson(JsonWriter& j, const DecodedRecord& r, unsigned codePage) {
    auto t = [&](const std::string& ansi) { return builder::fromAnsi(ansi, codePage); };
    const ActionRecord& a = r.record;
    j.beginObject().key("key").value(t(r.key));
    if (r.damaged) {
        j.key("type").value("damaged").key("size").value(r.size);
        j.endObject();
        return;
    }
    switch (a.type) {
        case RecordType::File:
            j.key("type").value("file").key("destination").value(t(a.destination));
            j.key("size");
            // A file record without content gets a size of null.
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
            // keyText holds the key path and the value name joined at the last backslash. For
            // example, "Software\App\Path" gives key "Software\App" and value "Path". With no
            // backslash, the whole text is the key and the value name is empty.
            size_t slash = a.keyText.rfind('\\');
            j.key("type").value("registry").key("root").value(rootName(a.rootKey));
            j.key("key").value(
                t(slash == std::string::npos ? a.keyText : a.keyText.substr(0, slash)));
            j.key("value").value(t(slash == std::string::npos ? "" : a.keyText.substr(slash + 1)));
            // A value type with a name is written as that name; an unknown one is written as its
            // raw number.
            const char* type = valueTypeName(a.valueType);
            j.key("valueType");
            if (type != nullptr) {
                j.value(type);
            } else {
                j.value(a.valueType);
            }
            j.key("data");
            // String data is cut at the first NUL, which drops the terminator and anything after
            // it.
            if (a.valueType == ValueType::String || a.valueType == ValueType::ExpandString) {
                j.value(t(a.data.substr(0, a.data.find('\0'))));
            } else if (a.valueType == ValueType::Dword && a.data.size() == 4) {
                uint32_t v = static_cast<uint8_t>(a.data[0]) |
                             static_cast<uint32_t>(static_cast<uint8_t>(a.data[1])) << 8 |
                             static_cast<uint32_t>(static_cast<uint8_t>(a.data[2])) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(a.data[3])) << 24;
                j.value(v);
            } else if (a.valueType == ValueType::MultiString) {
                // Becomes a JSON array; multiStrings stops at the first empty string.
                j.beginArray();
                for (const std::string& s : multiStrings(a.data)) j.value(t(s));
                j.endArray();
            } else {
                j.value(hexBytes(a.data));
            }
            break;
        }
        case RecordType::RunProgram:
            j.key("type").value("run").key("program").value(t(a.program));
            // Any nonzero deferred value is written as true.
            j.key("arguments").value(t(a.arguments)).key("deferred").value(a.deferred != 0);
            break;
        case RecordType::Shortcut:
            j.key("type").value("shortcut").key("file").value(t(a.shortcutFile));
            j.key("target").value(t(a.target)).key("arguments").value(t(a.arguments));
            j.key("description").value(t(a.description)).key("iconFile").value(t(a.iconFile));
            j.key("iconIndex").value(a.iconIndex);
            j.key("workingDirectory").value(t(a.workingDirectory));
            j.key("show").value(showName(a.showCommand));
            // Both the hotkey text (empty for zero) and the raw 16-bit value are written.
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

}  // namespace

void printInfoJson(const InstallerInfo& info, const std::string& path, unsigned codePage,
                   std::ostream& out) {
    auto t = [&](const std::string& ansi) { return builder::fromAnsi(ansi, codePage); };
    const InstallState& s = info.state;
    JsonWriter j;
    j.beginObject();
    // The path is written as given, without code page conversion.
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
    // The two "Changeable" fields are the negations of the fixed flags.
    j.key("silent").value(s.silent).key("destinationChangeable").value(!s.fixedProductPath);
    j.key("programGroupChangeable").value(!s.fixedProgramGroup);
    // allUsers is true only when userMenu is exactly "0"; any other text, including empty, gives
    // false.
    j.key("programGroup").value(t(info.addedMenu)).key("allUsers").value(info.userMenu == "0");
    j.key("license");
    if (info.license != nullptr) {
        j.beginObject().key("size").value(info.license->size).endObject();
    } else {
        j.null();
    }
    j.key("logo");
    // Width, height and bits per pixel appear only when the logo is a bitmap.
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
        // Strings and controls become objects keyed by their number in decimal text, in the order
        // the containers iterate.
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
        // The component index is its position in the components list.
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
    out << j.text();
}

}  // namespace saddlebag::commands
