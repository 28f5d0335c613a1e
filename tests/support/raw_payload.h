#pragma once
// Hand-made payloads for cases the writer never produces: records in any order,
// odd flags, slices at the edge of the solid block, broken directories.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payload/format.h"

namespace saddlebag::testing {

struct RawPayload {
    std::string image = "MZ-image";
    std::string dataArea;
    std::vector<ArchiveEntry> records;  // written in this order
    // When set, replaces the count and size of the directory header.
    std::optional<int32_t> entryCountOverride;
    std::optional<uint32_t> directorySizeOverride;
    // Bytes appended to the records before compression.
    std::string recordTail;
};

// The whole installer file. `compress` codes the directory records; the
// caller supplies it (the block-sorting encoder on hosts, a fixture elsewhere).
std::string buildRawInstaller(const RawPayload& payload,
                              std::vector<uint8_t> (*compress)(const uint8_t*, size_t));

// The same with the CRC flags of our writer in the trailer and the directory
// block's CRC-32 ending the data area; the records' reserved fields are the
// caller's.
std::string buildRawInstallerWithCrcs(const RawPayload& payload,
                                      std::vector<uint8_t> (*compress)(const uint8_t*, size_t));

// A record for `name` with the given fields.
ArchiveEntry record(const std::string& name, uint32_t offset, uint32_t storedSize, uint32_t size,
                    uint32_t flags);

}  // namespace saddlebag::testing
