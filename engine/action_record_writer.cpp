/*
 * Encodes an ActionRecord in the layout parseActionRecord reads: a type word, then that type's
 * fields in the same order. Words and halves are little-endian and texts end with one NUL.
 * RecordBytes gathers the bytes and hands them over through take. A text holding a NUL, or data
 * too long for a length word, raises invalid_argument.
 */
#include "engine/action_record_writer.h"

#include <stdexcept>

#include "io/byte_order.h"

namespace saddlebag {

namespace {

class RecordBytes {
public:
    void word(uint32_t v) {
        uint8_t b[4];
        storeLe32(b, v);
        bytes_.append(reinterpret_cast<const char*>(b), 4);
    }
    void half(uint16_t v) {
        uint8_t b[2];
        storeLe16(b, v);
        bytes_.append(reinterpret_cast<const char*>(b), 2);
    }
    void text(const std::string& s) {
        // A NUL inside would end the text early and shift every later field.
        if (s.find('\0') != std::string::npos) {
            throw std::invalid_argument("record text holds a NUL byte");
        }
        bytes_ += s;
        bytes_.push_back('\0');
    }
    void raw(const std::string& s) { bytes_ += s; }
    // Moves the buffer out and leaves it valid but unspecified, so it is called once, at the end.
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

}  // namespace

std::string serializeActionRecord(const ActionRecord& r) {
    RecordBytes out;
    out.word(r.type);
    switch (r.type) {
        case RecordType::File:
            for (const FileTimeValue* t : {&r.creationTime, &r.lastAccessTime, &r.lastWriteTime}) {
                out.word(t->low);
                out.word(t->high);
            }
            out.word(r.attributes);
            out.text(r.destination);
            break;
        case RecordType::SelfRegisteringLibrary:
            out.text(r.libraryPath);
            break;
        case RecordType::TypeLibrary:
            out.text(r.libraryPath);
            out.text(r.helpDirectory);
            break;
        case RecordType::RegistryValue:
            // The length goes into one word; the throw discards the partly built record.
            if (r.data.size() > 0xFFFFFFFFu) throw std::invalid_argument("registry data too long");
            out.word(r.valueType);
            out.word(static_cast<uint32_t>(r.data.size()));
            out.word(r.rootKey);
            out.text(r.keyText);
            // Written raw, not as text: registry data may hold NULs, and the reader takes exactly
            // the length word's count of bytes.
            out.raw(r.data);
            break;
        case RecordType::RunProgram:
            out.word(r.deferred);
            out.text(r.program);
            out.text(r.arguments);
            break;
        case RecordType::Shortcut:
            out.word(static_cast<uint32_t>(r.iconIndex));
            out.half(r.hotkey);
            // The reader discards this half.
            out.half(0);  // reserved
            out.word(static_cast<uint32_t>(r.showCommand));
            out.text(r.target);
            out.text(r.arguments);
            out.text(r.description);
            out.text(r.iconFile);
            out.text(r.shortcutFile);
            out.text(r.workingDirectory);
            break;
        default:
            // Other types are the type word alone, which the reader accepts as it is.
            break;
    }
    return out.take();
}

}  // namespace saddlebag
