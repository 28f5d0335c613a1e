#pragma once
// The one object of an installation run: the payload reader, the owner of the
// system operations, the dialog's handler object and the holder of every
// shared value.
#include <windows.h>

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

    // The dialog. Shown modally from `instance`'s template 201; returns when it
    // has ended, or at once when it cannot be created.
    void showWizard(HINSTANCE instance);
    // True when the installation may start; without a dialog it passes at once.
    bool validateSettings();
    void showInstallationPage();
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
