/*
 * Performs placeholder substitution. replaceAll rebuilds a text with one placeholder replaced,
 * under a size cap. expandVariables runs replaceAll for the seven product placeholders and then
 * for each table entry in order. The first two steps insert ${ProductPath}, so they must run
 * before the ${ProductPath} step to have it expanded.
 */
#include "engine/variables.h"

#include <cstring>
#include <utility>

#include "engine/ansi_text.h"

namespace saddlebag {

void replaceAll(Text& text, const Text& placeholder, const Text& value, size_t limit) {
    if (placeholder.empty() || text.size() < placeholder.size()) return;
    // Built into a new string: replacing in place would move the rest of the
    // text at every hit.
    const size_t cap = text.size() > limit ? text.size() : limit;
    const bool grows = value.size() > placeholder.size();
    const size_t growth = grows ? value.size() - placeholder.size() : 0;
    size_t finalSize = text.size();
    Text result;
    size_t copiedTo = 0;
    size_t at = 0;
    bool replaced = false;
    while (at < text.size()) {
        if (text.compare(at, placeholder.size(), placeholder) == 0) {
            // Testing growth <= cap first keeps cap - growth from wrapping. With finalSize 32760,
            // growth 10 and cap 32768, 32760 exceeds 32758, so this occurrence stays as written.
            if (!grows || (growth <= cap && finalSize <= cap - growth)) {
                // Reserved once, at the first hit, with the size that hit gives.
                if (!replaced) result.reserve(finalSize + growth);
                replaced = true;
                result.append(text, copiedTo, at - copiedTo);
                result += value;
                finalSize = finalSize + value.size() - placeholder.size();
                copiedTo = at + placeholder.size();
            }
            // A refused occurrence is also skipped whole, so its inner characters are not searched
            // again.
            at += placeholder.size();
        } else {
            at = nextCharacter(text, at);
        }
    }
    // With no hit, text is left untouched and nothing is copied.
    if (!replaced) return;
    result.append(text, copiedTo, Text::npos);
    text = std::move(result);
}

Text expandVariables(const Text& text, const ProductValues& product, const VariableTable& table) {
    Text result = text;
    replaceAll(result, "${UninstallCommand}", "${ProductPath}\\Uninst.exe");
    replaceAll(result, "${UninstallLog}", "${ProductPath}\\Uninst.log");
    replaceAll(result, "${ProductMenu}", product.programGroupPath);
    replaceAll(result, "${ProductPath}", product.productPath);
    replaceAll(result, "${ProductName}", product.productName);
    replaceAll(result, "${CompanyName}", product.companyName);
    replaceAll(result, "${ProductVersion}", product.productVersion);
    for (const Variable& variable : table.pairs())
        replaceAll(result, variable.placeholder, variable.value);
    return result;
}

}  // namespace saddlebag
