#pragma once
// Reinstalling over an existing installation: the earlier log's changes that
// the new installation does not repeat (a key that existed this time because
// the first installation made it, a file of a component not chosen now) must
// still be undone, so they follow the new lines in the log that is written.
#include "runtime/text.h"

namespace saddlebag {

// `newText` and `earlierText` are whole logs, product line first. The result
// is `newText` followed by every record line of `earlierText` that is not a
// line of `newText`, in the earlier order. The earlier code 1 text gives way
// to the new one. The earlier log is merged only when it matches
// `earlierDigest`, the digest its installation stored (read before this
// installation replaces it): the new digest must not vouch for lines someone
// added since. An earlier log of another product is not merged either.
Text mergeReinstallLog(const Text& newText, const Text& earlierText, const Text& earlierDigest);

}  // namespace saddlebag
