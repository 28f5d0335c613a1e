#pragma once
// Reading the project's TOML tables: typed access to settings, named by their
// path ("component[0].action[2].type"), and every problem reported with the
// file, line and column where it was found.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tools/builder/diagnostic.h"
#include "tools/builder/toml.h"

namespace saddlebag::builder {

struct Location {
    uint32_t line = 0;
    uint32_t column = 0;
};

// Where `node` begins in the project file; no position for null.
Location locationOf(const toml::node* node);

// Errors and warnings about one project file: an error ends the reading, the
// warnings are collected in order.
class Diagnostics {
public:
    explicit Diagnostics(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void fail(const toml::node* at, const std::string& setting,
                           const std::string& message) const;
    void warn(const toml::node* at, const std::string& setting, const std::string& message);

    std::vector<Diagnostic> takeWarnings() { return std::move(warnings_); }

private:
    std::string file_;
    std::vector<Diagnostic> warnings_;
};

// One table of the project, with the setting path its values are named by.
class Settings {
public:
    Settings(Diagnostics& diagnostics, const toml::table& table, std::string path)
        : diagnostics_(diagnostics), table_(table), path_(std::move(path)) {}

    const toml::table& table() const { return table_; }
    const std::string& path() const { return path_; }
    std::string setting(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    const toml::node* node(const std::string& key) const { return table_.get(key); }

    // Refuses keys outside `allowed`: a misspelt setting is an error, not a
    // silently ignored line.
    void allowOnly(std::initializer_list<const char*> allowed) const;

    std::optional<std::string> text(const std::string& key) const;
    std::optional<bool> flag(const std::string& key) const;
    std::optional<int64_t> number(const std::string& key) const;
    const toml::table* table(const std::string& key) const;
    // Text or array of texts.
    std::vector<std::string> texts(const std::string& key) const;

    [[noreturn]] void fail(const std::string& key, const std::string& message) const;
    [[noreturn]] void failHere(const std::string& message) const;
    void warn(const std::string& key, const std::string& message) const;

private:
    Diagnostics& diagnostics_;
    const toml::table& table_;
    std::string path_;
};

// Message helpers: ASCII lower case, and a text in double quotes.
std::string lower(std::string s);
std::string inQuotes(const std::string& s);

}  // namespace saddlebag::builder
