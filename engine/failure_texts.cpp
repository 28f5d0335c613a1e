/*
 * Maps each failure-text number to its built-in English string, the fallback used when a payload's
 * language does not carry that string.
 */
#include "engine/failure_texts.h"

namespace saddlebag {

const char* englishFailureText(int number) {
    switch (number) {
        case failure_text::kIncomplete:
            return "The installation is incomplete. These items could not be installed:";
        case failure_text::kMoreFailures:
            return "and %d more";
        case failure_text::kLogHint:
            return "Details are in the log file %s.";
        case failure_text::kDamaged:
            return "This installer is damaged or incomplete. Please download it again.";
        case failure_text::kBadSwitch:
            // The adjacent literals join into one string; the %s placeholder receives the rejected
            // switch.
            return "Unknown or not allowed command-line option: %s\r\n\r\n"
                   "Options: /S (silent), /LOG=file, /D=folder (last on the line).";
    }
    // Numbers outside kFirst to kLast return an empty string, not null.
    return "";
}

}  // namespace saddlebag
