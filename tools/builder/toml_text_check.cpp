#include "tools/builder/toml_text_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/builder/project.h"

namespace saddlebag::builder {

namespace {

class TextCheck {
public:
    TextCheck(const std::string& text, const std::string& file) : text_(text), file_(file) {}

    void run() {
        checkUtf8();
        const size_t start = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        size_t at = start;
        bool statementStart = true;  // a key or a table header may begin here
        std::string brackets;        // the open arrays ('[') and inline tables ('{') around `at`
        while (at < text_.size()) {
            char c = text_[at];
            if (c == '\n') {
                statementStart = statementStart || brackets.empty();
                ++at;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++at;
            } else if (c == '#') {
                while (at < text_.size() && text_[at] != '\n') ++at;
            } else if ((c == '"' || c == '\'') && opensString(at, start)) {
                at = skipString(at);
                statementStart = false;
            } else if (static_cast<uint8_t>(c) >= 0x80) {
                fail(at, "characters other than ASCII belong in strings and comments");
            } else if (statementStart && c == '[') {
                at = checkHeaderStart(at);
                statementStart = false;
            } else {
                if (c >= '0' && c <= '9' && inValuePosition(at, !brackets.empty()))
                    checkDateTime(at);
                statementStart = false;
                if (!endsBareValue(c) && c != '[' && c != '{' && startsValue(at, brackets)) {
                    at = skipBareValue(at);
                    continue;
                }
                if (c == '[' || c == '{') brackets.push_back(c);
                if ((c == ']' || c == '}') && !brackets.empty()) brackets.pop_back();
                ++at;
            }
        }
    }

private:
    [[noreturn]] void fail(size_t at, const std::string& message) const {
        uint32_t line = 1;
        uint32_t column = 1;
        for (size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<uint8_t>(text_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw ProjectError(Diagnostic{file_, line, column, "", "not valid TOML: " + message});
    }

    uint8_t byteAt(size_t at) const {
        return at < text_.size() ? static_cast<uint8_t>(text_[at]) : 0;
    }

    // Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
    void checkUtf8() const {
        size_t at = 0;
        while (at < text_.size()) {
            uint8_t lead = byteAt(at);
            size_t length = lead < 0x80   ? 1
                            : lead < 0xC2 ? 0
                            : lead < 0xE0 ? 2
                            : lead < 0xF0 ? 3
                            : lead < 0xF5 ? 4
                                          : 0;
            if (length == 0) fail(at, "not UTF-8");
            uint8_t low = 0x80;
            uint8_t high = 0xBF;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
            for (size_t k = 1; k < length; ++k) {
                uint8_t next = byteAt(at + k);
                if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                    fail(at, "not UTF-8");
            }
            at += length;
        }
    }

    // After "[" or "[[" at the start of a statement, the table's name must
    // begin like a key.
    size_t checkHeaderStart(size_t at) const {
        auto skipBlanks = [this](size_t i) {
            while (byteAt(i) == ' ' || byteAt(i) == '\t') ++i;
            return i;
        };
        at = skipBlanks(at + 1);
        if (byteAt(at) == '[') at = skipBlanks(at + 1);
        uint8_t c = byteAt(at);
        bool keyStart = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '"' || c == '\'';
        if (!keyStart) fail(at, "a table name must follow '['");
        return at;
    }

    // Whether the quote at `at` opens a string: only where a key or a value
    // begins. Inside a bare token ("1\"") toml++ goes on scanning the token,
    // so what follows is not string text to it.
    bool opensString(size_t at, size_t start) const {
        if (at == start) return true;
        char before = text_[at - 1];
        for (char separator : {' ', '\t', '\r', '\n', '=', '[', '{', ',', '.'}) {
            if (before == separator) return true;
        }
        return false;
    }

    // The character before `at`, blanks skipped; 0 at the start of the text.
    char before(size_t at) const {
        while (at > 0 && (text_[at - 1] == ' ' || text_[at - 1] == '\t')) --at;
        return at == 0 ? 0 : text_[at - 1];
    }

    // Whether a bare token starting at `at` may be a value: after "=", or
    // after "[" or "," inside an array or inline table (where, in an inline
    // table, it may also be a key shaped like a date; see checkDateTime).
    bool inValuePosition(size_t at, bool insideBrackets) const {
        char previous = before(at);
        return previous == '=' || (insideBrackets && (previous == '[' || previous == ','));
    }

    // The characters that end a bare value for toml++.
    static bool endsBareValue(char c) {
        return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r') || c == ']' || c == '}' ||
               c == ',' || c == '#';
    }

    // Whether a bare token starting at `at` is certainly a value: after "=",
    // or after "[" or "," directly inside an array (in an inline table a key
    // comes there).
    bool startsValue(size_t at, const std::string& brackets) const {
        char previous = before(at);
        bool inArray = !brackets.empty() && brackets.back() == '[';
        return previous == '=' || (inArray && (previous == '[' || previous == ','));
    }

    // toml++ reads a bare value (a number, a boolean, a date) up to the next
    // blank, bracket that closes, comma or comment, quotes and opening
    // brackets included, and tests every character on the way: nothing other
    // than ASCII may reach it there.
    size_t skipBareValue(size_t at) const {
        while (at < text_.size() && !endsBareValue(text_[at])) {
            if (static_cast<uint8_t>(text_[at]) >= 0x80) {
                fail(at, "characters other than ASCII belong in strings and comments");
            }
            ++at;
        }
        return at;
    }

    // A date followed by "T" must go on with the time's digits: toml++
    // asserts (and tells the optimiser to assume) that it does.
    void checkDateTime(size_t at) const {
        auto digits = [this](size_t i, size_t count) {
            for (size_t k = 0; k < count; ++k) {
                if (byteAt(i + k) < '0' || byteAt(i + k) > '9') return false;
            }
            return true;
        };
        bool date = digits(at, 4) && byteAt(at + 4) == '-' && digits(at + 5, 2) &&
                    byteAt(at + 7) == '-' && digits(at + 8, 2);
        uint8_t separator = byteAt(at + 10);
        if (!date || (separator != 'T' && separator != 't')) return;
        if (!digits(at + 11, 1)) fail(at + 11, "a time must follow the date's 'T'");
    }

    // The index after the string that opens at `at`. Where the string is
    // unterminated the parser reports it; the scan just stops there.
    size_t skipString(size_t at) const {
        char quote = text_[at];
        bool basic = quote == '"';
        std::string triple(3, quote);
        if (text_.compare(at, 3, triple) == 0) {
            at += 3;
            while (at < text_.size()) {
                if (basic && text_[at] == '\\') {
                    at = skipEscape(at, true);
                } else if (text_.compare(at, 3, triple) == 0) {
                    at += 3;
                    // Up to two quotes before the closing three belong to the text.
                    for (int extra = 0; extra < 2 && byteAt(at) == static_cast<uint8_t>(quote);
                         ++extra)
                        ++at;
                    return at;
                } else {
                    ++at;
                }
            }
            return at;
        }
        ++at;
        while (at < text_.size() && text_[at] != '\n') {
            if (basic && text_[at] == '\\') {
                at = skipEscape(at, false);
            } else if (text_[at] == quote) {
                return at + 1;
            } else {
                ++at;
            }
        }
        return at;
    }

    // The index after the escape whose backslash is at `at`.
    size_t skipEscape(size_t at, bool multiLine) const {
        uint8_t next = byteAt(at + 1);
        if (next >= 0x80) fail(at + 1, "a character other than ASCII cannot be escaped");
        bool blank = next == ' ' || next == '\t' || next == '\r' || next == '\n';
        if (!multiLine || !blank) return at + 2;
        // A line-ending backslash: the parser skips the blanks that follow
        // and tests the first other character as whitespace.
        at += 1;
        while (byteAt(at) == ' ' || byteAt(at) == '\t' || byteAt(at) == '\r' || byteAt(at) == '\n')
            ++at;
        if (byteAt(at) >= 0x80) {
            fail(at, "after a line-ending backslash the text must go on with an ASCII character");
        }
        return at;
    }

    const std::string& text_;
    const std::string& file_;
};

}  // namespace

void checkTomlText(const std::string& content, const std::string& file) {
    TextCheck(content, file).run();
}

}  // namespace saddlebag::builder
