#include "codec/suffix_sort.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#ifdef SADDLEBAG_HAVE_DIVSUFSORT
#include <divsufsort.h>
#endif

namespace saddlebag {

namespace {

// One level of the induced sort over an alphabet [0, k). Suffix i is S-type
// when it is smaller than suffix i + 1, L-type when larger; the last suffix is
// L-type, as an empty suffix (smaller than all) follows it. An LMS position is
// an S-type position right after an L-type one.
template <class Symbol>
void induceLevel(const Symbol* s, int32_t* sa, int32_t n, int32_t k) {
    if (n == 0) return;
    if (n == 1) {
        sa[0] = 0;
        return;
    }
    std::vector<uint8_t> sType(static_cast<size_t>(n), 0);
    for (int32_t i = n - 2; i >= 0; --i) {
        sType[i] = s[i] < s[i + 1] || (s[i] == s[i + 1] && sType[i + 1] != 0);
    }
    auto isLms = [&](int32_t i) { return i > 0 && sType[i] != 0 && sType[i - 1] == 0; };

    std::vector<int32_t> count(static_cast<size_t>(k), 0);
    for (int32_t i = 0; i < n; ++i) ++count[static_cast<size_t>(s[i])];
    std::vector<int32_t> bucket(static_cast<size_t>(k));
    auto bucketHeads = [&] {
        int32_t sum = 0;
        for (int32_t c = 0; c < k; ++c) {
            bucket[c] = sum;
            sum += count[c];
        }
    };
    auto bucketTails = [&] {
        int32_t sum = 0;
        for (int32_t c = 0; c < k; ++c) {
            sum += count[c];
            bucket[c] = sum;
        }
    };
    // From the LMS suffixes in place, every L-type suffix in order (left to
    // right), then every S-type one (right to left).
    auto induce = [&] {
        bucketHeads();
        sa[bucket[s[n - 1]]++] = n - 1;  // follows the empty suffix
        for (int32_t i = 0; i < n; ++i) {
            int32_t j = sa[i] - 1;
            if (sa[i] > 0 && sType[j] == 0) sa[bucket[s[j]]++] = j;
        }
        bucketTails();
        for (int32_t i = n - 1; i >= 0; --i) {
            int32_t j = sa[i] - 1;
            if (sa[i] > 0 && sType[j] != 0) sa[--bucket[s[j]]] = j;
        }
    };

    std::vector<int32_t> lms;
    for (int32_t i = 1; i < n; ++i) {
        if (isLms(i)) lms.push_back(i);
    }
    const auto m = static_cast<int32_t>(lms.size());

    // Sort the LMS substrings (each up to and including the next LMS position).
    std::fill(sa, sa + n, -1);
    bucketTails();
    for (int32_t i = m - 1; i >= 0; --i) sa[--bucket[s[lms[i]]]] = lms[i];
    induce();

    // Name them: equal substrings get equal names, in sorted order.
    auto sameSubstring = [&](int32_t a, int32_t b) {
        for (int32_t d = 0;; ++d) {
            if (a + d == n || b + d == n) return false;  // only one reaches the end
            if (s[a + d] != s[b + d] || sType[a + d] != sType[b + d]) return false;
            if (d > 0 && (isLms(a + d) || isLms(b + d))) return isLms(a + d) && isLms(b + d);
        }
    };
    std::vector<int32_t> nameAt(static_cast<size_t>(n), -1);
    int32_t names = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < n; ++i) {
        int32_t p = sa[i];
        if (!isLms(p)) continue;
        if (previous < 0 || !sameSubstring(p, previous)) ++names;
        previous = p;
        nameAt[p] = names - 1;
    }

    // Order the LMS suffixes: directly when every name is distinct, else by
    // sorting the string of names.
    std::vector<int32_t> reduced(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) reduced[j] = nameAt[lms[j]];
    std::vector<int32_t> order(static_cast<size_t>(m));
    if (names < m) {
        induceLevel(reduced.data(), order.data(), m, names);
    } else {
        for (int32_t j = 0; j < m; ++j) order[reduced[j]] = j;
    }

    // The sorted LMS suffixes at their buckets' ends, then everything else.
    std::fill(sa, sa + n, -1);
    bucketTails();
    for (int32_t j = m - 1; j >= 0; --j) {
        int32_t p = lms[order[j]];
        sa[--bucket[s[p]]] = p;
    }
    induce();
}

}  // namespace

void inducedSuffixSort(const uint8_t* t, int32_t* sa, int32_t n) {
    induceLevel(t, sa, n, 256);
}

void suffixSort(const uint8_t* t, int32_t* sa, int32_t n) {
#ifdef SADDLEBAG_HAVE_DIVSUFSORT
    if (divsufsort(t, sa, n) != 0) std::abort();
#else
    inducedSuffixSort(t, sa, n);
#endif
}

}  // namespace saddlebag
