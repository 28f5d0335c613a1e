#include "engine/install_failure.h"

#include "engine/install_log.h"
#include "io/decimal.h"

namespace saddlebag {

const char kContentMismatchText[] =
    "The content written does not match its checksum: the installer is damaged.";
const char kUnreadableContentText[] = "The installer's data for it cannot be read.";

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

std::string successLogLine(int32_t code, const std::string& text) {
    const char* what = nullptr;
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
            return std::string();
    }
    return std::string("OK ") + what + ": " + text + "\r\n";
}

std::string failureLogLine(const InstallFailure& failure) {
    return std::string("FAILED ") + failureKindText(failure.kind) + ": " + failure.path + ": " +
           failure.error + "\r\n";
}

std::string substituteFirst(const std::string& format, const char* placeholder,
                            const std::string& value) {
    size_t at = format.find(placeholder);
    if (at == std::string::npos) return format;
    std::string result = format;
    result.replace(at, std::string(placeholder).size(), value);
    return result;
}

std::string incompleteMessage(const IncompleteTexts& texts,
                              const std::vector<InstallFailure>& failures, size_t shown,
                              const std::string& logPath) {
    std::string message = texts.heading;
    message += "\r\n";
    size_t listed = failures.size() < shown ? failures.size() : shown;
    for (size_t i = 0; i < listed; ++i) {
        message += "\r\n";
        message += failures[i].path;
        message += ": ";
        message += failures[i].error;
    }
    if (failures.size() > listed) {
        char digits[11];
        auto rest = static_cast<int32_t>(failures.size() - listed);
        std::string count(digits, static_cast<size_t>(formatDecimal(rest, digits)));
        message += "\r\n";
        message += substituteFirst(texts.more, "%d", count);
    }
    if (!logPath.empty()) {
        message += "\r\n\r\n";
        message += substituteFirst(texts.logHint, "%s", logPath);
    }
    return message;
}

}  // namespace saddlebag
