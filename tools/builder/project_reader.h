#pragma once
// The reading of one project file, shared by the files that read its
// sections: the product and its dialog (product_sections.cpp), the languages
// (language_section.cpp) and the components with their actions
// (component_section.cpp, file_action.cpp, registry_action.cpp,
// shortcut_action.cpp).
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tools/builder/project.h"
#include "tools/builder/settings.h"

namespace saddlebag::builder {

class ProjectReader {
public:
    ProjectReader(const std::string& path, const LoadOptions& options);

    Project run();

private:
    [[noreturn]] void fail(const toml::node* at, const std::string& setting,
                           const std::string& message) const {
        diagnostics_.fail(at, setting, message);
    }
    void warn(const toml::node* at, const std::string& setting, const std::string& message) {
        diagnostics_.warn(at, setting, message);
    }

    // A text for the payload in `codePage`; placeholders are checked when the
    // installer expands the text.
    std::string payloadText(const Settings& s, const std::string& key, const std::string& utf8,
                            bool expanded, unsigned codePage);
    std::string payloadText(const Settings& s, const std::string& key, const std::string& utf8,
                            bool expanded) {
        return payloadText(s, key, utf8, expanded, project_.codePage);
    }
    void checkPlaceholders(const Settings& s, const std::string& key, const std::string& text);
    // A source file or folder named in the project, resolved against the
    // project's folder; it must exist.
    std::string sourcePath(const Settings& s, const std::string& key, const std::string& written);
    // A table of the root; null when it is absent.
    const toml::table* rootTable(const toml::table& root, const char* key) {
        return Settings(diagnostics_, root, "").table(key);
    }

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
    // A file record's time; `s` names the action for an error.
    FileTimeValue fileTime(const Settings& s, const std::string& path) const;

    LoadOptions options_;
    Project project_;
    Diagnostics diagnostics_;
    std::filesystem::path projectDir_;
    std::optional<FileTimeValue> fixedTime_;
    std::string displayIcon_ = "${UninstallCommand}";
    bool uninstallInfo_ = true;
    const toml::node* uninstallInfoNode_ = nullptr;
    // Where each component's destinations were first installed, for the
    // duplicate check: destination folded to lower case -> action and line.
    std::map<std::string, std::pair<std::string, uint32_t>> destinations_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace saddlebag::builder
