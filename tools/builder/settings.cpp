/*
 * Implements the typed readers over one TOML table. Each getter returns empty for an absent key
 * and throws through Diagnostics when the value has the wrong type. Every error or warning carries
 * the file plus the line and column of the offending node.
 */
#include "tools/builder/settings.h"

namespace saddlebag::builder {

Location locationOf(const toml::node* node) {
    if (node == nullptr) return Location{};
    const toml::source_region& region = node->source();
    return Location{static_cast<uint32_t>(region.begin.line),
                    static_cast<uint32_t>(region.begin.column)};
}

void Diagnostics::fail(const toml::node* at, const std::string& setting,
                       const std::string& message) const {
    Location where = locationOf(at);
    throw ProjectError(Diagnostic{file_, where.line, where.column, setting, message});
}

void Diagnostics::warn(const toml::node* at, const std::string& setting,
                       const std::string& message) {
    Location where = locationOf(at);
    warnings_.push_back(Diagnostic{file_, where.line, where.column, setting, message});
}

void Settings::allowOnly(std::initializer_list<const char*> allowed) const {
    // Stops at the first unknown key in the table's iteration order and names it by its full
    // setting path; the message lists the allowed keys in the order given.
    for (const auto& [key, value] : table_) {
        std::string name(key.str());
        bool known = false;
        for (const char* a : allowed) known = known || name == a;
        if (known) continue;
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        diagnostics_.fail(&value, setting(name), "unknown setting (expected one of: " + list + ")");
    }
}

std::optional<std::string> Settings::text(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_string()) fail(key, "expected a text in quotes");
    return std::string(n->as_string()->get());
}

std::optional<bool> Settings::flag(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_boolean()) fail(key, "expected true or false");
    return n->as_boolean()->get();
}

std::optional<int64_t> Settings::number(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_integer()) fail(key, "expected a whole number");
    return n->as_integer()->get();
}

const toml::table* Settings::table(const std::string& key) const {
    const toml::node* n = node(key);
    if (n == nullptr) return nullptr;
    if (!n->is_table()) fail(key, "expected a table of settings");
    return n->as_table();
}

std::vector<std::string> Settings::texts(const std::string& key) const {
    const toml::node* n = node(key);
    std::vector<std::string> out;
    if (n == nullptr) return out;
    // A single text becomes a one-element list and an absent key an empty list; a non-text item is
    // reported at the item.
    if (n->is_string()) {
        out.push_back(std::string(n->as_string()->get()));
        return out;
    }
    if (!n->is_array()) fail(key, "expected a text or a list of texts");
    for (const toml::node& item : *n->as_array()) {
        if (!item.is_string()) diagnostics_.fail(&item, setting(key), "expected a list of texts");
        out.push_back(std::string(item.as_string()->get()));
    }
    return out;
}

void Settings::fail(const std::string& key, const std::string& message) const {
    // A missing key is reported at the table that should have held it, so the error still has a
    // position.
    diagnostics_.fail(node(key) != nullptr ? node(key) : &table_, setting(key), message);
}

void Settings::failHere(const std::string& message) const {
    // Reports against the table itself, named by its own path.
    diagnostics_.fail(&table_, path_, message);
}

void Settings::warn(const std::string& key, const std::string& message) const {
    diagnostics_.warn(node(key), setting(key), message);
}

std::string lower(std::string s) {
    // Only ASCII A-Z change; every other byte, UTF-8 included, passes through unchanged.
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace saddlebag::builder
