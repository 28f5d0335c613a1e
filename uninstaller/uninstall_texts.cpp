/*
 * Holds the English and German text tables, picks one by language id and builds the final message
 * from undo results. finalMessage picks its summary sentence through exitCodeFor, so it agrees
 * with the process exit code, then appends the optional digest warning and the result groups.
 * fillIn puts a product name or log path into a pattern's "%s". Both tables are positional
 * initializers of UninstallTexts, so their entries must follow the struct's field order exactly.
 */
#include "uninstaller/uninstall_texts.h"

namespace saddlebag {

namespace {

// Each string fills the next UninstallTexts field in order; adding, dropping or reordering a field
// without doing the same here shifts every later text into the wrong slot.
const UninstallTexts kEnglish = {
    "Uninstall",
    "Remove %s and all of its components?",
    "&Yes",
    "&No",
    "Close",
    "Removing %s...",
    "%s has been removed.",
    "%s has been removed. Some items will be removed when the computer restarts.",
    "%s could not be removed completely.",
    "Removed:",
    "Removed at the next restart:",
    "Kept, because they hold files or entries that were not installed with the product:",
    "Could not be removed:",
    "Not understood, left unchanged:",
    "Warning: the installer stored no digest of the uninstall log, so the log could not be "
    "checked.",
    "The uninstall log has been changed since the installation. Nothing was removed.",
    "The uninstall log does not belong to a product that is registered as installed. Nothing "
    "was removed.",
    "The uninstall log %s cannot be read. The product may have been removed already; nothing "
    "was changed.",
    "Usage: Uninst.exe [/S] <path of Uninst.log>",
};

// Literals are split right after hex escapes because a hex escape takes in every hex digit that
// follows it; without the split, a following letter from a to f would become part of the escape.
const UninstallTexts kGerman = {
    "Deinstallation",
    "M\xF6"
    "chten Sie %s und alle zugeh\xF6rigen Komponenten entfernen?",
    "&Ja",
    "&Nein",
    "Schlie\xDF"
    "en",
    "%s wird entfernt...",
    "%s wurde entfernt.",
    "%s wurde entfernt. Einige Elemente werden beim n\xE4"
    "chsten Neustart entfernt.",
    "%s konnte nicht vollst\xE4ndig entfernt werden.",
    "Entfernt:",
    "Beim n\xE4"
    "chsten Neustart entfernt:",
    "Behalten, weil sie Dateien oder Eintr\xE4ge enthalten, die nicht mit dem Produkt "
    "installiert wurden:",
    "Konnte nicht entfernt werden:",
    "Nicht verstanden, unver\xE4ndert gelassen:",
    "Warnung: Das Installationsprogramm hat keine Pr\xFC"
    "fsumme des Deinstallationsprotokolls "
    "gespeichert; das Protokoll konnte nicht gepr\xFC"
    "ft werden.",
    "Das Deinstallationsprotokoll wurde seit der Installation ver\xE4ndert. Es wurde nichts "
    "entfernt.",
    "Das Deinstallationsprotokoll geh\xF6rt zu keinem als installiert eingetragenen Produkt. "
    "Es wurde nichts entfernt.",
    "Das Deinstallationsprotokoll %s kann nicht gelesen werden. Das Produkt wurde vielleicht "
    "schon entfernt; es wurde nichts ver\xE4ndert.",
    "Aufruf: Uninst.exe [/S] <Pfad von Uninst.log>",
};

// The heading is written only before the first matching result, so a group with no match adds
// nothing. Each entry is the step's subject indented four spaces. Passing the same outcome twice
// selects just that one.
void appendGroup(Text& message, const char* heading, const std::vector<UndoResult>& results,
                 UndoOutcome first, UndoOutcome second) {
    bool any = false;
    for (const UndoResult& result : results) {
        if (result.outcome != first && result.outcome != second) continue;
        if (!any) {
            message += "\r\n";
            message += heading;
            message += "\r\n";
            any = true;
        }
        message += "    ";
        message += result.step.subject;
        message += "\r\n";
    }
}

}  // namespace

const UninstallTexts& textsForLanguage(uint16_t languageId) {
    constexpr uint16_t kGermanPrimary = 0x07;
    // The low ten bits of a LANGID are its primary language, so 0x0407 and 0x0807 both give 0x07
    // and select German.
    return (languageId & 0x3FF) == kGermanPrimary ? kGerman : kEnglish;
}

Text fillIn(const char* pattern, const Text& value) {
    Text text = pattern;
    // Only the first "%s" is replaced; a pattern without one comes back unchanged.
    size_t at = text.find("%s");
    if (at != Text::npos) text.replace(at, 2, value);
    return text;
}

Text finalMessage(const UninstallTexts& texts, const Text& productName,
                  const std::vector<UndoResult>& results, bool digestMissing) {
    int code = exitCodeFor(results);
    // Failed or not-understood results pick the incomplete text, a pending restart picks the
    // restart text, and anything else, an empty list included, picks the plain removed text.
    const char* summary = code == kExitFailed          ? texts.incomplete
                          : code == kExitRestartNeeded ? texts.removedAfterRestart
                                                       : texts.removed;
    Text message = fillIn(summary, productName) + "\r\n";
    if (digestMissing) message += Text("\r\n") + texts.noDigestWarning + "\r\n";
    // Failures come first and removed items last; Deferred items are listed under the removed
    // heading, and AlreadyGone results appear in no group.
    appendGroup(message, texts.headingFailed, results, UndoOutcome::Failed, UndoOutcome::Failed);
    appendGroup(message, texts.headingNotUnderstood, results, UndoOutcome::NotUnderstood,
                UndoOutcome::NotUnderstood);
    appendGroup(message, texts.headingScheduled, results, UndoOutcome::ScheduledForRestart,
                UndoOutcome::ScheduledForRestart);
    appendGroup(message, texts.headingKept, results, UndoOutcome::Kept, UndoOutcome::Kept);
    appendGroup(message, texts.headingRemoved, results, UndoOutcome::Removed,
                UndoOutcome::Deferred);
    return message;
}

}  // namespace saddlebag
