#pragma once
// Action records: small payload entries ("%d\%d") that each describe one change
// to the machine. All integers little-endian; texts end with one NUL.
#include <cstdint>
#include "runtime/text.h"

namespace saddlebag {

namespace RecordType {
constexpr uint32_t File = 0;
constexpr uint32_t Skipped = 1;
constexpr uint32_t SelfRegisteringLibrary = 2;
constexpr uint32_t TypeLibrary = 3;
constexpr uint32_t RegistryValue = 4;
constexpr uint32_t RunProgram = 5;
constexpr uint32_t Shortcut = 6;
}  // namespace RecordType

struct FileTimeValue {
    uint32_t low = 0;
    uint32_t high = 0;
};

// One record, its texts not yet expanded. Only the fields of its type are set.
struct ActionRecord {
    uint32_t type = RecordType::Skipped;
    // File
    FileTimeValue creationTime, lastAccessTime, lastWriteTime;
    uint32_t attributes = 0;
    Text destination;
    // Self-registering library, type library
    Text libraryPath;
    Text helpDirectory;
    // Registry value
    uint32_t valueType = 0;
    uint32_t rootKey = 0;
    Text keyText;  // key path and value name, split at the last backslash
    Text data;
    // Program to run
    uint32_t deferred = 0;
    Text program;
    Text arguments;  // also the shortcut's
    // Shortcut
    int32_t iconIndex = 0;
    uint16_t hotkey = 0;
    int32_t showCommand = 0;
    Text target;
    Text description;
    Text iconFile;
    Text shortcutFile;
    Text workingDirectory;
};

// Reads NUL-terminated texts and little-endian words from a record, never past
// its end.
class RecordCursor {
public:
    RecordCursor(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    bool readWord(uint32_t* out);
    bool readHalf(uint16_t* out);
    // The bytes up to the next NUL; the cursor moves past it. False when the
    // record ends before a NUL.
    bool readRecordString(Text* out);
    bool readBytes(uint32_t count, Text* out);

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t at_ = 0;
};

// Parses one record. False when it is shorter than its fixed fields, a text
// lacks its NUL, or registry data run past its end: such a record is skipped.
// Types without a meaning parse as themselves and do nothing.
bool parseActionRecord(const uint8_t* data, uint32_t size, ActionRecord* out);

// Registry data as they are written: REG_SZ and REG_EXPAND_SZ texts expanded
// up to their first NUL and given one NUL; each string of a REG_MULTI_SZ
// expanded with its NULs kept; other types unchanged.
template <class Expand>
Text prepareRegistryData(uint32_t valueType, const Text& data, Expand expand);

// The shortcut file name with ".lnk" appended unless its last four characters
// already are that suffix in any case.
Text withLinkSuffix(const Text& shortcutFile);

// --- template definition

template <class Expand>
Text prepareRegistryData(uint32_t valueType, const Text& data, Expand expand) {
    constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegMultiSz = 7;
    if (valueType == kRegSz || valueType == kRegExpandSz) {
        Text text = expand(data.substr(0, data.find('\0')));
        text.push_back('\0');
        return text;
    }
    if (valueType != kRegMultiSz) return data;
    Text result;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == Text::npos) {
            result += expand(data.substr(start));
            break;
        }
        result += expand(data.substr(start, end - start));
        result.push_back('\0');
        start = end + 1;
    }
    return result;
}

}  // namespace saddlebag
