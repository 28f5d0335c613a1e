#pragma once
// What `info` shows of an installer, read the way the installer reads it:
// product settings, languages, and each component's decoded action records.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/action_record.h"
#include "engine/install_state.h"
#include "payload/payload_archive.h"

namespace saddlebag::commands {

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
    uint32_t sizeKb = 0;
    std::vector<DecodedRecord> records;
};

struct DecodedLanguage {
    int index;
    std::string name;
    std::string id;
    std::map<int, std::string> strings;
    std::map<int, std::string> controls;
};

struct LogoInfo {
    uint32_t size = 0;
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
    bool hasFlags = false;
    std::vector<DecodedLanguage> languages;
    std::vector<DecodedComponent> components;
};

// Reads everything `info` shows from `archive`, opened from the file `path`.
InstallerInfo readInstaller(PayloadArchive& archive, const std::string& path);

}  // namespace saddlebag::commands
