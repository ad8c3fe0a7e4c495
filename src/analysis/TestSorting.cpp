/*
 * Two in-place sorts of test pointers that order them by ascending creation time; they differ only
 * in how equal times end up ordered.
 */
#include "analysis/TestSorting.h"

#include "model/CKyrVavovuTest.h"

#include <algorithm>
#include <utility>

void SortTestsByDate(std::vector<CKyrCompleteVavovuTest*>& tests) {
    // Quadratic in the count; each pair out of order is swapped at once.
    for (size_t i = 0; i < tests.size(); ++i)
        for (size_t j = i + 1; j < tests.size(); ++j)
            if (tests[i]->Created > tests[j]->Created) std::swap(tests[i], tests[j]);
}

void SortTestsByDateStable(std::vector<CKyrCompleteVavovuTest*>& tests) {
    std::stable_sort(tests.begin(), tests.end(),
                     [](const CKyrCompleteVavovuTest* a, const CKyrCompleteVavovuTest* b) {
                         return a->Created < b->Created;
                     });
}
