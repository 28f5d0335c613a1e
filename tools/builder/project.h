#pragma once
// A project file: everything an installer's payload holds, written by hand in
// TOML (reference: docs/project-file.md). loadProject reads and checks it
// completely, sources included, before anything is written; addToPayload then
// turns it into payload entries.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/action_record.h"
#include "tools/builder/diagnostic.h"

namespace saddlebag {
class PayloadWriter;
}

namespace saddlebag::builder {

// One action record; a file record also names the file whose content it installs.
struct ProjectAction {
    ActionRecord record;  // texts already in the project's code page
    std::string contentPath;
    uint64_t contentSize = 0;
};

struct ProjectComponent {
    std::string name;
    std::string description;
    bool visible = true;
    bool selected = true;
    std::vector<ProjectAction> actions;
};

struct ProjectLanguage {
    int id = 0;
    std::string name;
    std::map<int, std::string> strings;   // number -> text
    std::map<int, std::string> controls;  // control id of dialog 201 -> text
};

struct Project {
    std::string file;  // the project file as given
    unsigned codePage = 1252;
    // Payload texts, in the code page.
    std::string productName;
    std::string companyName;
    std::string productVersion;
    std::string productPath;
    std::string addedFolder;
    std::string programGroup;
    bool allUsers = true;
    bool silent = false;
    bool destinationChangeable = true;
    bool programGroupChangeable = true;
    std::string license;          // RTF, empty for none
    std::string logoPath;         // empty for none
    std::string uninstallerPath;  // empty for none
    std::string uninstallerText;
    std::vector<ProjectLanguage> languages;
    // The uninstall information, when added, is the last component.
    std::vector<ProjectComponent> components;
    std::vector<Diagnostic> warnings;
};

enum class Arch { X86, X64 };

struct LoadOptions {
    Arch arch = Arch::X86;  // fills ${Arch} and ${Platform} in source paths
    bool silent = false;    // sets the silent flag whatever the project says
    // SOURCE_DATE_EPOCH: the time of every file unless the project sets one.
    std::optional<int64_t> sourceDateEpoch;
};

// Reads and checks the project, its sources included. Throws ProjectError at
// the first problem; warnings are collected in the result.
Project loadProject(const std::string& path, const LoadOptions& options);

// Adds every entry of the project to `writer`, in the writer's arrangement:
// the uninstaller, the logo, the file contents in component and action order,
// then the texts, flags and records.
void addToPayload(const Project& project, PayloadWriter& writer);

// The Kb the uninstall information reports: every file content and the
// uninstaller, each counted as the installer counts it (size / 1024, rounded
// down).
uint32_t estimatedSizeKb(const Project& project);

}  // namespace saddlebag::builder
