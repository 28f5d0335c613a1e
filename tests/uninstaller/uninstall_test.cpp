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
#include "tests/uninstaller/installation.h"

namespace saddlebag {
namespace {

using testing::fileExists;
using testing::readWholeFile;
using testing::writeWholeFile;

TEST(Uninstaller, UndoesEveryCodeAndRemovesItselfTheLogAndTheFolder) {
    Installation setup("Saddlebag Uninst Every");
    std::string sub = setup.folder("bin");
    std::string file = setup.file("bin\\data one.txt", "content");
    std::string readOnly = setup.file("bin\\readonly.txt");
    // A read-only file is among the targets; it still has to be deleted.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);

    std::string library = setup.path("bin\\probe.dll");
    ASSERT_TRUE(CopyFileA(SADDLEBAG_UNREGISTERING_DLL, library.c_str(), FALSE));
    // The library is logged twice: code 3 for the file, then code 4 after registration. Because
    // the undo runs newest first, DllUnregisterServer is called before the file is deleted.
    setup.log(3, library);
    HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_NE(module, nullptr);
    // GetProcAddress returns a generic function pointer, which is converted through void (*)() to
    // the signature DllRegisterServer has.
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
    // REGKIND_REGISTER writes TypeLib\{GUID} under HKCR. The code 7 line names that GUID, which is
    // how the uninstaller finds the registration to remove.
    ASSERT_EQ(LoadTypeLibEx(wideTypeLibrary.c_str(), REGKIND_REGISTER, &loaded), S_OK);
    loaded->Release();
    setup.log(7, kTypeLibraryGuid);
    std::string typeLibraryKey = std::string("TypeLib\\") + kTypeLibraryGuid;
    ASSERT_TRUE(keyExists(HKEY_CLASSES_ROOT, typeLibraryKey));

    // Two key levels made by one value, each logged; then the value.
    std::string key = std::string(kTestKey) + "\\Every";
    // Each key level is logged before the values created under it. The default value is logged
    // with a trailing backslash, meaning the empty value name.
    setup.log(5, std::string("HKCU\\") + kTestKey + "\\Every");
    setup.log(5, "HKCU\\" + key + "\\Deeper");
    setText(HKEY_CURRENT_USER, key + "\\Deeper", "Setting", "on");
    setText(HKEY_CURRENT_USER, key + "\\Deeper", "", "default");
    setup.log(6, "HKCU\\" + key + "\\Deeper\\Setting");
    setup.log(6, "HKCU\\" + key + "\\Deeper\\");
    // This file never existed, so its step becomes AlreadyGone, which does not spoil the exit code
    // of 0.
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
    // Every is removed because it is logged, but kTestKey itself was never logged and must
    // survive.
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kTestKey)) << "a key the log does not name stays";
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, setup.uninstallKey()));
    EXPECT_FALSE(fileExists(setup.logPath()));
    // The working copy deletes Uninst.exe and then the empty folder after this process has ended,
    // so both are polled.
    EXPECT_TRUE(goneSoon(setup.uninstaller()));
    EXPECT_TRUE(goneSoon(setup.folder())) << "the product folder goes once it is empty";

    // A second run finds no log: it says so and changes nothing.
    CreateDirectoryA(setup.folder().c_str(), nullptr);
    std::string later = setup.path("later.txt");
    writeWholeFile(later, "y");
    ASSERT_TRUE(CopyFileA(SADDLEBAG_UNINST_EXE, setup.uninstaller().c_str(), FALSE));
    // The log is gone now, so the second run exits with 1603, and the file added later is left
    // alone.
    EXPECT_EQ(run(setup.command()), 1603);
    EXPECT_TRUE(fileExists(later));
}

TEST(Uninstaller, KeepsWhatOthersAddedAndWhatItDoesNotUnderstand) {
    Installation setup("Saddlebag Uninst Keep");
    std::string data = setup.folder("data");
    std::string ours = setup.file("data\\ours.txt");
    std::string theirs = data + "\\user file.txt";
    // A file the log does not name makes its folder Kept instead of removed, and a Kept folder
    // still leaves the exit code at 0.
    writeWholeFile(theirs, "mine");
    std::string key = std::string(kTestKey) + "\\Keep";
    setup.log(5, "HKCU\\" + key);
    setText(HKEY_CURRENT_USER, key, "Ours", "1");
    setup.log(6, "HKCU\\" + key + "\\Ours");
    // This value is not logged, so the key holding it stays, and only "Ours" goes.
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
    // A line with the unknown code 9 and a code 3 line with a bare file name both leave victim.txt
    // untouched.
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
    // A share mode of 0 holds the file exclusively, so it cannot be deleted now. It is scheduled
    // for the next restart instead, which gives exit code 3010.
    HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run(setup.command()), 3010);
    CloseHandle(held);
    EXPECT_FALSE(fileExists(free));
    EXPECT_TRUE(fileExists(locked));

    char pending[32768];
    DWORD size = sizeof pending;
    // Deletions scheduled for the next restart are recorded in the PendingFileRenameOperations
    // multi-string value, which is where the locked path has to appear.
    ASSERT_EQ(
        RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                     "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, pending, &size),
        ERROR_SUCCESS);
    std::string operations(pending, size);
    EXPECT_NE(operations.find(locked), std::string::npos) << "scheduled for deletion";
    // No restart happens in the test, so the file is deleted here by hand.
    DeleteFileA(locked.c_str());
}

TEST(Uninstaller, RefusesAChangedLogAndOneNoKeyNames) {
    testing::TempDir elsewhere;
    std::string victim = elsewhere.file("important.txt");
    writeWholeFile(victim, "keep me");

    Installation setup("Saddlebag Uninst Changed");
    std::string ours = setup.file("ours.txt");
    setup.finish();
    // Appending a line makes the log differ from the stored digest. The run must then refuse and
    // remove nothing, not even the product's own files.
    writeWholeFile(setup.logPath(), setup.text() + "3 " + victim + "\r\n");
    EXPECT_EQ(run(setup.command()), 1603);
    EXPECT_TRUE(fileExists(victim));
    EXPECT_TRUE(fileExists(ours)) << "nothing at all is removed";
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, setup.uninstallKey()));

    // The same log under another name: no Uninstall key names it.
    std::string copy = setup.path("Copy.log");
    writeWholeFile(copy, setup.text());
    // This copy has exactly the installer's text, but UninstallString names a different log path,
    // so it is refused as well.
    EXPECT_EQ(run("\"" + setup.uninstaller() + "\" /S \"" + copy + "\""), 1603);
    EXPECT_TRUE(fileExists(ours));

    // Restoring the text exactly as written makes it match the digest again, and the log is
    // accepted.
    writeWholeFile(setup.logPath(), setup.text());
    EXPECT_EQ(run(setup.command()), 0) << "the log as written is accepted";
    EXPECT_FALSE(fileExists(ours));
    EXPECT_TRUE(fileExists(victim));
}

TEST(Uninstaller, UnquotedPathsWithSpacesAndALogWithoutDigest) {
    Installation setup("Saddlebag Uninst Unquoted");
    std::string ours = setup.file("a file.txt");
    // This reproduces the older form of an installation: an unquoted UninstallString and no digest
    // value.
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
    // An unknown switch or a non-numeric relay makes the run fail before any step. So does a line
    // without a log path, and ours.txt survives all three.
    for (const char* switches : {"/S /X", "/S /RELAY:x:y"}) {
        EXPECT_EQ(run(setup.command(switches)), 1603) << switches;
    }
    EXPECT_EQ(run("\"" + setup.uninstaller() + "\" /S"), 1603);
    EXPECT_TRUE(fileExists(ours));
}

}  // namespace
}  // namespace saddlebag
