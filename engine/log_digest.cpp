/*
 * Turns a log text into its SHA-256 hexadecimal digest and checks a stored digest against it.
 * checkLogDigest hashes through logDigestOf and compares character by character, folding
 * upper-case A to F in the stored text only.
 */
#include "engine/log_digest.h"

#include "io/sha256.h"

namespace saddlebag {

Text logDigestOf(const Text& logText) {
    char hex[Sha256::kHexSize];
    sha256Hex(reinterpret_cast<const uint8_t*>(logText.data()), logText.size(), hex);
    return hex;
}

LogDigestCheck checkLogDigest(const Text& logText, const Text& storedDigest) {
    if (storedDigest.empty()) return LogDigestCheck::NotStored;
    Text expected = logDigestOf(logText);
    if (storedDigest.size() != expected.size()) return LogDigestCheck::Differs;
    for (size_t i = 0; i < expected.size(); ++i) {
        char c = storedDigest[i];
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return LogDigestCheck::Differs;
    }
    return LogDigestCheck::Matches;
}

}  // namespace saddlebag
