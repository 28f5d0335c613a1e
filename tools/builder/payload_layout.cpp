/*
 * Lays out a read Project as payload entries through PayloadWriter, and estimates the installed
 * size for the Uninstall entry. Files go in first: the uninstaller, the logo, and then each file
 * action's content, keyed by component and action index. After them come the product texts and
 * flags, the texts of each language keyed by its index, and the flags, name, description and
 * serialized action records of each component. Keys are built from positions in the lists, so an
 * action's record key and file key share the same component and action numbers.
 */
#include <algorithm>
#include <filesystem>

#include "engine/action_record_writer.h"
#include "payload/entry_keys.h"
#include "payload/payload_writer.h"
#include "tools/builder/project.h"

namespace saddlebag::builder {

namespace fs = std::filesystem;

namespace {

// Four bytes, least significant first: 0x00000007 becomes "\x07\0\0\0".
std::string word(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

}  // namespace

// Each file's size is floored to KiB on its own, so a file of 1500 bytes adds 1. The uninstaller
// adds its size only if it can be read. The total is capped at 0xFFFFFFFF.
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
    // Bit 0 is silent, bit 1 is destination changeable, and bit 2 is program group changeable;
    // with all three set, flags is 7.
    uint32_t flags = (project.silent ? 0x1u : 0u) | (project.destinationChangeable ? 0x2u : 0u) |
                     (project.programGroupChangeable ? 0x4u : 0u);
    writer.addBytes(keys::kFlags, word(flags));
    if (!project.uninstallerText.empty()) {
        writer.addBytes(keys::kUninstallerPreamble, project.uninstallerText);
    }
    if (!project.license.empty()) writer.addBytes(keys::kLicense, project.license);
    if (!project.programGroup.empty()) writer.addBytes(keys::kAddedMenu, project.programGroup);
    // Written as text: "0" when the install is for all users, "1" otherwise.
    writer.addBytes(keys::kUserMenu, project.allUsers ? "0" : "1");

    for (size_t n = 0; n < project.languages.size(); ++n) {
        const ProjectLanguage& language = project.languages[n];
        // Keys use the language's position in the list, not its Windows id; the id is stored
        // separately under languageIdKey.
        int l = static_cast<int>(n);
        writer.addBytes(languageNameKey(l).c_str(), language.name);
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
        // Bit 0 means the component is shown, bit 1 means it starts selected. A hidden,
        // preselected component therefore gets 2.
        uint32_t componentFlags =
            (component.visible ? 0x1u : 0u) | (component.selected ? 0x2u : 0u);
        writer.addBytes(componentFlagsKey(n).c_str(), word(componentFlags));
        if (!component.name.empty()) writer.addBytes(componentNameKey(n).c_str(), component.name);
        if (!component.description.empty()) {
            writer.addBytes(componentDescriptionKey(n).c_str(), component.description);
        }
        for (size_t a = 0; a < component.actions.size(); ++a) {
            // Every action gets a record, including file actions, whose content was added above
            // under the same component and action index.
            writer.addBytes(actionRecordKey(n, static_cast<int>(a)).c_str(),
                            serializeActionRecord(component.actions[a].record));
        }
    }
}

}  // namespace saddlebag::builder
