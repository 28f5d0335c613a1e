// The portable suffix sort agrees with libdivsufsort.
#include <divsufsort.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/suffix_sort.h"

namespace saddlebag {
namespace {

// actual is prefilled with -7, a value no suffix index can take, so any entry the sort leaves
// unwritten shows up as a mismatch.
void expectSameAsDivsufsort(const std::string& text, const std::string& what) {
    // Viewed as unsigned bytes, so bytes above 0x7F sort as 128 to 255 in both sorts.
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    std::vector<int32_t> expected(text.size()), actual(text.size(), -7);
    // libdivsufsort refuses an empty array; the empty string has no suffix to sort.
    if (n > 0) {
        ASSERT_EQ(divsufsort(t, expected.data(), n), 0);
    }
    // It is called even for n = 0, where both vectors are empty and must stay equal.
    inducedSuffixSort(t, actual.data(), n);
    EXPECT_TRUE(actual == expected) << what << " (" << n << " bytes)";
}

TEST(InducedSuffixSort, SmallAndDegenerateStrings) {
    // Strings with one byte value, periodic strings, descending strings and zero bytes. The
    // length-4 constructor keeps the embedded zeros that a plain literal would cut off.
    const std::string cases[] = {"",
                                 "a",
                                 "ab",
                                 "ba",
                                 "aa",
                                 "aaaaaaa",
                                 "abababab",
                                 "banana",
                                 "mississippi",
                                 "abcabcabcabd",
                                 "zyxwvuts",
                                 std::string("\0\0\1\0", 4),
                                 "\xff\xfe\xff\xfe\x00"};
    for (const std::string& text : cases) expectSameAsDivsufsort(text, text);
}

TEST(InducedSuffixSort, StructuredStrings) {
    // Each step appends the previous word, and the loop stops at the first length of at least
    // 100000. The result repeats long factors over and over.
    std::string fibonacci = "a", previous = "b";
    while (fibonacci.size() < 100000) {
        std::string next = fibonacci + previous;
        previous = fibonacci;
        fibonacci = next;
    }
    expectSameAsDivsufsort(fibonacci, "Fibonacci word");

    std::string runs;
    // Runs of 1 to 37 equal letters, cycling through a, b and c, until at least 50000 bytes.
    for (int i = 0; runs.size() < 50000; ++i)
        runs += std::string(static_cast<size_t>(i % 37 + 1), static_cast<char>('a' + i % 3));
    expectSameAsDivsufsort(runs, "runs");

    std::string ascending;
    // i * 256 / 70000 climbs from 0 to 255 and never falls, so each byte value repeats about 273
    // times.
    for (int i = 0; i < 70000; ++i) ascending += static_cast<char>(i * 256 / 70000);
    expectSameAsDivsufsort(ascending, "ascending");
    expectSameAsDivsufsort(std::string(ascending.rbegin(), ascending.rend()), "descending");
}

TEST(InducedSuffixSort, RandomStringsOverSeveralAlphabets) {
    // The fixed seed gives the same strings on every run.
    std::mt19937 random(20240601);
    for (int alphabet : {2, 4, 26, 256}) {
        for (size_t size : {17u, 1000u, 65537u, 900000u}) {
            std::string text(size, '\0');
            for (char& c : text) c = static_cast<char>(random() % static_cast<unsigned>(alphabet));
            expectSameAsDivsufsort(text, "alphabet " + std::to_string(alphabet));
        }
    }
}

}  // namespace
}  // namespace saddlebag
