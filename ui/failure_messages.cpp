// The messages that tell the user what went wrong: the final message of an
// incomplete installation, a damaged installer, a command-line switch that is
// not understood. Their texts come from the payload's languages, in English
// when the payload lacks them or cannot be trusted.
#include "engine/failure_texts.h"
#include "payload/entry_keys.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

namespace {
// Failures listed in the final message before "and N more".
constexpr size_t kFailuresShown = 5;
}  // namespace

Text WizardDialog::failureText(int number) {
    // A damaged solid block would decode into garbage: its texts are not used.
    const ArchiveEntry* texts = findEntry(keys::kSolidBlock);
    Text text;
    if (texts != nullptr && storedBytesMatch(*texts)) text = localizedString(number);
    return text.empty() ? englishFailureText(number) : text;
}

Text WizardDialog::incompleteText() {
    IncompleteTexts texts{failureText(failure_text::kIncomplete),
                          failureText(failure_text::kMoreFailures),
                          failureText(failure_text::kLogHint)};
    return incompleteMessage(texts, failures, kFailuresShown, operationLogPath);
}

void WizardDialog::showStartMessage(const Text& text) {
    const char* caption = productName.empty() ? "Setup" : productName.c_str();
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

void WizardDialog::showDamagedMessage() {
    startLanguage();
    showStartMessage(failureText(failure_text::kDamaged));
}

void WizardDialog::showBadSwitchMessage(const Text& badSwitch) {
    startLanguage();
    showStartMessage(substituteFirst(failureText(failure_text::kBadSwitch), "%s", badSwitch));
}

}  // namespace saddlebag
