#pragma once
// Decoding ahead during an installation: the file contents the selected
// components write, in the order they write them, decoded on every processor
// but the main thread's. With one processor nothing starts and every content
// is decoded as it is written.
#include <cstdint>
#include <memory>

#include "engine/install_state.h"
#include "payload/decode_ahead.h"
#include "payload/payload_archive.h"
#include "runtime/vector.h"

namespace saddlebag {

// Workers may be limited (for measurements) by this environment variable:
// a decimal count, 0 for none.
constexpr const char* kDecodeWorkersVariable = "SADDLEBAG_DECODE_WORKERS";

// One worker per processor beyond the first, at most `limit` when it is a
// decimal number.
uint32_t decodeWorkerCount(uint32_t processors, const char* limit);

// The content entries of the selected components' file records, in
// installation order, into `plan` (room for every entry of the archive).
// Returns their count.
uint32_t plannedContents(const PayloadArchive& archive, const Vector<Component>& components,
                         const ArchiveEntry** plan);

// Attaches decoding ahead to `archive` for as long as it lives.
class InstallDecodeAhead {
public:
    InstallDecodeAhead(PayloadArchive& archive, const Vector<Component>& components,
                       uint32_t workers);
    ~InstallDecodeAhead();
    InstallDecodeAhead(const InstallDecodeAhead&) = delete;
    InstallDecodeAhead& operator=(const InstallDecodeAhead&) = delete;

private:
    PayloadArchive& archive_;
    std::unique_ptr<DecodeAhead> ahead_;
};

}  // namespace saddlebag
