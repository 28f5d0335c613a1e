#pragma once
// Adaptive symbol frequency tables for the arithmetic decoder, and the
// parameters of the nine tables a stream is decoded with.
#include <cstdint>

namespace saddlebag {

struct ModelParameters {
    const char* name;
    uint32_t symbolCount;
    uint32_t increment;
    uint32_t limit;
};

// Uniform and fixed: the origin bytes of every block are decoded with it.
inline constexpr ModelParameters kBogusModel = {"bogus", 256, 0, 256};
// Chooses between run digits, position 1, the buckets and end of block.
inline constexpr ModelParameters kBasisModel = {"basis", 11, 12, 1000};
// Positions 2-3, 4-7, ..., 128-255, in the order of the "basis" symbols 4-10.
inline constexpr ModelParameters kBucketModels[7] = {
    {"2-3", 2, 4, 1000},       {"4-7", 4, 3, 1000},    {"8-15", 8, 3, 1000},
    {"16-31", 16, 3, 1000},    {"32-63", 32, 3, 1000}, {"64-127", 64, 2, 1000},
    {"128-255", 128, 1, 1000},
};

// Symbols are numbered 1 ... symbolCount. Every frequency in use is at least
// 1, and `total` is always their sum.
struct FrequencyModel {
    static constexpr uint32_t kMaxSymbols = 256;
    // Symbols are also summed in groups of 16 so that a search can step over
    // a whole group at once: group g holds symbols 16g+1 ... 16g+16.
    static constexpr unsigned kGroupShift = 4;
    static constexpr uint32_t kGroupSize = 1u << kGroupShift;
    static constexpr uint32_t kGroupCount = kMaxSymbols / kGroupSize;

    static constexpr uint32_t groupOf(uint32_t symbol) { return (symbol - 1) >> kGroupShift; }

    uint32_t rescaleCount = 0;  // times halved since init; informational
    uint32_t total = 0;
    uint32_t symbolCount = 0;
    uint32_t increment = 0;
    uint32_t limit = 0;
    const char* name = "";
    // Cell 0 and cell symbolCount + 1 stay 0.
    uint32_t frequencies[kMaxSymbols + 2] = {};
    uint32_t groupTotals[kGroupCount] = {};

    // Every frequency becomes `increment` (1 when the increment is 0).
    // symbolCount is taken within 1 ... kMaxSymbols.
    void init(const char* modelName, uint32_t count, uint32_t step, uint32_t maxTotal);
    void init(const ModelParameters& parameters) {
        init(parameters.name, parameters.symbolCount, parameters.increment, parameters.limit);
    }

    // Adapts to a decoded symbol; halves the table once its total passes the
    // limit (a total equal to the limit is kept).
    void update(uint32_t symbol) {
        total += increment;
        frequencies[symbol] += increment;
        groupTotals[groupOf(symbol)] += increment;
        if (total > limit) halve();
    }

    // Every frequency becomes its upper half, (f + 1) / 2, so 1 stays 1.
    void halve();
};

}  // namespace saddlebag
