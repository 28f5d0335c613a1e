#include "engine/variables.h"

#include <cstring>

#include "engine/ansi_text.h"

namespace saddlebag {

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    if (placeholder.empty()) return;
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, placeholder.size(), placeholder) == 0) {
            text.replace(at, placeholder.size(), value);
            at += value.size();
        } else {
            at = nextCharacter(text, at);
        }
    }
}

std::string expandVariables(const std::string& text, const ProductValues& product,
                            const VariableTable& table) {
    std::string result = text;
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
