// Uninst.exe on the real Win32 API under wine64: installations made by hand
// (files, folders, registry, a self-registered library, a type library, the
// Uninstall key with its log digest), then undone through the command line as
// the Windows list and deployment tools give it.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log_digest.h"
#include "tests/support/temp_dir.h"

namespace saddlebag {
namespace {

using testing::fileExists;
using testing::readWholeFile;
using testing::writeWholeFile;

const char kTestKey[] = "Software\\SaddlebagUninstallTest";
const char kTypeLibraryGuid[] = "{8C6A3C5E-2F4B-4D2A-9E1F-5B7C3D9A1E24}";

bool keyExists(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool valueExists(HKEY root, const std::string& path, const char* name) {
    return RegGetValueA(root, path.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void setText(HKEY root, const std::string& path, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name, REG_SZ, text.c_str(),
                              static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Exit code of the command line, or -1 when it cannot start.
int run(const std::string& commandLine) {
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
bool goneSoon(const std::string& path) {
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
        writeWholeFile(full, content);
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
        text_ = product_ + "\r\n";
        for (const std::string& line : lines_) text_ += line;
        writeWholeFile(logPath(), text_);
        if (storeDigest)
            setText(HKEY_LOCAL_MACHINE, uninstallKey_, kLogDigestValueName, logDigestOf(text_));
    }
    const std::string& text() const { return text_; }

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
};

TEST(Uninstaller, UndoesEveryCodeAndRemovesItselfTheLogAndTheFolder) {
    Installation setup("Saddlebag Uninst Every");
    std::string sub = setup.folder("bin");
    std::string file = setup.file("bin\\data one.txt", "content");
    std::string readOnly = setup.file("bin\\readonly.txt");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);

    std::string library = setup.path("bin\\probe.dll");
    ASSERT_TRUE(CopyFileA(SADDLEBAG_UNREGISTERING_DLL, library.c_str(), FALSE));
    setup.log(3, library);
    HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_NE(module, nullptr);
    auto registerServer = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
    ASSERT_EQ(registerServer(), S_OK);
    FreeLibrary(module);
    setup.log(4, library);
    ASSERT_TRUE(valueExists(HKEY_CURRENT_USER, kTestKey, "ProbeLibraryRegistered"));

    std::string typeLibrary = setup.path("bin\\probe.tlb");
    ASSERT_TRUE(CopyFileA(SADDLEBAG_PROBE_TLB, typeLibrary.c_str(), FALSE));
    setup.log(3, typeLibrary);
    std::wstring wideTypeLibrary(typeLibrary.begin(), typeLibrary.end());
    ITypeLib* loaded = nullptr;
    ASSERT_EQ(LoadTypeLibEx(wideTypeLibrary.c_str(), REGKIND_REGISTER, &loaded), S_OK);
    loaded->Release();
    setup.log(7, kTypeLibraryGuid);
    std::string typeLibraryKey = std::string("TypeLib\\") + kTypeLibraryGuid;
    ASSERT_TRUE(keyExists(HKEY_CLASSES_ROOT, typeLibraryKey));

    // Two key levels made by one value, each logged; then the value.
    std::string key = std::string(kTestKey) + "\\Every";
    setup.log(5, std::string("HKCU\\") + kTestKey + "\\Every");
    setup.log(5, "HKCU\\" + key + "\\Deeper");
    setText(HKEY_CURRENT_USER, key + "\\Deeper", "Setting", "on");
    setText(HKEY_CURRENT_USER, key + "\\Deeper", "", "default");
    setup.log(6, "HKCU\\" + key + "\\Deeper\\Setting");
    setup.log(6, "HKCU\\" + key + "\\Deeper\\");
    setup.log(3, setup.path("never there.txt"));
    setup.finish();

    EXPECT_EQ(run(setup.command()), 0);
    EXPECT_FALSE(fileExists(file));
    EXPECT_FALSE(fileExists(readOnly));
    EXPECT_FALSE(fileExists(library));
    EXPECT_FALSE(fileExists(typeLibrary));
    EXPECT_FALSE(isDirectory(sub));
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kTestKey, "ProbeLibraryRegistered"))
        << "DllUnregisterServer was called";
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, typeLibraryKey));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Every"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kTestKey)) << "a key the log does not name stays";
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, setup.uninstallKey()));
    EXPECT_FALSE(fileExists(setup.logPath()));
    EXPECT_TRUE(goneSoon(setup.uninstaller()));
    EXPECT_TRUE(goneSoon(setup.folder())) << "the product folder goes once it is empty";

    // A second run finds no log: it says so and changes nothing.
    CreateDirectoryA(setup.folder().c_str(), nullptr);
    std::string later = setup.path("later.txt");
    writeWholeFile(later, "y");
    ASSERT_TRUE(CopyFileA(SADDLEBAG_UNINST_EXE, setup.uninstaller().c_str(), FALSE));
    EXPECT_EQ(run(setup.command()), 1603);
    EXPECT_TRUE(fileExists(later));
}

TEST(Uninstaller, KeepsWhatOthersAddedAndWhatItDoesNotUnderstand) {
    Installation setup("Saddlebag Uninst Keep");
    std::string data = setup.folder("data");
    std::string ours = setup.file("data\\ours.txt");
    std::string theirs = data + "\\user file.txt";
    writeWholeFile(theirs, "mine");
    std::string key = std::string(kTestKey) + "\\Keep";
    setup.log(5, "HKCU\\" + key);
    setText(HKEY_CURRENT_USER, key, "Ours", "1");
    setup.log(6, "HKCU\\" + key + "\\Ours");
    setText(HKEY_CURRENT_USER, key, "Theirs", "2");
    setup.finish();

    EXPECT_EQ(run(setup.command()), 0) << "kept folders and keys are no failure";
    EXPECT_FALSE(fileExists(ours));
    EXPECT_TRUE(fileExists(theirs));
    EXPECT_TRUE(isDirectory(data));
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, key, "Ours"));
    EXPECT_TRUE(valueExists(HKEY_CURRENT_USER, key, "Theirs"));
    EXPECT_TRUE(goneSoon(setup.uninstaller()));
    EXPECT_TRUE(isDirectory(setup.folder())) << "it still holds the user's folder";

    Installation strange("Saddlebag Uninst Strange");
    std::string victim = strange.path("victim.txt");
    writeWholeFile(victim, "v");
    strange.log(9, victim);
    strange.log(3, "victim.txt");
    std::string removed = strange.file("removed.txt");
    strange.finish();
    EXPECT_EQ(run(strange.command()), 1603) << "a line not understood is reported";
    EXPECT_TRUE(fileExists(victim)) << "and never guessed at";
    EXPECT_FALSE(fileExists(removed)) << "the other lines are still undone";
}

TEST(Uninstaller, AFileInUseGoesAtTheNextRestart) {
    Installation setup("Saddlebag Uninst Locked");
    std::string locked = setup.file("locked.dll");
    std::string free = setup.file("free.txt");
    setup.finish();
    HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run(setup.command()), 3010);
    CloseHandle(held);
    EXPECT_FALSE(fileExists(free));
    EXPECT_TRUE(fileExists(locked));

    char pending[32768];
    DWORD size = sizeof pending;
    ASSERT_EQ(
        RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                     "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, pending, &size),
        ERROR_SUCCESS);
    std::string operations(pending, size);
    EXPECT_NE(operations.find(locked), std::string::npos) << "scheduled for deletion";
    DeleteFileA(locked.c_str());
}

TEST(Uninstaller, RefusesAChangedLogAndOneNoKeyNames) {
    testing::TempDir elsewhere;
    std::string victim = elsewhere.file("important.txt");
    writeWholeFile(victim, "keep me");

    Installation setup("Saddlebag Uninst Changed");
    std::string ours = setup.file("ours.txt");
    setup.finish();
    writeWholeFile(setup.logPath(), setup.text() + "3 " + victim + "\r\n");
    EXPECT_EQ(run(setup.command()), 1603);
    EXPECT_TRUE(fileExists(victim));
    EXPECT_TRUE(fileExists(ours)) << "nothing at all is removed";
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, setup.uninstallKey()));

    // The same log under another name: no Uninstall key names it.
    std::string copy = setup.path("Copy.log");
    writeWholeFile(copy, setup.text());
    EXPECT_EQ(run("\"" + setup.uninstaller() + "\" /S \"" + copy + "\""), 1603);
    EXPECT_TRUE(fileExists(ours));

    writeWholeFile(setup.logPath(), setup.text());
    EXPECT_EQ(run(setup.command()), 0) << "the log as written is accepted";
    EXPECT_FALSE(fileExists(ours));
    EXPECT_TRUE(fileExists(victim));
}

TEST(Uninstaller, UnquotedPathsWithSpacesAndALogWithoutDigest) {
    Installation setup("Saddlebag Uninst Unquoted");
    std::string ours = setup.file("a file.txt");
    setup.finish(/*quoted=*/false, /*storeDigest=*/false);
    EXPECT_FALSE(valueExists(HKEY_LOCAL_MACHINE, setup.uninstallKey(), kLogDigestValueName));
    EXPECT_EQ(run(setup.uninstaller() + " /S " + setup.logPath()), 0)
        << "accepted without a digest (the warning is in the final message)";
    EXPECT_FALSE(fileExists(ours));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, setup.uninstallKey()));
    EXPECT_TRUE(goneSoon(setup.folder()));
}

TEST(Uninstaller, BadCommandLinesChangeNothing) {
    Installation setup("Saddlebag Uninst Usage");
    std::string ours = setup.file("ours.txt");
    setup.finish();
    for (const char* switches : {"/S /X", "/S /RELAY:x:y"}) {
        EXPECT_EQ(run(setup.command(switches)), 1603) << switches;
    }
    EXPECT_EQ(run("\"" + setup.uninstaller() + "\" /S"), 1603);
    EXPECT_TRUE(fileExists(ours));
}

}  // namespace
}  // namespace saddlebag
