#include "tests/dialog/dialog_payload.h"

#include "engine/action_record_writer.h"
#include "payload/entry_keys.h"

namespace saddlebag::testing {

std::string word(uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return bytes;
}

const Language& english() {
    static const Language language{0,
                                   "English",
                                   "1033",
                                   {{1, "Install"},
                                    {2, "Cancel"},
                                    {5, "I accept"},
                                    {222, "Destination folder of ${ProductName}:"},
                                    {224, "Program group:"},
                                    {226, "Components to install:"},
                                    {228, "Overall progress:"},
                                    {231, "Pick the components to install."},
                                    {238, "Language:"},
                                    {239, "Please read the licence agreement of ${ProductName}."}},
                                   {{4, "${ProductName} has been installed."},
                                    {5, "Pick a destination folder"},
                                    {6, "Installing ${ProductName}"},
                                    {7, "Required: %s    Available: %s"}}};
    return language;
}

const Language& german() {
    static const Language language{
        1,
        "Deutsch",
        "1031",
        {{1, "Installieren"},
         {2, "Abbrechen"},
         {5, "Ich stimme zu"},
         {222, "Zielordner von ${ProductName}:"},
         {224, "Programmgruppe:"},
         {238, "Sprache:"}},
        {{4, "Fertig."}, {6, "Installiere"}, {7, "Benoetigt: %s    Frei: %s"}}};
    return language;
}

ActionRecord fileRecord(const std::string& destination) {
    ActionRecord r;
    r.type = RecordType::File;
    r.attributes = 0x20;
    r.destination = destination;
    return r;
}

ActionRecord runRecord(const std::string& program, const std::string& arguments) {
    ActionRecord r;
    r.type = RecordType::RunProgram;
    r.program = program;
    r.arguments = arguments;
    return r;
}

ActionRecord shortcutRecord(const std::string& file, const std::string& target) {
    ActionRecord r;
    r.type = RecordType::Shortcut;
    r.target = target;
    r.shortcutFile = file;
    r.showCommand = 1;
    return r;
}

Payload::Payload(const Product& product, const std::vector<Language>& languages) {
    writer_.addBytes(keys::kProductName, product.name);
    if (!product.company.empty()) writer_.addBytes(keys::kCompanyName, product.company);
    writer_.addBytes(keys::kProductVersion, "1.0");
    writer_.addBytes(keys::kProductPath, product.destination);
    writer_.addBytes(keys::kFlags, word(product.flags));
    writer_.addBytes(keys::kAddedMenu, product.addedMenu);
    if (!product.userMenu.empty()) writer_.addBytes(keys::kUserMenu, product.userMenu);
    if (!product.addedFolder.empty()) writer_.addBytes(keys::kAddedFolder, product.addedFolder);
    if (!product.license.empty()) writer_.addBytes(keys::kLicense, product.license);
    if (!product.logo.empty()) writer_.addData(keys::kLogo, product.logo);
    if (product.uninstaller) writer_.addData(keys::kUninstaller, "MZ uninstaller stand-in");
    for (const Language& language : languages) {
        writer_.addBytes(languageNameKey(language.number).c_str(), language.name);
        writer_.addBytes(languageIdKey(language.number).c_str(), language.id);
        for (const auto& text : language.controls)
            writer_.addBytes(
                controlTextKey(language.number, keys::kWizardDialogId, text.first).c_str(),
                text.second);
        for (const auto& text : language.messages)
            writer_.addBytes(languageMessageKey(language.number, text.first).c_str(), text.second);
    }
}

void Payload::component(int n, const std::string& name, const std::string& description,
                        uint32_t flags) {
    writer_.addBytes(componentFlagsKey(n).c_str(), word(flags));
    writer_.addBytes(componentNameKey(n).c_str(), name);
    writer_.addBytes(componentDescriptionKey(n).c_str(), description);
}

void Payload::record(int n, int m, const ActionRecord& record) {
    writer_.addBytes(actionRecordKey(n, m).c_str(), serializeActionRecord(record));
}

void Payload::file(int n, int m, const std::string& destination, std::string content) {
    record(n, m, fileRecord(destination));
    writer_.addData(actionFileKey(n, m).c_str(), std::move(content));
}

void Payload::entry(const std::string& name, std::string content) {
    writer_.addBytes(name, std::move(content));
}

std::string Payload::write(const std::string& path) const {
    writer_.write(SADDLEBAG_STUB_X64, path);
    return path;
}

std::string exampleLogo(int32_t width, int32_t height) {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::string file(54 + imageBytes, '\0');
    auto put16 = [&](size_t at, uint32_t v) {
        file[at] = static_cast<char>(v);
        file[at + 1] = static_cast<char>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageBytes);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up; fy runs from the top.
        double fy = (height - 1 - y + 0.5) / height;
        for (int32_t x = 0; x < width; ++x) {
            double fx = (x + 0.5) / width;
            // A dark-to-light leather gradient, a bag shape in the middle.
            double shade = 0.55 + 0.45 * fy;
            int r = static_cast<int>(120 * shade), g = static_cast<int>(78 * shade),
                b = static_cast<int>(40 * shade);
            double bx = (fx - 0.5) / 0.32, by = (fy - 0.55) / 0.14;
            bool bag = bx * bx * bx * bx + by * by * by * by <= 1.0;
            double hx = (fx - 0.5) / 0.2, hy = (fy - 0.41) / 0.08;
            double ring = hx * hx + hy * hy;
            bool handle = fy < 0.41 && ring <= 1.0 && ring >= 0.55;
            bool buckle = fx > 0.45 && fx < 0.55 && fy > 0.5 && fy < 0.57;
            if (buckle) {
                r = 222, g = 172, b = 48;
            } else if (bag || handle) {
                r = 214, g = 170, b = 118;
            }
            size_t at = 54 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
            file[at] = static_cast<char>(b);
            file[at + 1] = static_cast<char>(g);
            file[at + 2] = static_cast<char>(r);
        }
    }
    return file;
}

}  // namespace saddlebag::testing
