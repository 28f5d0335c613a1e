#pragma once
// Installations made by hand for the uninstaller's Windows tests: files,
// folders and registry entries with their log lines, the Uninstall key and
// the log with its digest, as an installer leaves them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log_digest.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {

inline constexpr char kTestKey[] = "Software\\SaddlebagUninstallTest";
inline constexpr char kTypeLibraryGuid[] = "{8C6A3C5E-2F4B-4D2A-9E1F-5B7C3D9A1E24}";

inline bool keyExists(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline bool valueExists(HKEY root, const std::string& path, const char* name) {
    return RegGetValueA(root, path.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

inline void setText(HKEY root, const std::string& path, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name, REG_SZ, text.c_str(),
                              static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

inline bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Exit code of the command line, or -1 when it cannot start.
inline int run(const std::string& commandLine) {
    std::string line = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// The working copy removes Uninst.exe once the first process has ended.
inline bool goneSoon(const std::string& path) {
    for (int i = 0; i < 100 && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// A product installed by hand into a folder with a space in its name: the
// log lines are added newest first, as the installer writes them.
class Installation {
public:
    explicit Installation(const std::string& product)
        : product_(product), folder_(temp_.path() + "\\Prod " + product) {
        CreateDirectoryA(folder_.c_str(), nullptr);
        log(2, folder_);
        uninstallKey_ = std::string(kUninstallKeyPrefix) + product_;
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, uninstallKey_.c_str());
    }
    ~Installation() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, uninstallKey_.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    }

    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + "\\" + name; }
    std::string uninstaller() const { return path("Uninst.exe"); }
    std::string logPath() const { return path("Uninst.log"); }
    const std::string& uninstallKey() const { return uninstallKey_; }

    // Lines are given oldest first and end up newest first.
    void log(int code, const std::string& text) {
        lines_.insert(lines_.begin(), std::to_string(code) + " " + text + "\r\n");
    }
    std::string file(const std::string& name, const std::string& content = "x") {
        std::string full = path(name);
        testing::writeWholeFile(full, content);
        log(3, full);
        return full;
    }
    std::string folder(const std::string& name) {
        std::string full = path(name);
        CreateDirectoryA(full.c_str(), nullptr);
        log(2, full);
        return full;
    }

    // What registerUninstaller does at the end: the Uninstall key and its
    // values, the uninstaller, the log with its own line; then the digest.
    // The command is quoted or not, as older and newer installers wrote it.
    void finish(bool quoted = true, bool storeDigest = true) {
        std::string command = quoted ? "\"" + uninstaller() + "\" \"" + logPath() + "\""
                                     : uninstaller() + " " + logPath();
        log(5, "HKLM\\" + uninstallKey_);
        setText(HKEY_LOCAL_MACHINE, uninstallKey_, "UninstallString", command);
        log(6, "HKLM\\" + uninstallKey_ + "\\UninstallString");
        setText(HKEY_LOCAL_MACHINE, uninstallKey_, "DisplayName", product_);
        log(6, "HKLM\\" + uninstallKey_ + "\\DisplayName");
        ASSERT_TRUE(CopyFileA(SADDLEBAG_UNINST_EXE, uninstaller().c_str(), FALSE));
        log(3, uninstaller());
        log(3, logPath());
        if (storeDigest) log(6, "HKLM\\" + uninstallKey_ + "\\" + kLogDigestValueName);
        if (!note_.empty()) log(1, note_);
        text_ = product_ + "\r\n";
        for (const std::string& line : lines_) text_ += line;
        testing::writeWholeFile(logPath(), text_);
        if (storeDigest)
            setText(HKEY_LOCAL_MACHINE, uninstallKey_, kLogDigestValueName, logDigestOf(text_));
    }
    const std::string& text() const { return text_; }
    // The installer's text for the uninstaller (code 1), given before finish.
    void setNote(const std::string& note) { note_ = note; }

    std::string command(const char* switches = "/S") const {
        return "\"" + uninstaller() + "\" " + switches + " \"" + logPath() + "\"";
    }

private:
    testing::TempDir temp_;
    std::string product_;
    std::string folder_;
    std::string uninstallKey_;
    std::vector<std::string> lines_;
    std::string text_;
    std::string note_;
};

}  // namespace saddlebag
