#pragma once
// The one modal dialog of a run that is not silent: its window, the routing of
// its messages, its pages and controls. It drives the installation engine it
// derives from and answers the engine's two hooks.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include "runtime/text.h"

#include "engine/install_engine.h"

namespace saddlebag {

class WizardDialog : public InstallEngine {
public:
    // Shown modally from `instance`'s template 201; returns when it has ended,
    // or at once when it cannot be created.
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
    void showInstallationPage() override;

    // Languages and their texts.
    void fillLanguageList();
    int32_t findLanguageById(uint16_t languageId);
    // Sets languageIndex to the language the dialog starts in and returns it.
    int32_t startLanguage();
    void chooseStartLanguage();
    Text localizedString(int number);
    void onLanguageSelected();
    void applyControlText(HWND window);

    // Licence and logo.
    void streamLicense(int controlId, const Text& text);
    static DWORD CALLBACK licenseChunk(DWORD_PTR cookie, LPBYTE buffer, LONG requested,
                                       LONG* delivered);
    HBITMAP loadLogoBitmap(const char* entryName);

    // Destination and disk space. validateSettings is true when the
    // installation may start; without a dialog it passes at once.
    bool validateSettings() override;
    void refreshSpace();
    static int32_t freeSpaceKb(const Text& path);
    void onBrowse();
    bool browseForFolder(const Text& title, Text& destination, HWND owner);
    void fixDestination();

    // Program group.
    void fillProgramGroups();
    void fixProgramGroup();

    // Components.
    void setupComponentList();
    void fillComponentList();
    void onComponentItemChanged(const NMLISTVIEW& change);

    // What went wrong. Localised string `number` of failure_text, in English
    // when the payload has none or its texts are damaged.
    Text failureText(int number);
    // The final message of an installation with failures.
    Text incompleteText();
    // Messages shown instead of the dialog, in the start language.
    void showDamagedMessage();
    void showBadSwitchMessage(const Text& badSwitch);
    void showStartMessage(const Text& text);

    // Progress.
    void showFileProgress(const char* name, int percent);
    void showOverallProgress(int percent);

    // The dialog's window; null until the dialog exists and throughout a
    // silent run.
    HWND dialogWindow = nullptr;
    // The module whose resources (template 201, icon 212) the dialog uses.
    HINSTANCE dialogInstance = nullptr;
    // Set once OK has started the installation: a second OK message that
    // arrives while it runs (the pumped messages can carry one) is ignored.
    bool installationStarted = false;
    HICON dialogIcon = nullptr;
    HBITMAP logoBitmap = nullptr;
    HWND componentListWindow = nullptr;

protected:
    explicit WizardDialog(const char* programPath) : InstallEngine(programPath) {}
};

}  // namespace saddlebag
