/*
 * Builds an indented JSON document in one string. Every key and every value passes through
 * beforeValue, which places the comma, newline and indent. afterKey_ keeps the value that follows
 * a key on the key's line, and first_ marks a container with nothing in it yet. Callers must
 * balance begin and end calls and give keys only inside objects.
 */
#include "tools/cli/json_writer.h"

#include <cstdio>

namespace saddlebag::cli {

std::string JsonWriter::quote(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// At the top level nothing is added. Inside a container the first item starts a new line and each
// later one adds a comma first, indented two spaces per level.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ > 0) {
        out_ += first_ ? "\n" : ",\n";
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
    first_ = false;
}

JsonWriter& JsonWriter::key(const std::string& name) {
    beforeValue();
    out_ += quote(name) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    out_ += "{";
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // The closing bracket goes on its own line at the outer depth only when something was written
    // inside; an empty object comes out as "{}".
    --depth_;
    if (!first_) {
        out_ += "\n";
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
    out_ += "}";
    // The closed container counts as a written item, so its next sibling gets a comma.
    first_ = false;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    out_ += "[";
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    --depth_;
    if (!first_) {
        out_ += "\n";
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
    out_ += "]";
    first_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
    beforeValue();
    out_ += quote(text);
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
    beforeValue();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(uint64_t number) {
    beforeValue();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    beforeValue();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

}  // namespace saddlebag::cli
