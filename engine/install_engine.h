#pragma once
// The installation run on Windows: reads the product settings and carries out
// every selected component's action records. The dialog drives it and is
// called back only through the two hooks below and the observer slots.
#include <cstdint>
#include "runtime/text.h"

#include "engine/install_operations.h"
#include "engine/install_state.h"

namespace saddlebag {

class InstallEngine : public InstallOperations, public InstallState {
public:
    void readProductSettings();

    // The installation sequence.
    void performInstallation();
    void executeComponentActions(int component);
    void removeTemporaryItems();
    uint32_t componentSizeKb(int component) const;
    void runDeferredPrograms();
    void registerUninstaller(const char* logName);

    // Collects a failure in `failures`.
    void onFailure(const InstallFailure& failure) override;
    // Told of a program that was started; does nothing here.
    virtual void onProgramStarted(const Text& program, const Text& arguments);
    // The exit code the installation has earned so far: 0 while nothing failed.
    int exitCode() const;

    // True when the installation may start; checked before anything changes.
    virtual bool validateSettings() = 0;
    // Shows that the installation runs; called only when it is not silent.
    virtual void showInstallationPage() = 0;

protected:
    explicit InstallEngine(const char* programPath) : InstallOperations(programPath) {}

private:
    void runRecord(const Text& key, const uint8_t* record, uint32_t size);
    // Starts one program, reporting whether it started.
    void startProgram(const Text& program, const Text& arguments, bool wait);
};

}  // namespace saddlebag
