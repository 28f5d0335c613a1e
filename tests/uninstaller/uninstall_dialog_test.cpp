// Uninst.exe's window under wine64 on an Xvfb display, worked from this
// process: the question with the installer's note, No (nothing removed,
// 1602), Yes (progress, then the final message and Close, 0).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/uninstaller/installation.h"
#include "uninstaller/uninstall_resources.h"

namespace saddlebag {
namespace {

using testing::fileExists;

// The dialog of the working copy, found by its caption.
HWND waitForDialog() {
    // Polls up to 300 times at 100 ms, about 30 seconds, for a visible standard dialog window
    // captioned "Uninstall".
    for (int i = 0; i < 300; ++i) {
        HWND dialog = FindWindowA("#32770", "Uninstall");
        if (dialog != nullptr && IsWindowVisible(dialog)) return dialog;
        Sleep(100);
    }
    return nullptr;
}

std::string controlText(HWND dialog, int id) {
    // Texts longer than the 8192-byte buffer are cut off by GetDlgItemTextA.
    char text[8192] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool isShown(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != 0;
}

// Posting rather than sending returns at once, so this thread is not blocked while the dialog
// handles the simulated BN_CLICKED.
void press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Owns the started process. The destructor kills it if it is still running, so a failed assertion
// does not leave a dialog open for the next test.
class Started {
public:
    explicit Started(std::string commandLine) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        ok_ = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process_) != 0;
    }
    ~Started() {
        if (!ok_) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool ok() const { return ok_; }
    int exitCode() {
        // Waits at most 60 seconds. If the process is still running then, GetExitCodeProcess
        // reports STILL_ACTIVE instead of a real exit code.
        WaitForSingleObject(process_.hProcess, 60000);
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

private:
    bool ok_ = false;
    PROCESS_INFORMATION process_ = {};
};

TEST(UninstallerDialog, NoRemovesNothingYesRemovesAndLists) {
    Installation setup("Saddlebag Dialog");
    std::string file = setup.file("readme.txt");
    setup.setNote("Please close Saddlebag Dialog first.");
    setup.finish();

    {
        // An empty switch string means no /S, so the uninstaller asks its question in the dialog.
        Started uninstaller(setup.command(""));
        ASSERT_TRUE(uninstaller.ok());
        HWND dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(controlText(dialog, IDC_MESSAGE),
                  "Remove Saddlebag Dialog and all of its components?");
        EXPECT_EQ(controlText(dialog, IDC_NOTE), "Please close Saddlebag Dialog first.");
        EXPECT_EQ(controlText(dialog, IDYES), "&Yes");
        EXPECT_TRUE(isShown(dialog, IDNO));
        EXPECT_FALSE(isShown(dialog, IDC_RESULTS));
        press(dialog, IDNO);
        // Choosing No ends the process with 1602 and, as the next checks show, leaves the file,
        // the log and the Uninstall key in place.
        EXPECT_EQ(uninstaller.exitCode(), 1602);
    }
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(fileExists(setup.logPath()));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, setup.uninstallKey()));

    Started uninstaller(setup.command(""));
    ASSERT_TRUE(uninstaller.ok());
    HWND dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    press(dialog, IDYES);
    // Yes first shows progress. The Close button (IDOK) appears only with the final message, so
    // the test waits for it.
    for (int i = 0; i < 300 && !isShown(dialog, IDOK); ++i) Sleep(100);
    ASSERT_TRUE(isShown(dialog, IDOK));
    EXPECT_FALSE(isShown(dialog, IDYES));
    EXPECT_EQ(controlText(dialog, IDC_MESSAGE), "Saddlebag Dialog has been removed.");
    std::string results = controlText(dialog, IDC_RESULTS);
    size_t heading = results.find("\r\nRemoved:\r\n");
    ASSERT_NE(heading, std::string::npos) << results;
    EXPECT_NE(results.find("\r\n    " + file + "\r\n", heading), std::string::npos) << results;
    // The file is already deleted while the final message is still on screen, before Close is
    // pressed.
    EXPECT_FALSE(fileExists(file)) << "removed before the final message";
    press(dialog, IDOK);
    EXPECT_EQ(uninstaller.exitCode(), 0);
    // The folder disappears only after the process ends, so goneSoon polls for it.
    EXPECT_TRUE(goneSoon(setup.folder()));
}

}  // namespace
}  // namespace saddlebag
