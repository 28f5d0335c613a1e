#pragma once
// The localised strings that tell the user what could not be done, their
// numbers in a language's strings and the English texts used when a payload
// does not carry them. The builder writes the same English texts.
namespace saddlebag {

namespace failure_text {
// Heading of the final message of an incomplete installation.
constexpr int kIncomplete = 8;
// Follows the listed failures; %d receives the number of those not listed.
constexpr int kMoreFailures = 9;
// Points to the log; %s receives its path.
constexpr int kLogHint = 10;
// The installer's payload is missing or damaged.
constexpr int kDamaged = 11;
// A command-line switch that is unknown or not allowed; %s receives it.
constexpr int kBadSwitch = 12;

constexpr int kFirst = kIncomplete;
constexpr int kLast = kBadSwitch;
}  // namespace failure_text

// The English text of string `number` (kFirst to kLast); empty for others.
const char* englishFailureText(int number);

}  // namespace saddlebag
