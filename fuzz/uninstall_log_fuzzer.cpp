// The uninstall log, as the uninstaller and a reinstallation read it: a file
// in the product's folder, which ordinary users may be able to edit. The input
// cut at zero bytes gives the log, an earlier log, the digest stored for the
// earlier log (when absent, its true digest, so that the merge is reached),
// the registered uninstall command and the log's own path.
//
// Properties: a line the reader understood reads back the same on its own;
// the undo plan has one step per record but the uninstaller's text; a merged
// log starts with the new one and adds at most the earlier one's lines;
// paths compare symmetrically.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/install_log.h"
#include "engine/log_digest.h"
#include "engine/log_merge.h"
#include "engine/uninstall_log_reader.h"
#include "fuzz/fuzz_support.h"
#include "uninstaller/log_acceptance.h"
#include "uninstaller/undo_plan.h"

using namespace saddlebag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces = fuzz::splitAtZeros(data, size);
    pieces.resize(std::max<size_t>(pieces.size(), 5));
    const std::string& logText = pieces[0];
    const std::string& earlierText = pieces[1];
    const std::string digest = pieces[2].empty() ? logDigestOf(earlierText) : pieces[2];
    const std::string& uninstallString = pieces[3];
    const std::string& logPath = pieces[4];

    ReadLog log = readUninstallLog(logText);
    size_t steps = 0;
    for (const LogRecord& record : log.records) {
        if (record.code != RecordCode::UninstallerText) ++steps;
        // The uninstaller's text may have taken in the lines after it.
        if (record.code == 0 || record.code == RecordCode::UninstallerText) continue;
        std::string line = logLine(record.code, record.text);
        FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
        LogRecord again = readLogLine(line.substr(0, line.size() - 2));
        FUZZ_CHECK(again.code == record.code && again.text == record.text);
    }
    FUZZ_CHECK(planUndo(log).size() == steps);

    std::string merged = mergeReinstallLog(logText, earlierText, digest);
    FUZZ_CHECK(merged.compare(0, logText.size(), logText) == 0);
    FUZZ_CHECK(merged.size() <= logText.size() + 2 + earlierText.size() + 2);

    acceptLog(logText, logPath, uninstallString, digest);
    FUZZ_CHECK(isSamePath(logPath, logPath));
    FUZZ_CHECK(isSamePath(logPath, uninstallString) == isSamePath(uninstallString, logPath));
    return 0;
}
