#pragma once
// A small JSON writer for the tools' --json output: values in order, commas
// and indentation handled here. Texts are UTF-8 and escaped as JSON needs.
#include <cstdint>
#include <string>

namespace saddlebag::cli {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The key of the next value inside an object.
    JsonWriter& key(const std::string& name);
    JsonWriter& value(const std::string& text);
    JsonWriter& value(const char* text) { return value(std::string(text)); }
    JsonWriter& value(int64_t number);
    JsonWriter& value(uint32_t number) { return value(static_cast<int64_t>(number)); }
    JsonWriter& value(int32_t number) { return value(static_cast<int64_t>(number)); }
    JsonWriter& value(uint64_t number);
    JsonWriter& value(bool flag);
    JsonWriter& null();

    // The document so far, ending with a newline once complete.
    std::string text() const { return depth_ == 0 ? out_ + "\n" : out_; }

    static std::string quote(const std::string& utf8);

private:
    void beforeValue();

    std::string out_;
    int depth_ = 0;
    bool first_ = true;
    bool afterKey_ = false;
};

}  // namespace saddlebag::cli
