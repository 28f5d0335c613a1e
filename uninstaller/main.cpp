// Uninst.exe: undoes what an installation logged, silently (/S) or through
// one small window. Exit codes as deployment tools read them: 0 removed, 3010
// restart needed, 1602 cancelled, 1603 something could not be removed.
#include <windows.h>

#include <vector>
#include "runtime/text.h"

#include "engine/install_log.h"
#include "engine/log_digest.h"
#include "uninstaller/log_acceptance.h"
#include "uninstaller/system_undo.h"
#include "uninstaller/uninstall_command.h"
#include "uninstaller/uninstall_dialog.h"
#include "uninstaller/uninstall_texts.h"
#include "uninstaller/working_copy.h"

namespace saddlebag {
namespace {

void tell(const UninstallCommand& command, const UninstallTexts& texts, const Text& text) {
    // Silent runs show nothing; the exit code alone tells the result.
    if (!command.silent) MessageBoxA(nullptr, text.c_str(), texts.caption, MB_OK | MB_ICONERROR);
}

// Reads a string value of the product's Uninstall key under HKLM. A missing key or value, or a
// value of another type, gives empty text, which acceptLog then treats as missing.
Text readUninstallValue(const Text& productName, const char* valueName) {
    Text keyPath = Text(kUninstallKeyPrefix) + productName;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return Text();
    char data[2048];
    // One byte is held back so the terminator written below fits even when the stored string has
    // none.
    DWORD type = 0, size = sizeof data - 1;
    LONG result =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return Text();
    data[size] = '\0';
    return data;  // up to the first NUL
}

Text fullPath(const Text& path) {
    char full[MAX_PATH * 2];
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // The path is kept as given when the full path cannot be built or does not fit in the buffer.
    return length == 0 || length >= sizeof full ? path : Text(full, length);
}

int uninstall(const UninstallCommand& command, const UninstallTexts& texts,
              const Text& runningProgram, SystemUndoOperations** operationsOut) {
    // The path is made full because acceptLog compares it, character by character, with the path
    // the registered command names.
    Text logPath = fullPath(command.logPath);
    Text logText;
    if (!readWholeFile(logPath, &logText)) {
        tell(command, texts, fillIn(texts.logUnreadable, logPath));
        return kExitFailed;
    }
    ReadLog log = readUninstallLog(logText);
    LogAcceptance acceptance =
        acceptLog(logText, logPath, readUninstallValue(log.productName, "UninstallString"),
                  readUninstallValue(log.productName, kLogDigestValueName));
    if (acceptance == LogAcceptance::Changed) {
        tell(command, texts, texts.logChanged);
        return kExitFailed;
    }
    if (acceptance == LogAcceptance::NotRegistered) {
        tell(command, texts, texts.notRegistered);
        return kExitFailed;
    }

    std::vector<Text> loggedFiles;
    Text note;
    for (const LogRecord& record : log.records) {
        // Every written file path goes to the undo operations; only the first UninstallerText
        // record becomes the dialog's note.
        if (record.code == RecordCode::FileWritten) loggedFiles.push_back(record.text);
        if (record.code == RecordCode::UninstallerText && note.empty()) note = record.text;
    }
    std::vector<UndoStep> steps = planUndo(log);
    // The object is handed to run through operationsOut. run calls finishDeferred and deletes it
    // after the undo, in both silent and dialog runs.
    auto* operations = new SystemUndoOperations(loggedFiles, runningProgram);
    *operationsOut = operations;
    if (command.silent) return exitCodeFor(runUndoPlan(steps, *operations));

    UninstallDialogInput input;
    input.texts = &texts;
    input.productName = log.productName;
    input.note = note;
    input.digestMissing = acceptance == LogAcceptance::AcceptedWithoutDigest;
    input.steps = &steps;
    input.operations = operations;
    return runUninstallDialog(input);
}

int run() {
    UninstallCommand command = parseUninstallCommand(GetCommandLineA());
    const UninstallTexts& texts = textsForLanguage(GetUserDefaultUILanguage());
    // The texts are chosen first so that the usage message is already in the user's language.
    if (!command.valid) {
        tell(command, texts, texts.usage);
        return kExitFailed;
    }
    // A nonzero relayProcess marks this run as the working copy. Otherwise the run first tries
    // runWorkingCopy, and returns that exit code when it succeeds.
    bool isWorkingCopy = command.relayProcess != 0;
    if (!isWorkingCopy) {
        command.logPath = fullPath(command.logPath);
        int exitCode;
        if (runWorkingCopy(command, &exitCode)) return exitCode;
        // No copy: work in place; this program goes at the next restart.
    }

    // This is the program whose file the undo must defer: the first process's program in a working
    // copy, and this program otherwise.
    Text runningProgram = isWorkingCopy ? firstProcessProgram(command) : ownProgramPath();
    SystemUndoOperations* operations = nullptr;
    int exitCode = uninstall(command, texts, runningProgram, &operations);
    // The result is reported before finishDeferred runs, and the working copy arranges its own
    // removal last.
    if (isWorkingCopy) reportToFirstProcess(command, exitCode);
    if (operations != nullptr) {
        operations->finishDeferred();
        delete operations;
    }
    if (isWorkingCopy) scheduleOwnRemoval();
    return exitCode;
}

}  // namespace
}  // namespace saddlebag

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return saddlebag::run();
}
