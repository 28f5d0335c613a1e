/*
 * Decodes action records from their little-endian byte form. RecordCursor walks one record's
 * buffer, and each read checks the bytes left before it moves the offset. parseActionRecord resets
 * the output, reads the type word, then reads that type's fields in order and stops at the first
 * read that fails. withLinkSuffix appends the shortcut extension unless it is already there in any
 * case.
 */
#include "engine/action_record.h"

#include "io/byte_order.h"

namespace saddlebag {

bool RecordCursor::readWord(uint32_t* out) {
    // Subtracting before comparing cannot overflow, because at_ never passes size_: each read
    // advances at most to the end.
    if (size_ - at_ < 4) return false;
    *out = loadLe32(data_ + at_);
    at_ += 4;
    return true;
}

bool RecordCursor::readHalf(uint16_t* out) {
    if (size_ - at_ < 2) return false;
    *out = loadLe16(data_ + at_);
    at_ += 2;
    return true;
}

bool RecordCursor::readRecordString(Text* out) {
    // An empty text is a lone NUL and yields an empty Text; when no NUL is found the cursor stays
    // put.
    for (uint32_t end = at_; end < size_; ++end) {
        if (data_[end] == 0) {
            out->assign(reinterpret_cast<const char*>(data_ + at_), end - at_);
            at_ = end + 1;
            return true;
        }
    }
    return false;
}

bool RecordCursor::readBytes(uint32_t count, Text* out) {
    // The count is the length word from the record itself, so this check keeps registry data from
    // running past the buffer.
    if (size_ - at_ < count) return false;
    out->assign(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return true;
}

bool parseActionRecord(const uint8_t* data, uint32_t size, ActionRecord* out) {
    RecordCursor cursor(data, size);
    *out = ActionRecord();
    if (!cursor.readWord(&out->type)) return false;
    switch (out->type) {
        case RecordType::File:
            return cursor.readWord(&out->creationTime.low) &&
                   cursor.readWord(&out->creationTime.high) &&
                   cursor.readWord(&out->lastAccessTime.low) &&
                   cursor.readWord(&out->lastAccessTime.high) &&
                   cursor.readWord(&out->lastWriteTime.low) &&
                   cursor.readWord(&out->lastWriteTime.high) && cursor.readWord(&out->attributes) &&
                   cursor.readRecordString(&out->destination);
        case RecordType::SelfRegisteringLibrary:
            return cursor.readRecordString(&out->libraryPath);
        case RecordType::TypeLibrary:
            return cursor.readRecordString(&out->libraryPath) &&
                   cursor.readRecordString(&out->helpDirectory);
        case RecordType::RegistryValue: {
            uint32_t length = 0;
            return cursor.readWord(&out->valueType) && cursor.readWord(&length) &&
                   cursor.readWord(&out->rootKey) && cursor.readRecordString(&out->keyText) &&
                   cursor.readBytes(length, &out->data);
        }
        case RecordType::RunProgram:
            return cursor.readWord(&out->deferred) && cursor.readRecordString(&out->program) &&
                   cursor.readRecordString(&out->arguments);
        case RecordType::Shortcut: {
            uint32_t iconIndex = 0, showCommand = 0;
            uint16_t reserved = 0;
            // The reserved half is read only to step over it.
            bool ok = cursor.readWord(&iconIndex) && cursor.readHalf(&out->hotkey) &&
                      cursor.readHalf(&reserved) && cursor.readWord(&showCommand) &&
                      cursor.readRecordString(&out->target) &&
                      cursor.readRecordString(&out->arguments) &&
                      cursor.readRecordString(&out->description) &&
                      cursor.readRecordString(&out->iconFile) &&
                      cursor.readRecordString(&out->shortcutFile) &&
                      cursor.readRecordString(&out->workingDirectory);
            // Set even when a read failed, so they may hold 0 from the defaults; the casts
            // reinterpret the stored words as signed.
            out->iconIndex = static_cast<int32_t>(iconIndex);
            out->showCommand = static_cast<int32_t>(showCommand);
            return ok;
        }
        default:
            // Skipped and unknown types carry nothing beyond the type word.
            return true;
    }
}

Text withLinkSuffix(const Text& shortcutFile) {
    static const char kSuffix[] = ".lnk";
    // Only ASCII letters are lowered: "a.LNK" is kept, "a.lnk.txt" becomes "a.lnk.txt.lnk".
    if (shortcutFile.size() >= 4) {
        bool same = true;
        for (size_t i = 0; i < 4; ++i) {
            char c = shortcutFile[shortcutFile.size() - 4 + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = same && c == kSuffix[i];
        }
        if (same) return shortcutFile;
    }
    return shortcutFile + kSuffix;
}

}  // namespace saddlebag
