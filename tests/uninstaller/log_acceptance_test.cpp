// Which logs the uninstaller undoes: only the one the product's Uninstall key
// names, and only as the installer wrote it.
#include <gtest/gtest.h>

#include <string>

#include "engine/log_digest.h"
#include "uninstaller/log_acceptance.h"

namespace saddlebag {
namespace {

// acceptLog compares the log path with the one in UninstallString, ignoring case and treating / as
// \, whether that path is quoted or unquoted and even with a trailing blank. It then checks the
// digest. A line added to the log, or a digest that does not match, gives Changed, and an empty
// digest gives AcceptedWithoutDigest. Registration is checked first: an empty UninstallString, a
// different log, or a path that is only a prefix gives NotRegistered, even when the digest matches
// or is missing.
TEST(LogAcceptance, TheRegisteredLogAsWritten) {
    const std::string log = "P\r\n3 C:\\Program Files\\P\\a.txt\r\n2 C:\\Program Files\\P\r\n";
    const std::string path = "C:\\Program Files\\P\\Uninst.log";
    const std::string quoted =
        "\"C:\\Program Files\\P\\Uninst.exe\" \"C:\\Program Files\\P\\Uninst.log\"";
    const std::string digest = logDigestOf(log);
    struct Case {
        std::string logText;
        std::string logPath;
        std::string uninstallString;
        std::string digest;
        LogAcceptance expected;
    };
    const Case cases[] = {
        {log, path, quoted, digest, LogAcceptance::Accepted},
        {log, "c:/program files/p/UNINST.LOG", quoted, digest, LogAcceptance::Accepted},
        {log, path, "C:\\Program Files\\P\\Uninst.exe C:\\Program Files\\P\\Uninst.log", digest,
         LogAcceptance::Accepted},
        {log, path, quoted + " ", digest, LogAcceptance::Accepted},
        {log, path, quoted, "", LogAcceptance::AcceptedWithoutDigest},
        {log + "3 C:\\Windows\\system32\\kernel32.dll\r\n", path, quoted, digest,
         LogAcceptance::Changed},
        {log, path, quoted, std::string(64, '0'), LogAcceptance::Changed},
        {log, path, "", digest, LogAcceptance::NotRegistered},
        {log, path, "", "", LogAcceptance::NotRegistered},
        {log, "C:\\Users\\Public\\Uninst.log", quoted, "", LogAcceptance::NotRegistered},
        {log, path, "\"C:\\Program Files\\P\\Uninst.exe\" \"C:\\Program Files\\P\\Other.log\"", "",
         LogAcceptance::NotRegistered},
        {log, "C:\\Program Files\\P\\Uninst.lo", quoted, digest, LogAcceptance::NotRegistered},
    };
    int index = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(acceptLog(c.logText, c.logPath, c.uninstallString, c.digest), c.expected)
            << "case " << index;
        ++index;
    }
}

}  // namespace
}  // namespace saddlebag
