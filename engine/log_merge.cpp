#include "engine/log_merge.h"

#include <unordered_set>

#include "engine/install_log.h"
#include "engine/log_digest.h"
#include "engine/uninstall_log_reader.h"

namespace saddlebag {

std::string mergeReinstallLog(const std::string& newText, const std::string& earlierText,
                              const std::string& earlierDigest) {
    if (checkLogDigest(earlierText, earlierDigest) != LogDigestCheck::Matches) return newText;
    ReadLog current = readUninstallLog(newText);
    ReadLog earlier = readUninstallLog(earlierText);
    if (earlier.productName != current.productName) return newText;

    // Lines compare as written, line break included.
    auto lineOf = [](const LogRecord& record) {
        return record.code == 0 ? record.text + "\r\n" : logLine(record.code, record.text);
    };
    std::unordered_set<std::string> present;
    for (const LogRecord& record : current.records) present.insert(lineOf(record));

    std::string merged = newText;
    if (merged.size() < 2 || merged.compare(merged.size() - 2, 2, "\r\n") != 0) merged += "\r\n";
    for (const LogRecord& record : earlier.records) {
        if (record.code == RecordCode::UninstallerText) continue;
        std::string line = lineOf(record);
        if (present.insert(line).second) merged += line;
    }
    return merged;
}

}  // namespace saddlebag
