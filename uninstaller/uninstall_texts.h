#pragma once
// The uninstaller's texts in English and German, chosen by the user's UI
// language, and the final message built from the results. Texts are in the
// ANSI code page (Windows-1252 for both languages).
#include <cstdint>
#include <vector>
#include "runtime/text.h"

#include "uninstaller/undo_plan.h"

namespace saddlebag {

struct UninstallTexts {
    const char* caption;
    const char* confirm;  // "%s": the product's name
    const char* yes;
    const char* no;
    const char* close;
    const char* removing;
    const char* removed;
    const char* removedAfterRestart;
    const char* incomplete;
    const char* headingRemoved;
    const char* headingScheduled;
    const char* headingKept;
    const char* headingFailed;
    const char* headingNotUnderstood;
    const char* noDigestWarning;
    const char* logChanged;
    const char* notRegistered;
    const char* logUnreadable;  // "%s": the log's path
    const char* usage;
};

// German for a primary language of German (LANGID & 0x3FF == 0x07), English
// for any other.
const UninstallTexts& textsForLanguage(uint16_t languageId);

// `pattern` with its one "%s" replaced by `value`.
Text fillIn(const char* pattern, const Text& value);

// The final message: the sentence that sums up, the digest warning when there
// is one, then each group of subjects under its heading (an empty group is
// left out). Lines end in CR LF, as a multi-line edit control wants them.
Text finalMessage(const UninstallTexts& texts, const Text& productName,
                  const std::vector<UndoResult>& results, bool digestMissing);

}  // namespace saddlebag
