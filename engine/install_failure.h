#pragma once
// What an installation could not do. The operations collect every failure with
// its path and the system's error text; the run turns them into its exit code,
// the dialog into its final message, and the operation log into its lines.
#include <cstddef>
#include <cstdint>
#include "runtime/text.h"
#include "runtime/vector.h"

namespace saddlebag {

enum class FailureKind {
    Folder,       // a folder not created
    File,         // a file not written, or written with the wrong content
    Shortcut,     // a shortcut not saved
    RegistryKey,  // a registry value not set: its key cannot be created
    RegistryValue,
    Library,      // a library whose self-registration failed
    TypeLibrary,  // a type library not registered
    Program,      // a program that could not be started
};

struct InstallFailure {
    FailureKind kind;
    Text path;   // the path, registry key or program concerned
    Text error;  // the system's error text
};

// The process exit codes of an installation run.
namespace ExitCode {
constexpr int kSuccess = 0;  // complete, or cancelled
constexpr int kInvalidArgument = 87;
constexpr int kInstallFailure = 1603;    // something could not be installed
constexpr int kDamagedInstaller = 1620;  // the payload is missing or damaged
}  // namespace ExitCode

// The error text of a file whose written bytes differ from its CRC-32.
extern const char kContentMismatchText[];
// The error text of a file whose stored bytes cannot be decoded.
extern const char kUnreadableContentText[];

// "folder not created", "file not written" and so on.
const char* failureKindText(FailureKind kind);

// One line of the operation log for a change reported with a RecordCode
// ("OK file written: C:\App\a.txt"); empty for codes that are no operation.
Text successLogLine(int32_t code, const Text& text);
// One line of the operation log for a failure
// ("FAILED file not written: C:\App\a.txt: Access is denied.").
Text failureLogLine(const InstallFailure& failure);

// `format` with its first "%s" replaced by `value` (or `format` unchanged
// when it holds none). The texts come from the payload, so nothing else in
// them is interpreted.
Text substituteFirst(const Text& format, const char* placeholder, const Text& value);

// The texts of the final message of an incomplete installation.
struct IncompleteTexts {
    Text heading;  // "The installation is incomplete..."
    Text more;     // "and %d more"
    Text logHint;  // "Details are in the log %s."
};

// The final message of an incomplete installation: the heading, the first
// `shown` failures one a line as "path: error", "and N more" when there are
// more, and the pointer to `logPath` when a log is written.
Text incompleteMessage(const IncompleteTexts& texts, const Vector<InstallFailure>& failures,
                       size_t shown, const Text& logPath);

}  // namespace saddlebag
