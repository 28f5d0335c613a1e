#pragma once
// Which of the payload's languages the dialog starts in.
#include <cstdint>

#include "payload/payload_archive.h"

namespace saddlebag {

// The number n of the first language whose "l\n\id" entry is exactly the
// plain decimal form of `languageId`; -1 when the languages with an id entry
// end before one matches.
int32_t findLanguageNumber(PayloadArchive& payload, uint16_t languageId);

// The system's language when the payload has it, else US English (1033),
// else language 0.
int32_t startLanguageNumber(PayloadArchive& payload, uint16_t systemLanguageId);

}  // namespace saddlebag
