#pragma once
// Placeholders ("${Name}") in payload texts and their expansion.
#include <cstddef>
#include "runtime/text.h"
#include "runtime/vector.h"

namespace saddlebag {

// How long expansion may make a text: 32 KiB, more than any path, command
// line or registry text Windows takes. Placeholders can hold placeholders that
// later steps expand, so without a cap a chain of a few short texts would
// multiply into gigabytes. A text already longer than this is never cut; it
// only cannot grow.
constexpr size_t kExpandedTextLimit = 32 * 1024;

// Replaces every occurrence of `placeholder` in `text` by `value`, left to
// right, matching only where a character begins; the inserted value is never
// searched again. An empty placeholder changes nothing. A replacement that
// would make the text longer than `limit` (or than the text already is, when
// it is longer) is not made: that occurrence stays as written. Linear in the
// sizes of the text and the result.
void replaceAll(Text& text, const Text& placeholder, const Text& value,
                size_t limit = kExpandedTextLimit);

struct Variable {
    Text placeholder;
    Text value;
};

// Folder placeholders, applied in the order they were added.
class VariableTable {
public:
    void addVariable(Text placeholder, Text value) {
        pairs_.push_back(Variable{std::move(placeholder), std::move(value)});
    }
    const Vector<Variable>& pairs() const { return pairs_; }

private:
    Vector<Variable> pairs_;
};

// The product values read at the moment of expansion.
struct ProductValues {
    const Text& productPath;
    const Text& programGroupPath;
    const Text& productName;
    const Text& companyName;
    const Text& productVersion;
};

// One pass: the seven product replacements, then the table in order. Text that
// a step inserts is expanded only by the steps after it. The result is at most
// kExpandedTextLimit bytes, or as long as `text` when that is longer.
Text expandVariables(const Text& text, const ProductValues& product, const VariableTable& table);

}  // namespace saddlebag
