// The undo plan: a step for every line in the log's order, what each became,
// the exit code they sum up to and the final message that lists them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "uninstaller/undo_plan.h"
#include "uninstaller/uninstall_texts.h"

namespace saddlebag {
namespace {

const char kLog[] =
    "Hello\r\n"
    "1 Quit Hello first.\r\n"
    "3 C:\\P\\Uninst.log\r\n"
    "6 HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello\\DisplayName\r\n"
    "6 HKCR\\.hello\\\r\n"
    "5 HKCU\\Software\\Hello\r\n"
    "7 {12345678-9abc-def0-1234-56789abcdef0}\r\n"
    "4 C:\\P\\hello.dll\r\n"
    "5 ???Software\\Odd\r\n"
    "3 C:\\P\\hello.dll\r\n"
    "2 C:\\P\r\n";

TEST(UndoPlan, OneStepPerLineNewestFirst) {
    std::vector<UndoStep> steps = planUndo(readUninstallLog(kLog));
    struct Expected {
        UndoAction action;
        uint32_t root;
        const char* path;
        const char* valueName;
    };
    // The codes map as follows: 3 gives DeleteFile, 6 DeleteValue, 5 DeleteKey, 7
    // UnregisterTypeLibrary, 4 UnregisterLibrary and 2 RemoveFolder. A code 6 line is split at its
    // last backslash, so "HKCR\.hello\" becomes key ".hello" with the empty (default) value name.
    // Only registry steps get a nonzero root. A line that is not understood keeps its whole text,
    // code included, as its path.
    const Expected expected[] = {
        {UndoAction::DeleteFile, 0, "C:\\P\\Uninst.log", ""},
        {UndoAction::DeleteValue, kRootLocalMachine,
         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello", "DisplayName"},
        {UndoAction::DeleteValue, kRootClasses, ".hello", ""},
        {UndoAction::DeleteKey, kRootCurrentUser, "Software\\Hello", ""},
        {UndoAction::UnregisterTypeLibrary, 0, "{12345678-9abc-def0-1234-56789abcdef0}", ""},
        {UndoAction::UnregisterLibrary, 0, "C:\\P\\hello.dll", ""},
        {UndoAction::NotUnderstood, 0, "5 ???Software\\Odd", ""},
        {UndoAction::DeleteFile, 0, "C:\\P\\hello.dll", ""},
        {UndoAction::RemoveFolder, 0, "C:\\P", ""},
    };
    ASSERT_EQ(steps.size(), std::size(expected)) << "the code 1 line is no step";
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].action, expected[i].action) << i;
        EXPECT_EQ(steps[i].root, expected[i].root) << i;
        EXPECT_EQ(steps[i].path, expected[i].path) << i;
        EXPECT_EQ(steps[i].valueName, expected[i].valueName) << i;
    }
    // subject is the line's text after the code, with the trailing backslash kept, and this is
    // what the final message lists.
    EXPECT_EQ(steps[2].subject, "HKCR\\.hello\\") << "the subject is the line's text";
}

// A scripted UndoOperations that records each path it is asked to undo. It answers Removed unless
// outcomes maps that path to another result.
class ScriptedOperations final : public UndoOperations {
public:
    UndoOutcome perform(const UndoStep& step) override {
        performed.push_back(step.path);
        auto it = outcomes.find(step.path);
        return it == outcomes.end() ? UndoOutcome::Removed : it->second;
    }
    void progress(size_t done, size_t total) override {
        progressCalls.push_back(std::to_string(done) + "/" + std::to_string(total));
    }
    std::map<std::string, UndoOutcome> outcomes;
    std::vector<std::string> performed;
    std::vector<std::string> progressCalls;
};

TEST(UndoPlan, RunsEveryStepButNeverOneNotUnderstood) {
    std::vector<UndoStep> steps = planUndo(readUninstallLog(kLog));
    ScriptedOperations operations;
    operations.outcomes["C:\\P"] = UndoOutcome::Kept;
    std::vector<UndoResult> results = runUndoPlan(steps, operations);
    ASSERT_EQ(results.size(), steps.size());
    // The NotUnderstood step never reaches perform, yet it still gets a result, so there is one
    // result per step but one call fewer.
    EXPECT_EQ(operations.performed.size(), steps.size() - 1);
    for (const std::string& path : operations.performed) EXPECT_NE(path, "5 ???Software\\Odd");
    EXPECT_EQ(results[6].outcome, UndoOutcome::NotUnderstood);
    EXPECT_EQ(results[8].outcome, UndoOutcome::Kept);
    // There are ten progress calls for nine steps: 0/9 before anything is done and 9/9 at the end.
    EXPECT_EQ(operations.progressCalls.front(), "0/9");
    EXPECT_EQ(operations.progressCalls.back(), "9/9");
    EXPECT_EQ(operations.progressCalls.size(), 10u);
}

TEST(UndoPlan, ExitCodes) {
    struct Case {
        std::vector<UndoOutcome> outcomes;
        int exitCode;
    };
    using O = UndoOutcome;
    // An empty list, and Removed, AlreadyGone, Kept and Deferred, all give 0. Any
    // ScheduledForRestart gives 3010. Failed or NotUnderstood give 1603 and outrank a restart
    // whichever comes first.
    const Case cases[] = {
        {{}, 0},
        {{O::Removed, O::AlreadyGone, O::Kept, O::Deferred}, 0},
        {{O::Removed, O::ScheduledForRestart, O::Kept}, 3010},
        {{O::ScheduledForRestart, O::Failed}, 1603},
        {{O::Failed, O::ScheduledForRestart}, 1603},
        {{O::Removed, O::NotUnderstood}, 1603},
    };
    for (const Case& c : cases) {
        std::vector<UndoResult> results;
        for (UndoOutcome outcome : c.outcomes) results.push_back(UndoResult{UndoStep{}, outcome});
        EXPECT_EQ(exitCodeFor(results), c.exitCode) << c.outcomes.size() << " outcomes";
    }
}

// Only subject is set, because the final message lists results by subject under their outcome's
// heading.
UndoResult resultOf(const char* subject, UndoOutcome outcome) {
    UndoStep step;
    step.subject = subject;
    return UndoResult{step, outcome};
}

TEST(FinalMessage, SumsUpThenListsEachGroupUnderItsHeading) {
    const UninstallTexts& english = textsForLanguage(0x0409);
    std::vector<UndoResult> results = {
        resultOf("C:\\P\\a.txt", UndoOutcome::Removed),
        resultOf("C:\\P\\gone.txt", UndoOutcome::AlreadyGone),
        resultOf("C:\\P\\Uninst.exe", UndoOutcome::Deferred),
        resultOf("C:\\P", UndoOutcome::Kept),
    };
    // The message has the headline, then each group after a blank line, with items indented four
    // spaces. Kept comes before Removed, Deferred items are listed under Removed, and AlreadyGone
    // items are not listed at all.
    EXPECT_EQ(finalMessage(english, "Hello", results, false),
              "Hello has been removed.\r\n"
              "\r\nKept, because they hold files or entries that were not installed with the "
              "product:\r\n    C:\\P\r\n"
              "\r\nRemoved:\r\n    C:\\P\\a.txt\r\n    C:\\P\\Uninst.exe\r\n");

    results.push_back(resultOf("C:\\P\\busy.dll", UndoOutcome::ScheduledForRestart));
    // Passing true adds the missing-digest warning right after the headline. A pending restart
    // changes the headline itself.
    std::string message = finalMessage(english, "Hello", results, true);
    EXPECT_EQ(message.find("Hello has been removed. Some items will be removed when the computer "
                           "restarts.\r\n\r\nWarning: the installer stored no digest"),
              0u);
    EXPECT_NE(message.find("Removed at the next restart:\r\n    C:\\P\\busy.dll\r\n"),
              std::string::npos);

    results.push_back(resultOf("HKLM\\SOFTWARE\\Locked", UndoOutcome::Failed));
    results.push_back(resultOf("9 strange", UndoOutcome::NotUnderstood));
    message = finalMessage(english, "Hello", results, false);
    // Once a step failed or was not understood, the headline changes, and those two groups come
    // first.
    EXPECT_EQ(message.find("Hello could not be removed completely.\r\n"
                           "\r\nCould not be removed:\r\n    HKLM\\SOFTWARE\\Locked\r\n"
                           "\r\nNot understood, left unchanged:\r\n    9 strange\r\n"),
              0u);
}

TEST(UninstallTexts, GermanForEveryGermanLocaleEnglishOtherwise) {
    const UninstallTexts& english = textsForLanguage(0x0409);
    const UninstallTexts& german = textsForLanguage(0x0407);
    EXPECT_NE(&english, &german);
    // Each of these ids has the low byte 0x07 and maps to the German texts. The ids in the next
    // loop, including 0x0000, fall back to English.
    for (uint16_t id : {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}) {
        EXPECT_EQ(&textsForLanguage(id), &german) << id;
    }
    for (uint16_t id : {0x0409, 0x0809, 0x040C, 0x0413, 0x0000, 0x0417}) {
        EXPECT_EQ(&textsForLanguage(id), &english) << id;
    }
    EXPECT_EQ(fillIn(english.confirm, "Hello World"),
              "Remove Hello World and all of its components?");
    EXPECT_EQ(fillIn(german.confirm, "Hallo"),
              "M\xF6"
              "chten Sie Hallo und alle zugeh\xF6rigen Komponenten entfernen?");
    // fillIn substitutes once and does not rescan what it inserted, so the "%s" inside the value
    // stays as it is. 18 is the offset where the value starts in the English text.
    EXPECT_EQ(fillIn(english.logUnreadable, "C:\\a%s.log").find("C:\\a%s.log"), 18u)
        << "a %s in the value stays as it is";
}

}  // namespace
}  // namespace saddlebag
