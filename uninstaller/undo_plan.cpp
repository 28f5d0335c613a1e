/*
 * Turns a read uninstall log into undo steps, runs them through an UndoOperations object and
 * reduces their outcomes to one exit code. planUndo maps each log record to one step in the log's
 * own order and skips records of uninstaller text. runUndoPlan hands each understood step to
 * perform, reporting progress before every step and once more at the end. exitCodeFor then scans
 * the results, so the three are called in that order, with the step list passed unchanged from the
 * first to the second.
 */
#include "uninstaller/undo_plan.h"

#include "engine/install_log.h"

namespace saddlebag {

namespace {

// Compares the first five characters, the root abbreviation and its backslash, against four
// prefixes. Any other start gives 0, which equals no root constant. Example: "HKCU\Software\P"
// gives kRootCurrentUser.
uint32_t rootOf(const Text& text) {
    if (text.compare(0, 5, "HKLM\\") == 0) return kRootLocalMachine;
    if (text.compare(0, 5, "HKCR\\") == 0) return kRootClasses;
    if (text.compare(0, 5, "HKCU\\") == 0) return kRootCurrentUser;
    if (text.compare(0, 5, "HKCC\\") == 0) return kRootCurrentConfig;
    return 0;
}

UndoStep stepFor(const LogRecord& record) {
    // subject and path both start as the whole log text, so file, folder and library steps use it
    // unchanged; only the registry cases replace path and set root.
    UndoStep step;
    step.subject = record.text;
    step.path = record.text;
    switch (record.code) {
        case RecordCode::FileWritten:
            step.action = UndoAction::DeleteFile;
            break;
        case RecordCode::DirectoryCreated:
            step.action = UndoAction::RemoveFolder;
            break;
        case RecordCode::LibraryRegistered:
            step.action = UndoAction::UnregisterLibrary;
            break;
        case RecordCode::TypeLibraryRegistered:
            step.action = UndoAction::UnregisterTypeLibrary;
            break;
        case RecordCode::RegistryKeyCreated:
            step.action = UndoAction::DeleteKey;
            step.root = rootOf(record.text);
            // Drops the five-character root prefix: "HKLM\Software\P" becomes path "Software\P".
            step.path = record.text.substr(5);
            break;
        case RecordCode::RegistryValueSet: {
            // The reader made sure of a root and of a backslash before the name.
            size_t split = record.text.rfind('\\');
            step.action = UndoAction::DeleteValue;
            step.root = rootOf(record.text);
            // The last backslash divides key from value name: "HKCU\Software\P\Version" gives path
            // "Software\P" and valueName "Version".
            step.path = record.text.substr(5, split - 5);
            step.valueName = record.text.substr(split + 1);
            break;
        }
        default:
            // Any other record code is kept as a step, so it is reported rather than acted on.
            step.action = UndoAction::NotUnderstood;
            break;
    }
    return step;
}

}  // namespace

std::vector<UndoStep> planUndo(const ReadLog& log) {
    std::vector<UndoStep> steps;
    for (const LogRecord& record : log.records) {
        if (record.code == RecordCode::UninstallerText) continue;
        steps.push_back(stepFor(record));
    }
    return steps;
}

std::vector<UndoResult> runUndoPlan(const std::vector<UndoStep>& steps,
                                    UndoOperations& operations) {
    std::vector<UndoResult> results;
    results.reserve(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        // done counts the steps finished before this one, so three steps report 0, 1 and 2 here,
        // then 3 of 3 after the loop.
        operations.progress(i, steps.size());
        // NotUnderstood steps never reach perform; they still get a result, so exitCodeFor and the
        // final message count them.
        UndoOutcome outcome = steps[i].action == UndoAction::NotUnderstood
                                  ? UndoOutcome::NotUnderstood
                                  : operations.perform(steps[i]);
        results.push_back(UndoResult{steps[i], outcome});
    }
    operations.progress(steps.size(), steps.size());
    return results;
}

int exitCodeFor(const std::vector<UndoResult>& results) {
    bool restart = false;
    // Returns at the first Failed or NotUnderstood result, so failure outranks a pending restart.
    // Otherwise any ScheduledForRestart gives the restart code, and Removed, AlreadyGone, Kept or
    // Deferred alone, or no results at all, give kExitRemoved.
    for (const UndoResult& result : results) {
        if (result.outcome == UndoOutcome::Failed || result.outcome == UndoOutcome::NotUnderstood)
            return kExitFailed;
        if (result.outcome == UndoOutcome::ScheduledForRestart) restart = true;
    }
    return restart ? kExitRestartNeeded : kExitRemoved;
}

}  // namespace saddlebag
