#include "codec/block_symbols.h"

namespace saddlebag {

void BlockModels::init() {
    basis.init(kBasisModel);
    for (uint32_t i = 0; i < kBucketCount; ++i) buckets[i].init(kBucketModels[i]);
}

int32_t readOrigin(RangeDecoder& decoder, FrequencyModel& bogus) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | decoder.decodeModelByte(bogus);
    return static_cast<int32_t>(value);
}

bool decodeBlockSymbols(RangeDecoder& decoder, FrequencyModel& bogus, BlockModels& models,
                        uint8_t* block, uint32_t capacity, DecodedBlock* result) {
    const BlockOrigin origin = originFromStored(readOrigin(decoder, bogus));
    result->origin = origin.origin;
    result->last = origin.last;
    models.init();
    // Registers in a local copy: the byte stores into the block could alias a
    // member and would force them back to memory after every byte.
    RangeDecoder local = decoder;
    const bool fits = collectBlockSymbols(
        [&local, &models ]()
            __attribute__((always_inline)) { return nextBlockSymbol(local, models); },
        block, capacity, &result->lastIndex);
    decoder = local;
    if (!fits) return false;
    return result->lastIndex < 0 || (origin.origin >= 0 && origin.origin <= result->lastIndex);
}

}  // namespace saddlebag
