// LeanVector stands in for std::vector in the installer programs: the same
// steps on both must leave the same elements, each element built and
// destroyed exactly once, however often the buffer grows.
#include "runtime/lean_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "runtime/lean_text.h"

namespace saddlebag {
namespace {

// An element that owns heap memory, like the installer's records, and counts
// the instances alive.
struct Counted {
    // Counts construction minus destruction across every Counted instance. After each case it must
    // be back to 0, which catches leaks and double destruction inside either vector.
    static int alive;
    int* value;
    explicit Counted(int v) : value(new int(v)) { ++alive; }
    Counted(const Counted& other) : value(copyOf(other.value)) { ++alive; }
    // The move constructor takes the pointer and leaves the source with null. The source's get()
    // then returns -1 and its destructor frees nothing.
    Counted(Counted&& other) noexcept : value(other.value) {
        other.value = nullptr;
        ++alive;
    }
    // The copy is made before the old value is deleted, so `x = x` keeps its value and does not
    // read freed memory.
    Counted& operator=(const Counted& other) {
        int* copy = copyOf(other.value);
        delete value;
        value = copy;
        return *this;
    }
    // Move assignment swaps the pointers, so the source ends up freeing the old value when it is
    // destroyed.
    Counted& operator=(Counted&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }
    ~Counted() {
        delete value;
        --alive;
    }
    int get() const { return value != nullptr ? *value : -1; }
    static int* copyOf(const int* v) { return v != nullptr ? new int(*v) : nullptr; }
};
int Counted::alive = 0;

// Takes a template parameter so the same read-out works for std::vector and for LeanVector.
template <class V>
std::vector<int> valuesOf(const V& v) {
    std::vector<int> values;
    for (const Counted& c : v) values.push_back(c.get());
    return values;
}

struct StepCase {
    const char* name;
    std::function<void(std::vector<Counted>&)> onStandard;
    std::function<void(LeanVector<Counted>&)> onLean;
};

// Expands one statement list into two lambdas whose `v` is a std::vector and a LeanVector
// respectively. `decltype(v)` inside the steps lets a case declare a second vector of the matching
// kind.
#define SAME_STEPS(name, ...)                               \
    {                                                       \
        name, [](std::vector<Counted>& v) { __VA_ARGS__; }, \
            [](LeanVector<Counted>& v) { __VA_ARGS__; }     \
    }

TEST(LeanVectorTest, StepsLeaveWhatTheStandardVectorLeaves) {
    // "own element pushed while full" and "own last element moved in" pass a reference into the
    // vector's own buffer. When the push makes the vector grow, the argument has to be copied or
    // moved before the old buffer is released.
    const StepCase cases[] = {
        SAME_STEPS(
            "copies through growth",
            for (int i = 0; i < 100; ++i) {
                Counted c(i);
                v.push_back(c);
            }),
        SAME_STEPS("moves through growth", for (int i = 0; i < 100; ++i) v.push_back(Counted(i))),
        SAME_STEPS("own element pushed while full", v.push_back(Counted(7));
                   for (int i = 0; i < 40; ++i) v.push_back(v[static_cast<size_t>(i) / 2])),
        SAME_STEPS("own last element moved in", v.push_back(Counted(1)); v.push_back(Counted(2));
                   for (int i = 0; i < 20; ++i) v.push_back(std::move(v.back()))),
        SAME_STEPS("reserve then push", v.reserve(3);
                   for (int i = 0; i < 9; ++i) v.push_back(Counted(i))),
        SAME_STEPS("clear then reuse", v.push_back(Counted(1)); v.push_back(Counted(2)); v.clear();
                   v.push_back(Counted(3))),
        SAME_STEPS("assign", v.push_back(Counted(1)); v.assign(5, Counted(9))),
        SAME_STEPS("copy assigned", std::remove_reference_t<decltype(v)> other;
                   other.push_back(Counted(4)); other.push_back(Counted(5));
                   v.push_back(Counted(1)); v = other; other.push_back(Counted(6))),
        SAME_STEPS("move assigned", std::remove_reference_t<decltype(v)> other;
                   other.push_back(Counted(4)); v.push_back(Counted(1)); v = std::move(other)),
        SAME_STEPS("front and back", for (int i = 0; i < 5; ++i) v.push_back(Counted(i));
                   *v.front().value = 10; *v.back().value = 40),
    };
    for (const StepCase& c : cases) {
        {
            std::vector<Counted> standard;
            LeanVector<Counted> lean;
            c.onStandard(standard);
            c.onLean(lean);
            ASSERT_EQ(standard.size(), lean.size()) << c.name;
            EXPECT_EQ(valuesOf(standard), valuesOf(lean)) << c.name;
            EXPECT_EQ(lean.empty(), standard.empty()) << c.name;
            EXPECT_GE(lean.capacity(), lean.size()) << c.name;
            // Any temporaries are already gone here, so `alive` must equal exactly the elements
            // the two vectors hold, with no extra copies left alive.
            EXPECT_EQ(Counted::alive, static_cast<int>(standard.size() + lean.size())) << c.name;
        }
        EXPECT_EQ(Counted::alive, 0) << c.name << ": an element was leaked or destroyed twice";
    }
}

TEST(LeanVectorTest, CopiesAreIndependentAndMovesEmptyTheSource) {
    LeanVector<LeanText> original;
    for (const char* text : {"one", "two", "three", "four", "five"}) original.push_back(text);
    LeanVector<LeanText> copy(original);
    copy[0] = "changed";
    copy.push_back("six");
    EXPECT_EQ(original.size(), 5u);
    EXPECT_EQ(original[0], "one");
    EXPECT_EQ(copy.size(), 6u);
    EXPECT_EQ(copy[0], "changed");
    EXPECT_EQ(copy[4], "five");

    // Builds a vector from an iterator range: elements 3 and 4 of the original, copied.
    LeanVector<LeanText> range(original.begin() + 3, original.end());
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0], "four");
    EXPECT_EQ(range[1], "five");

    // After the move, `original` must be empty and still usable: it accepts a push_back and reads
    // back the new element.
    LeanVector<LeanText> moved(std::move(original));
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[2], "three");
    EXPECT_TRUE(original.empty());  // NOLINT: the moved-from state is specified
    original.push_back("again");
    EXPECT_EQ(original[0], "again");
}

TEST(LeanVectorTest, PlainValuesFillAndKeepTheirBytes) {
    LeanVector<unsigned> slots(16, 0u);
    ASSERT_EQ(slots.size(), 16u);
    for (unsigned s : slots) EXPECT_EQ(s, 0u);
    slots[3] = 7;
    // assign replaces all 16 elements, including the changed slot 3, and grows the vector to 32.
    slots.assign(32, 1u);
    ASSERT_EQ(slots.size(), 32u);
    for (unsigned s : slots) EXPECT_EQ(s, 1u);

    LeanVector<wchar_t> wide;
    for (wchar_t c = L'a'; c <= L'z'; ++c) wide.push_back(c);
    // The trailing zero lets data() be read as a C wide string by the std::wstring constructor.
    wide.push_back(L'\0');
    EXPECT_EQ(std::wstring(wide.data()), L"abcdefghijklmnopqrstuvwxyz");
}

TEST(LeanVectorTest, ACapacityBeyondMemoryFailsInsteadOfWrappingRound) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator ends the process on a size this large
    // rather than throwing; the other builds run the check.
    GTEST_SKIP();
#endif
    // Eight times this count is 8 more than 2^N: wrapped round, 8 bytes.
    const std::size_t count = static_cast<std::size_t>(-1) / 8 + 2;
    // reserve must throw instead of allocating the wrapped byte count. Capacity 0 afterwards shows
    // the failed reserve left the vector as it was.
    LeanVector<std::uint64_t> values;
    EXPECT_THROW(values.reserve(count), std::bad_alloc);
    EXPECT_EQ(values.capacity(), 0u);
}

}  // namespace
}  // namespace saddlebag
