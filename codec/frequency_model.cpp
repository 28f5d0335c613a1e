/*
 * Builds and rescales the adaptive tables: init gives every symbol one starting count, and halve,
 * which update calls once the total passes the limit, rebuilds counts, group sums and total
 * together.
 */
#include "codec/frequency_model.h"

namespace saddlebag {

void FrequencyModel::init(const char* modelName, uint32_t count, uint32_t step, uint32_t maxTotal) {
    if (count == 0) count = 1;
    if (count > kMaxSymbols) count = kMaxSymbols;
    // A step of 0 gives counts of 1 that update never changes.
    const uint32_t initial = step == 0 ? 1 : step;
    for (uint32_t g = 0; g < kGroupCount; ++g) groupTotals[g] = 0;
    frequencies[0] = 0;
    for (uint32_t s = 1; s <= count; ++s) {
        frequencies[s] = initial;
        groupTotals[groupOf(s)] += initial;
    }
    frequencies[count + 1] = 0;
    total = count * initial;
    symbolCount = count;
    increment = step;
    limit = maxTotal;
    name = modelName;
    rescaleCount = 0;
}

void FrequencyModel::halve() {
    ++rescaleCount;
    total = 0;
    for (uint32_t g = 0; g < kGroupCount; ++g) groupTotals[g] = 0;
    for (uint32_t s = 1; s <= symbolCount; ++s) {
        // Rounding up keeps every count at least 1: 5 becomes 3, and 1 stays 1.
        const uint32_t f = (frequencies[s] + 1) / 2;
        frequencies[s] = f;
        groupTotals[groupOf(s)] += f;
        total += f;
    }
}

}  // namespace saddlebag
