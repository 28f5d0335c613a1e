/*
 * Wraps one PayloadWriter and puts each piece under the key that setup.exe looks up. Component,
 * record and file keys come from entry_keys, so tests state only the numbers n and m. Small
 * entries go in with addBytes and file contents with addData. write must come after every add
 * call, because it writes whatever the writer holds at that moment.
 */
#include "tests/support/installer_payload.h"

#include <utility>

#include "engine/action_record_writer.h"
#include "payload/entry_keys.h"
#include "tests/support/words.h"

namespace saddlebag::testing {

void InstallerPayload::componentFlags(int n, uint32_t flags) {
    // The flags are stored as a four-byte little-endian word, for example 3 becomes the bytes 03
    // 00 00 00.
    writer_.addBytes(componentFlagsKey(n).c_str(), word(flags));
}

void InstallerPayload::component(int n, const std::string& name, uint32_t flags) {
    componentFlags(n, flags);
    writer_.addBytes(componentNameKey(n).c_str(), name);
}

void InstallerPayload::component(int n, const std::string& name, const std::string& description,
                                 uint32_t flags) {
    component(n, name, flags);
    writer_.addBytes(componentDescriptionKey(n).c_str(), description);
}

void InstallerPayload::record(int n, int m, const ActionRecord& record) {
    rawRecord(n, m, serializeActionRecord(record));
}

void InstallerPayload::rawRecord(int n, int m, std::string bytes) {
    writer_.addBytes(actionRecordKey(n, m).c_str(), std::move(bytes));
}

void InstallerPayload::file(int n, int m, const ActionRecord& record, std::string content) {
    // `this->` is needed because the `record` parameter hides the member function of the same
    // name.
    this->record(n, m, record);
    writer_.addData(actionFileKey(n, m).c_str(), std::move(content));
}

void InstallerPayload::entry(const std::string& name, std::string content) {
    writer_.addBytes(name, std::move(content));
}

void InstallerPayload::data(const std::string& name, std::string content) {
    writer_.addData(name, std::move(content));
}

std::string InstallerPayload::write(const std::string& stub, const std::string& path) const {
    writer_.write(stub, path);
    return path;
}

}  // namespace saddlebag::testing
