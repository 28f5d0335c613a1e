/*
 * Fills an InstallerInfo from the archive's keyed text entries, the logo's bitmap header, each
 * language's numbered strings and control texts, and each component's action records. Languages
 * and records are found by probing consecutive indexes from 0 until a key is missing, so a gap
 * ends the list early. The ArchiveEntry pointers it keeps come from archive.findEntry.
 */
#include "tools/saddlebag/installer_info.h"

#include <fstream>

#include "engine/product_settings.h"
#include "payload/entry_keys.h"

namespace saddlebag::commands {

InstallerInfo readInstaller(PayloadArchive& archive, const std::string& path) {
    InstallerInfo info;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // The stream is opened positioned at its end (ate), so tellg gives the file's length in bytes.
    info.fileSize = static_cast<uint64_t>(file.tellg());

    readProductSettings(archive, info.state);
    info.productPath = archive.readText(keys::kProductPath);
    info.addedFolder = archive.readText(keys::kAddedFolder);
    info.flagsText = archive.readText(keys::kFlags);
    // Up to the first four bytes of the flags text form a little-endian word. For example, bytes
    // 0x01 0x02 give 0x0201. Any bytes past the fourth are ignored.
    if (info.flagsText.size() >= 1) {
        info.hasFlags = true;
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
        // A BMP file starts with "BM". Thirty bytes cover every field read here, all
        // little-endian: width at offset 18, height at 22 and bits per pixel at 28.
        if (bytes && size >= 30 && bytes[0] == 'B' && bytes[1] == 'M') {
            l.bitmap = true;
            l.width = static_cast<int32_t>(bytes[18] | bytes[19] << 8 | bytes[20] << 16 |
                                           static_cast<uint32_t>(bytes[21]) << 24);
            l.height = static_cast<int32_t>(bytes[22] | bytes[23] << 8 | bytes[24] << 16 |
                                            static_cast<uint32_t>(bytes[25]) << 24);
            l.bits = bytes[28] | bytes[29] << 8;
        }
        info.logo = l;
    }

    // Languages are numbered from 0, and the first index whose name text is empty ends the list.
    for (int n = 0;; ++n) {
        std::string name = archive.readText(languageNameKey(n).c_str());
        if (name.empty()) break;
        DecodedLanguage language{n, name, archive.readText(languageIdKey(n).c_str()), {}, {}};
        // The key of message 0 without its last character is the prefix shared by all of this
        // language's message keys. The control-text prefix below is found the same way.
        std::string messagePrefix = languageMessageKey(n, 0).c_str();
        messagePrefix.pop_back();  // "l\n\_"
        std::string controlPrefix = controlTextKey(n, keys::kWizardDialogId, 0).c_str();
        controlPrefix.pop_back();  // "l\n\201."
        // Every entry name is tested against both prefixes. The number after the prefix must be
        // one to nine decimal digits, so stoi cannot overflow: the largest is 999999999. Any other
        // suffix is skipped.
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

    for (size_t c = 0; c < info.state.components.size(); ++c) {
        DecodedComponent component;
        component.settings = info.state.components[c];
        int n = static_cast<int>(c);
        // Records of component c are probed from m = 0 up to the first missing record key.
        for (int m = 0;; ++m) {
            DecodedRecord r;
            r.key = actionRecordKey(n, m).c_str();
            const ArchiveEntry* entry = archive.findEntry(r.key.c_str());
            if (entry == nullptr) break;
            r.present = true;
            r.content = archive.findEntry(actionFileKey(n, m).c_str());
            // Sizes are added in whole kilobytes per file, rounded down. A 1500-byte file adds 1
            // and a 1000-byte file adds 0.
            if (r.content != nullptr) component.sizeKb += r.content->size >> 10;
            uint32_t size = 0;
            EntryBuffer bytes = archive.readEntry(r.key.c_str(), &size);
            r.size = size;
            // A record that cannot be read or parsed is still listed, marked damaged, so the
            // listing keeps its position.
            r.damaged = !bytes || !parseActionRecord(bytes.get(), size, &r.record);
            component.records.push_back(std::move(r));
        }
        info.components.push_back(std::move(component));
    }
    return info;
}

}  // namespace saddlebag::commands
