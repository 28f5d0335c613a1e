#pragma once
// Placeholders ("${Name}") in payload texts and their expansion.
#include <string>
#include <vector>

namespace saddlebag {

// Replaces every occurrence of `placeholder` in `text` by `value`, left to
// right, matching only where a character begins; the inserted value is never
// searched again. An empty placeholder changes nothing.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value);

struct Variable {
    std::string placeholder;
    std::string value;
};

// Folder placeholders, applied in the order they were added.
class VariableTable {
public:
    void addVariable(std::string placeholder, std::string value) {
        pairs_.push_back(Variable{std::move(placeholder), std::move(value)});
    }
    const std::vector<Variable>& pairs() const { return pairs_; }

private:
    std::vector<Variable> pairs_;
};

// The product values read at the moment of expansion.
struct ProductValues {
    const std::string& productPath;
    const std::string& programGroupPath;
    const std::string& productName;
    const std::string& companyName;
    const std::string& productVersion;
};

// One pass: the seven product replacements, then the table in order. Text that
// a step inserts is expanded only by the steps after it.
std::string expandVariables(const std::string& text, const ProductValues& product,
                            const VariableTable& table);

}  // namespace saddlebag
