/*
 * Turns one file action, naming a file or a folder, into one File record per selected file. It
 * checks the destination folder and the attributes, then lists and filters a folder through
 * listTree and selected. For each file it checks every path part as a Windows name and converts
 * the path to the project's code page. It then checks the size and takes the timestamps from
 * fileTime. destinations_ is emptied by readComponents for each component, and here it catches two
 * files with the same destination within that component.
 */
#include "tools/builder/project_reader.h"

#include <algorithm>
#include <filesystem>

#include "engine/record_vocabulary.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/builder/file_patterns.h"

namespace saddlebag::builder {

namespace fs = std::filesystem;

namespace {

// Content sizes must fit in 32 bits: 4 GiB minus one byte is the largest accepted.
constexpr uint64_t kMaxContentSize = 0xFFFFFFFFull;

// A Windows file name must not hold these; the installer would fail to write it.
bool validWindowsName(const std::string& name) {
    // Control characters below 0x20 and the listed punctuation are refused. An empty name, or one
    // ending in a dot or a space such as "a.", fails as well.
    for (unsigned char c : name) {
        if (c < 0x20 || std::string("<>:\"|?*\\").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
    }
    return !name.empty() && name.back() != '.' && name.back() != ' ';
}

}  // namespace

void ProjectReader::readFiles(const Settings& s, ProjectComponent& component) {
    s.allowOnly({"file", "to", "name", "include", "exclude", "attributes"});
    std::string written = *s.text("file");
    std::string source = sourcePath(s, "file", written);
    std::optional<std::string> to = s.text("to");
    if (!to) s.fail("to", "missing: the destination folder, such as '${ProductPath}\\bin'");
    if (to->empty()) s.fail("to", "the destination folder is empty");
    std::string folder = *to;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    folder = payloadText(s, "to", folder, true);

    // Without the setting, files get Archive. A given list starts from zero and ORs its words
    // together, so an empty list ends up as Normal.
    uint32_t attributes = FileAttribute::Archive;
    if (s.node("attributes") != nullptr) {
        attributes = 0;
        std::vector<std::string> words = s.texts("attributes");
        for (const std::string& word : words) {
            const VocabularyWord* v = findWord(kFileAttributes, word.c_str());
            if (v == nullptr) {
                s.fail("attributes",
                       "unknown attribute " + inQuotes(word) +
                           " (expected read-only, hidden, system, archive or normal)");
            }
            // "normal" fails next to any other word, including a second "normal".
            if (v->value == FileAttribute::Normal && words.size() > 1) {
                s.fail("attributes", "\"normal\" stands alone: it means no other attribute");
            }
            attributes |= v->value;
        }
        if (attributes == 0) attributes = FileAttribute::Normal;
    }

    // (relative path in the tree or the file's name, source path)
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> include = s.texts("include");
    std::vector<std::string> exclude = s.texts("exclude");
    if (fs::is_directory(source)) {
        if (s.node("name") != nullptr) {
            s.fail("name", "name renames a single file, but " + inQuotes(written) + " is a folder");
        }
        std::vector<std::string> tree;
        // A filesystem_error from the walk is turned into a diagnostic on "file".
        try {
            tree = listTree(source);
        } catch (const fs::filesystem_error& error) {
            s.fail("file", std::string("cannot read the folder: ") + error.what());
        }
        for (const std::string& relative : tree) {
            if (selected(include, exclude, relative)) {
                files.emplace_back(relative, (fs::path(source) / relative).string());
            }
        }
        if (files.empty()) {
            warn(s.node("file"), s.setting("file"), "no file of the folder is selected");
        }
    } else {
        if (!include.empty() || !exclude.empty()) {
            // Names "include" when it has patterns; otherwise "exclude" must be the one that has
            // them.
            s.fail(include.empty() ? "exclude" : "include",
                   "patterns choose files of a folder, but " + inQuotes(written) + " is a file");
        }
        // Without "name", the file keeps its source file name.
        std::string name = s.text("name").value_or(fs::path(source).filename().string());
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
            s.fail("name", "a file name without folders; put folders into to");
        }
        files.emplace_back(name, source);
    }

    for (const auto& [relative, path] : files) {
        std::string windowsPath = relative;
        std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
        size_t start = 0;
        // Splits on backslashes and checks each part: "docs\a.txt" checks "docs" and then "a.txt",
        // and "a\\b" fails on its empty middle part.
        for (;;) {
            size_t slash = windowsPath.find('\\', start);
            std::string part = windowsPath.substr(start, slash - start);
            if (!validWindowsName(part)) {
                s.fail(s.node("name") != nullptr ? "name" : "file",
                       inQuotes(relative) +
                           " cannot be a Windows file name (it is empty, ends with "
                           "a dot or space, or holds one of < > : \" | ? * \\ or a "
                           "control character)");
            }
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        std::string bad;
        // Only the relative part is converted here; the folder already went through payloadText.
        std::optional<std::string> ansiPath = toAnsi(windowsPath, project_.codePage, &bad);
        if (!ansiPath) {
            s.fail("file", "the file name " + inQuotes(relative) + " holds \"" + bad +
                               "\", which code page " + std::to_string(project_.codePage) +
                               " lacks");
        }
        std::error_code error;
        // The error_code overload reports a failure to read the size instead of throwing.
        uint64_t size = fs::file_size(path, error);
        if (error) s.fail("file", "cannot read " + path + ": " + error.message());
        if (size > kMaxContentSize) {
            s.fail("file", path + " is 4 GiB or larger; an installer holds smaller files only");
        }
        ProjectAction action;
        ActionRecord& r = action.record;
        r.type = RecordType::File;
        // All three times are set from the single value fileTime returns.
        r.creationTime = r.lastAccessTime = r.lastWriteTime = fileTime(s, path);
        r.attributes = attributes;
        r.destination = folder + "\\" + *ansiPath;
        action.contentPath = path;
        action.contentSize = size;

        // Destinations are compared after lower(), so names that differ only in what it folds
        // still collide.
        std::string folded = lower(r.destination);
        // For a folder that yields several files, the label adds the relative path so that the
        // message names the file.
        std::string here = s.path() + (files.size() > 1 ? " (" + relative + ")" : "");
        auto [it, added] =
            destinations_.emplace(folded, std::make_pair(here, locationOf(s.node("file")).line));
        if (!added) {
            // The destination is shown converted back to UTF-8 for the message.
            s.fail("file", "the destination \"" + fromAnsi(r.destination, project_.codePage) +
                               "\" is installed twice in this component; first by " +
                               it->second.first + " on line " + std::to_string(it->second.second));
        }
        component.actions.push_back(std::move(action));
    }
}

}  // namespace saddlebag::builder
