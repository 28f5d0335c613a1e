#pragma once
// The values an installation run shares: product settings, components, the
// log under construction, the temporary clean-up lists and the placeholders.
// Plain data; the installation context holds it and every part of the engine
// reads and writes the fields directly.
#include <cstdint>
#include <utility>
#include "runtime/text.h"
#include "runtime/vector.h"

#include "engine/install_failure.h"
#include "engine/variables.h"

namespace saddlebag {

struct Component {
    Text name;
    Text description;
    bool visible = false;
    bool selected = false;
};

struct DeferredRun {
    Text program;
    Text arguments;
};

// The log text under construction, newest line first. Lines are kept in the
// order they came and joined once, so a long installation stays linear.
class InstallLog {
public:
    void prepend(Text line) { lines_.push_back(std::move(line)); }
    Text text() const {
        Text joined;
        size_t total = 0;
        for (const Text& line : lines_) total += line.size();
        joined.reserve(total);
        for (size_t i = lines_.size(); i-- > 0;) joined += lines_[i];
        return joined;
    }
    bool empty() const { return lines_.empty(); }

private:
    Vector<Text> lines_;
};

struct InstallState {
    int32_t languageIndex = 0;
    int32_t dialogNumber = 0;
    InstallLog logText;
    Vector<Text> tempFiles;
    Vector<Text> tempDirs;
    Vector<DeferredRun> deferredRuns;
    VariableTable variableTable;
    Text productPath;
    Text programGroupPath;
    Text productName;
    Text productVersion;
    Text companyName;
    Text tempPath;  // no trailing backslash
    Text addedFolder;
    Vector<Component> components;
    bool silent = false;
    bool fixedProductPath = false;
    bool fixedProgramGroup = false;
    bool noUninstaller = false;
    int32_t availableKb = 0;
    int32_t requiredKb = 0;
    // Every operation that failed, in the order they happened.
    Vector<InstallFailure> failures;
    // The operation log asked for on the command line; empty without one.
    Text operationLogPath;

    ProductValues productValues() const {
        return ProductValues{productPath, programGroupPath, productName, companyName,
                             productVersion};
    }
    Text expandVariables(const Text& text) const {
        return saddlebag::expandVariables(text, productValues(), variableTable);
    }
};

}  // namespace saddlebag
