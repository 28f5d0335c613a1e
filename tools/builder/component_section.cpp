/*
 * Reads the [[component]] array of a project into ProjectComponent values, in file order. Each
 * entry's [[component.action]] tables go through readAction, which finds the one action key
 * present. File actions are handed to readFiles, which can add several records at once. Registry
 * and shortcut actions are handed to readRegistry and readShortcut. The other kinds are filled
 * into an ActionRecord here. Settings paths such as "component[0].action[2]" label every
 * diagnostic.
 */
#include "tools/builder/project_reader.h"

namespace saddlebag::builder {

void ProjectReader::readComponents(const toml::table& root) {
    const toml::node* node = root.get("component");
    if (node == nullptr) {
        fail(&root, "component", "missing: a project needs at least one [[component]]");
    }
    // An empty [[component]] list is refused just like a missing one.
    if (!node->is_array_of_tables() || node->as_array()->empty()) {
        fail(node, "component", "expected [[component]] tables, one per component");
    }
    const toml::array& list = *node->as_array();
    for (size_t i = 0; i < list.size(); ++i) {
        Settings s(diagnostics_, *list[i].as_table(), "component[" + std::to_string(i) + "]");
        s.allowOnly({"name", "description", "visible", "selected", "action"});
        ProjectComponent component;
        component.name = payloadText(s, "name", s.text("name").value_or(""), false);
        component.description =
            payloadText(s, "description", s.text("description").value_or(""), false);
        // Both flags default to true when they are left out.
        component.visible = s.flag("visible").value_or(true);
        component.selected = s.flag("selected").value_or(true);
        if (component.visible && component.name.empty()) {
            warn(&s.table(), s.path(), "a visible component without a name shows an empty row");
        }
        // The duplicate-destination check in readFiles works per component, so the set is emptied
        // before each component's actions.
        destinations_.clear();
        if (const toml::node* actions = s.node("action")) {
            if (!actions->is_array_of_tables()) {
                s.fail("action", "expected [[component.action]] tables, one per action");
            }
            const toml::array& items = *actions->as_array();
            for (size_t a = 0; a < items.size(); ++a) {
                Settings as(diagnostics_, *items[a].as_table(),
                            s.setting("action[" + std::to_string(a) + "]"));
                readAction(as, component);
            }
        }
        project_.components.push_back(std::move(component));
    }
}

// The kinds are checked in kKinds order, so an action with both "run" and "file" fails on "run"
// with "it has both file and run".
void ProjectReader::readAction(const Settings& s, ProjectComponent& component) {
    static const char* const kKinds[] = {"file",     "register", "typelib",
                                         "registry", "run",      "shortcut"};
    std::string kind;
    for (const char* k : kKinds) {
        if (s.node(k) == nullptr) continue;
        if (!kind.empty()) {
            s.fail(k, "an action does one thing: it has both " + kind + " and " + k);
        }
        kind = k;
    }
    if (kind.empty()) {
        s.failHere("an action names one of: file, register, typelib, registry, run, shortcut");
    }
    // A file action can expand to many records, so readFiles appends them itself and no single
    // action is built here.
    if (kind == "file") {
        readFiles(s, component);
        return;
    }
    ProjectAction action;
    ActionRecord& r = action.record;
    if (kind == "register") {
        s.allowOnly({"register"});
        r.type = RecordType::SelfRegisteringLibrary;
        r.libraryPath = payloadText(s, "register", *s.text("register"), true);
    } else if (kind == "typelib") {
        s.allowOnly({"typelib", "help"});
        r.type = RecordType::TypeLibrary;
        r.libraryPath = payloadText(s, "typelib", *s.text("typelib"), true);
        r.helpDirectory = payloadText(s, "help", s.text("help").value_or(""), true);
    } else if (kind == "registry") {
        readRegistry(s, action);
    } else if (kind == "run") {
        s.allowOnly({"run", "arguments", "when"});
        r.type = RecordType::RunProgram;
        r.program = payloadText(s, "run", *s.text("run"), true);
        if (r.program.empty()) s.fail("run", "the program path is empty");
        r.arguments = payloadText(s, "arguments", s.text("arguments").value_or(""), true);
        // An absent "when" means "wait"; only "deferred" sets the flag to 1.
        std::string when = s.text("when").value_or("wait");
        if (when != "wait" && when != "deferred") {
            s.fail("when",
                   "expected \"wait\" (run at once and wait for it) or \"deferred\" (run "
                   "after the installer has closed)");
        }
        r.deferred = when == "deferred" ? 1 : 0;
    } else {
        readShortcut(s, action);
    }
    // Appended after every branch, including the registry and shortcut branches, whose readers
    // only fill `action`.
    component.actions.push_back(std::move(action));
}

}  // namespace saddlebag::builder
