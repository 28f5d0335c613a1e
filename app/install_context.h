#pragma once
// The one object of an installation run: the payload reader, the owner of the
// system operations, the dialog's handler object and the holder of every
// shared value.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "engine/install_operations.h"
#include "engine/install_state.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

class InstallContext : public WizardDialog, public InstallOperations, public InstallState {
public:
    explicit InstallContext(const char* programPath);
    ~InstallContext() override;

    // Observer slots.
    void onProgress(const char* name, int percent) override;
    void onRecord(int32_t code, const std::string& text) override;
    void pumpMessages() override;

    void readProductSettings();

    // The installation sequence.
    void performInstallation();
    void executeComponentActions(int component);
    void removeTemporaryItems();
    uint32_t componentSizeKb(int component) const;
    void runDeferredPrograms();
    void registerUninstaller(const char* logName);

    // The dialog (ui/). Shown modally from `instance`'s template 201; returns
    // when it has ended, or at once when it cannot be created.
    void showWizard(HINSTANCE instance);
    // Answers a message of the dialog's window as its routing table says.
    INT_PTR routeMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL onInitDialog();
    void fillContent();
    void onAcceptLicense();
    void onOk();
    INT_PTR onCancel();
    INT_PTR onCtlColorStatic(HWND control);
    void centerDialog();
    void showGroup(const int* group, bool show);
    void showSettingsPage();
    void showInstallationPage();

    // Languages and their texts.
    void fillLanguageList();
    int32_t findLanguageById(uint16_t languageId);
    void chooseStartLanguage();
    std::string localizedString(int number);
    void onLanguageSelected();
    void applyControlText(HWND window);

    // Licence and logo.
    void streamLicense(int controlId, const std::string& text);
    static DWORD CALLBACK licenseChunk(DWORD_PTR cookie, LPBYTE buffer, LONG requested,
                                       LONG* delivered);
    HBITMAP loadLogoBitmap(const char* entryName);

    // Destination and disk space. validateSettings is true when the
    // installation may start; without a dialog it passes at once.
    bool validateSettings();
    void refreshSpace();
    static int32_t freeSpaceKb(const std::string& path);
    void onBrowse();
    bool browseForFolder(const std::string& title, std::string& destination, HWND owner);
    void fixDestination();

    // Program group.
    void fillProgramGroups();
    void fixProgramGroup();

    // Components.
    void setupComponentList();
    void fillComponentList();
    void onComponentItemChanged(const NMLISTVIEW& change);

    // Progress.
    void showFileProgress(const char* name, int percent);
    void showOverallProgress(int percent);

    HICON dialogIcon = nullptr;
    HBITMAP logoBitmap = nullptr;
    HWND componentListWindow = nullptr;

private:
    void runRecord(const std::string& key, const uint8_t* record, uint32_t size);
};

// Starts `program` with `arguments`; when `wait` is set, returns only after it
// ended, dispatching window messages meanwhile. True when it was started.
bool launchProgram(const std::string& program, const std::string& arguments, bool wait);
void waitForProcess(HANDLE process);

}  // namespace saddlebag
