#pragma once
// The orders in which the analysis controllers keep their tests: ascending by
// creation time.
#include <vector>

class CKyrCompleteVavovuTest;

// An exchange sort: tests created at the same moment may change places.
void SortTestsByDate(std::vector<CKyrCompleteVavovuTest*>& tests);
// Tests created at the same moment keep their order.
void SortTestsByDateStable(std::vector<CKyrCompleteVavovuTest*>& tests);
