/*
 * Turns installation results into text. It gives fixed phrases for each failure kind and record
 * code, builds operation-log lines for successes and failures, and assembles the final message of
 * an incomplete installation. The localised templates of that message have their first placeholder
 * replaced literally by substituteFirst.
 */
#include "engine/install_failure.h"

#include "engine/install_log.h"
#include "io/decimal.h"

namespace saddlebag {

const char kContentMismatchText[] =
    "The content written does not match its checksum: the installer is damaged.";
const char kUnreadableContentText[] = "The installer's data for it cannot be read.";

// A value outside the listed kinds falls through to the generic phrase.
const char* failureKindText(FailureKind kind) {
    switch (kind) {
        case FailureKind::Folder:
            return "folder not created";
        case FailureKind::File:
            return "file not written";
        case FailureKind::Shortcut:
            return "shortcut not saved";
        case FailureKind::RegistryKey:
            return "registry key not created";
        case FailureKind::RegistryValue:
            return "registry value not set";
        case FailureKind::Library:
            return "library not registered";
        case FailureKind::TypeLibrary:
            return "type library not registered";
        case FailureKind::Program:
            return "program not started";
    }
    return "operation failed";
}

Text successLogLine(int32_t code, const Text& text) {
    const char* what = nullptr;
    // Only the codes of machine changes yield a line; any other code returns empty text so that
    // the caller can skip it.
    switch (code) {
        case RecordCode::DirectoryCreated:
            what = "folder created";
            break;
        case RecordCode::FileWritten:
            what = "file written";
            break;
        case RecordCode::LibraryRegistered:
            what = "library registered";
            break;
        case RecordCode::RegistryKeyCreated:
            what = "registry key created";
            break;
        case RecordCode::RegistryValueSet:
            what = "registry value set";
            break;
        case RecordCode::TypeLibraryRegistered:
            what = "type library registered";
            break;
        default:
            return Text();
    }
    return Text("OK ") + what + ": " + text + "\r\n";
}

Text failureLogLine(const InstallFailure& failure) {
    return Text("FAILED ") + failureKindText(failure.kind) + ": " + failure.path + ": " +
           failure.error + "\r\n";
}

Text substituteFirst(const Text& format, const char* placeholder, const Text& value) {
    // Only the first occurrence is replaced, and the inserted value is not scanned again, so a
    // "%s" inside a path stays as it is.
    size_t at = format.find(placeholder);
    if (at == Text::npos) return format;
    Text result = format;
    result.replace(at, Text(placeholder).size(), value);
    return result;
}

Text incompleteMessage(const IncompleteTexts& texts, const Vector<InstallFailure>& failures,
                       size_t shown, const Text& logPath) {
    Text message = texts.heading;
    message += "\r\n";
    // At most `shown` failures are listed. With 7 failures and shown = 5, five are listed and the
    // count text receives 2.
    size_t listed = failures.size() < shown ? failures.size() : shown;
    for (size_t i = 0; i < listed; ++i) {
        message += "\r\n";
        message += failures[i].path;
        message += ": ";
        message += failures[i].error;
    }
    if (failures.size() > listed) {
        // Eleven bytes hold any int32 in decimal, sign included.
        char digits[11];
        auto rest = static_cast<int32_t>(failures.size() - listed);
        Text count(digits, static_cast<size_t>(formatDecimal(rest, digits)));
        message += "\r\n";
        message += substituteFirst(texts.more, "%d", count);
    }
    // An empty log path means no log is written, so the hint is left out.
    if (!logPath.empty()) {
        message += "\r\n\r\n";
        message += substituteFirst(texts.logHint, "%s", logPath);
    }
    return message;
}

}  // namespace saddlebag
