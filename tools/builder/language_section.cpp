/*
 * Reads the [[language]] tables into project languages. readLanguages calls readLanguage once for
 * each table, or once for a made-up English table when no table exists, and shares one id set so
 * that duplicate ids are caught. Each language starts from built-in texts, chosen by its own id or
 * by base. Entries under strings and controls override those texts. The merged set is then checked
 * for required strings, and each text is converted to the language's code page with payloadText.
 */
#include "tools/builder/project_reader.h"

#include <algorithm>

#include "engine/failure_texts.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/builder/builtin_texts.h"

namespace saddlebag::builder {

namespace {

// A key must be 1 to 9 digits with no leading zero. At that length std::stoi cannot overflow, and
// each number has only one spelling: "07" is refused, while "0" and "7" are accepted.
int numberKey(const Settings& s, const std::string& key, const char* what) {
    bool digits = !key.empty() && key.size() <= 9 &&
                  std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || (key.size() > 1 && key[0] == '0')) {
        s.fail(key, std::string("expected ") + what);
    }
    return std::stoi(key);
}

// String 7 goes to a printf-style formatter with exactly two texts.
void checkSpaceFormat(const Settings& s, const std::string& key, const std::string& text) {
    // Each '%' consumes the character after it. "%%" is a literal percent sign, "%s" counts as a
    // text, and anything else fails. A trailing '%' sees '\0' and also fails.
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 's') {
            ++count;
        } else if (next != '%') {
            s.fail(key,
                   "only %s and %% may follow a % here: the line is formatted with exactly "
                   "two texts, the required and the available size");
        }
        // Skips the character after '%', so "%%s" is a literal percent sign followed by 's' and
        // counts no text.
        ++i;
    }
    if (count != 2) {
        s.fail(key,
               "must hold exactly two %s (the required size, then the available size); it "
               "holds " +
                   std::to_string(count));
    }
}

}  // namespace

void ProjectReader::readLanguage(const Settings& s, std::set<int>& ids) {
    s.allowOnly({"id", "name", "base", "codepage", "strings", "controls"});
    const toml::node* idNode = s.node("id");
    if (idNode == nullptr)
        s.failHere("a language needs its Windows language identifier: id = 1033");
    // Language identifiers must lie in 1..0xFFFF.
    if (!idNode->is_integer() || idNode->as_integer()->get() <= 0 ||
        idNode->as_integer()->get() > 0xFFFF) {
        s.fail("id",
               "expected a number: the Windows language identifier, such as 1033 (English) "
               "or 1031 (German)");
    }
    ProjectLanguage language;
    language.id = static_cast<int>(idNode->as_integer()->get());
    // ids is shared across all languages of the project, so a second table with the same id fails
    // here.
    if (!ids.insert(language.id).second) {
        s.fail("id", "language " + std::to_string(language.id) + " is named twice");
    }
    // Uses the project's code page unless this language names its own. UTF-8 (65001) and code
    // pages without support are refused.
    unsigned codePage = project_.codePage;
    if (auto cp = s.number("codepage")) {
        if (*cp <= 0 || *cp > 65535 || *cp == 65001 ||
            !codePageSupported(static_cast<unsigned>(*cp))) {
            s.fail("codepage", "expected a Windows ANSI code page such as 1252");
        }
        codePage = static_cast<unsigned>(*cp);
    }

    // By default the language's base is the built-in texts of its own id, if such texts exist. An
    // explicit base replaces that choice and must name a language with built-in texts.
    const BuiltinLanguage* base = builtinLanguage(language.id);
    if (s.node("base") != nullptr) {
        auto baseId = s.number("base");
        base = builtinLanguage(static_cast<int>(*baseId));
        if (base == nullptr)
            s.fail("base", "expected a language with built-in texts: 1033 or 1031");
    }
    std::map<int, std::string> strings, controls;
    std::string name;
    if (base != nullptr) {
        // The base's texts are copied first, so entries from the project below replace them number
        // by number.
        strings = base->strings;
        controls = base->controls;
        name = base->name;
    }
    if (auto n = s.text("name")) name = *n;
    if (name.empty()) {
        s.fail("name",
               "a language needs a name (the installer's language list ends at the first "
               "language without one)");
    }
    language.name = payloadText(s, "name", name, false, codePage);

    if (const toml::table* table = s.table("strings")) {
        Settings t(diagnostics_, *table, s.setting("strings"));
        for (const auto& [key, value] : *table) {
            int number = numberKey(t, std::string(key.str()), "a string number such as 4");
            std::optional<std::string> text = t.text(std::string(key.str()));
            strings[number] = *text;
            // Numbers outside 4..kLast are kept in the payload; the installer does not read them,
            // so only a warning is given.
            if (number < 4 || number > failure_text::kLast) {
                warn(&value, t.setting(std::string(key.str())),
                     "the installer reads strings 4 to " + std::to_string(failure_text::kLast) +
                         " only; this one is carried but unused");
            }
        }
    }
    if (const toml::table* table = s.table("controls")) {
        Settings t(diagnostics_, *table, s.setting("controls"));
        for (const auto& [key, value] : *table) {
            int id = numberKey(t, std::string(key.str()), "a control id of the dialog such as 222");
            std::optional<std::string> text = t.text(std::string(key.str()));
            controls[id] = *text;
            if (!isDialogControl(id)) {
                warn(&value, t.setting(std::string(key.str())),
                     "the dialog has no control " + std::to_string(id));
            }
        }
    }

    std::string missing;
    // Runs after the merge, so a string counts as present whether it came from the base or from
    // the project. A language without a base must give every used string itself.
    for (const StringUse& use : kUsedStrings) {
        if (strings.count(use.number) == 0) missing += " " + std::to_string(use.number);
    }
    if (!missing.empty()) {
        s.failHere("language " + std::to_string(language.id) +
                   " has no built-in texts; strings missing:" + missing +
                   " (give them under strings, or start from built-in texts with base = 1033)");
    }
    std::string missingControls;
    // The English built-in controls are the list of expected controls. A missing control only gets
    // a warning and stays empty.
    for (const auto& [id, text] : builtinLanguage(1033)->controls) {
        if (controls.count(id) == 0) missingControls += " " + std::to_string(id);
    }
    if (!missingControls.empty()) {
        warn(&s.table(), s.path(),
             "no text for the controls" + missingControls + ": they stay empty");
    }

    // Texts read from the project carry their settings' positions; built-in
    // ones are checked under the table's.
    const toml::table* stringTable = s.table("strings");
    const toml::table* controlTable = s.table("controls");
    // When a language has no strings or controls table, checks on its built-in texts use the
    // language table and its path instead.
    Settings stringSettings(diagnostics_, stringTable != nullptr ? *stringTable : s.table(),
                            stringTable != nullptr ? s.setting("strings") : s.path());
    Settings controlSettings(diagnostics_, controlTable != nullptr ? *controlTable : s.table(),
                             controlTable != nullptr ? s.setting("controls") : s.path());
    for (const auto& [number, text] : strings) {
        std::string key = std::to_string(number);
        // String 7 goes to the size-line formatter, so its % use is checked whether it is built-in
        // or given by the project.
        if (number == 7) checkSpaceFormat(stringSettings, key, text);
        if (text.find("${") != std::string::npos) {
            warn(stringSettings.node(key), stringSettings.setting(key),
                 "strings are shown as they are: placeholders in them are not replaced");
        }
        language.strings[number] = payloadText(stringSettings, key, text, false, codePage);
    }
    for (const auto& [id, text] : controls) {
        language.controls[id] =
            payloadText(controlSettings, std::to_string(id), text, true, codePage);
    }
    // Languages are stored in the order their tables appear, so their index in the payload follows
    // the file.
    project_.languages.push_back(std::move(language));
}

void ProjectReader::readLanguages(const toml::table& root) {
    const toml::node* node = root.get("language");
    std::set<int> ids;
    if (node == nullptr) {
        // No language named: the English texts.
        toml::table english;
        english.insert("id", 1033);
        Settings s(diagnostics_, english, "language[0]");
        readLanguage(s, ids);
        return;
    }
    // A single [language] table or any other value is refused. Only an array of tables passes, so
    // as_table below is safe to call on each element.
    if (!node->is_array_of_tables()) {
        fail(node, "language", "expected [[language]] tables, one per language");
    }
    const toml::array& list = *node->as_array();
    for (size_t i = 0; i < list.size(); ++i) {
        // The path "language[i]" uses the element's index, so diagnostics name the table's
        // position in the array.
        Settings s(diagnostics_, *list[i].as_table(), "language[" + std::to_string(i) + "]");
        readLanguage(s, ids);
    }
}

}  // namespace saddlebag::builder
