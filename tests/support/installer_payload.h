#pragma once
// Payloads the end-to-end tests install: components and their action records
// under the keys setup.exe reads, written behind a given setup.exe.
#include <cstdint>
#include <string>

#include "engine/action_record.h"
#include "payload/payload_writer.h"

namespace saddlebag::testing {

class InstallerPayload {
public:
    // Component n's flags (bit 0 lists it, bit 1 selects it), then its name
    // and description when given.
    void componentFlags(int n, uint32_t flags);
    void component(int n, const std::string& name, uint32_t flags);
    void component(int n, const std::string& name, const std::string& description, uint32_t flags);
    // Record m of component n.
    void record(int n, int m, const ActionRecord& record);
    // Record bytes as given, for records setup.exe must skip or reject.
    void rawRecord(int n, int m, std::string bytes);
    // A file record and the content it installs.
    void file(int n, int m, const ActionRecord& record, std::string content);
    // Any other entry: a small one in the solid block, or one in the data area.
    void entry(const std::string& name, std::string content);
    void data(const std::string& name, std::string content);
    // Writes `stub` followed by the payload to `path`; returns `path`.
    std::string write(const std::string& stub, const std::string& path) const;

private:
    PayloadWriter writer_;
};

}  // namespace saddlebag::testing
