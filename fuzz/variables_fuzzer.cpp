// Placeholder expansion, as setup.exe applies it to every text of its
// payload. The input cut at zero bytes gives the text, the five product values
// and then placeholder/value pairs for the table.
//
// Properties: the result never passes the expansion limit (or the text's own
// length); where replacing every occurrence never passes the limit, the result
// is that of a plain replacement.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/variables.h"
#include "fuzz/fuzz_support.h"

using namespace saddlebag;

namespace {

// Replaces every occurrence left to right without a limit; false once the
// text passes the limit (the reference then says nothing).
bool referenceReplace(std::string& text, const std::string& placeholder, const std::string& value) {
    if (placeholder.empty()) return true;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, placeholder.size(), placeholder) == 0) {
            out += value;
            at += placeholder.size();
        } else {
            out += text[at++];
        }
        if (out.size() + (text.size() - at) > kExpandedTextLimit) return false;
    }
    text = out;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces = fuzz::splitAtZeros(data, size);
    pieces.resize(std::max<size_t>(pieces.size(), 6));
    const std::string& text = pieces[0];
    ProductValues product{pieces[1], pieces[2], pieces[3], pieces[4], pieces[5]};
    VariableTable table;
    for (size_t at = 6; at + 1 < pieces.size(); at += 2)
        table.addVariable(pieces[at], pieces[at + 1]);

    std::string expanded = expandVariables(text, product, table);
    FUZZ_CHECK(expanded.size() <= std::max(kExpandedTextLimit, text.size()));

    if (text.size() > kExpandedTextLimit) return 0;
    std::string reference = text;
    bool bounded =
        referenceReplace(reference, "${UninstallCommand}", "${ProductPath}\\Uninst.exe") &&
        referenceReplace(reference, "${UninstallLog}", "${ProductPath}\\Uninst.log") &&
        referenceReplace(reference, "${ProductMenu}", product.programGroupPath) &&
        referenceReplace(reference, "${ProductPath}", product.productPath) &&
        referenceReplace(reference, "${ProductName}", product.productName) &&
        referenceReplace(reference, "${CompanyName}", product.companyName) &&
        referenceReplace(reference, "${ProductVersion}", product.productVersion);
    for (const Variable& variable : table.pairs()) {
        if (!bounded) break;
        bounded = referenceReplace(reference, variable.placeholder, variable.value);
    }
    if (bounded) FUZZ_CHECK(expanded == reference);
    return 0;
}
