#pragma once
// A person with a series of tests, a week apart, for the history view.
#include "AnalysisFixture.h"

#include <memory>
#include <vector>

struct HistoryFixture {
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    std::vector<CKyrCompleteVavovuTest*> tests;

    // Adds `count` complete tests whose weight and fat rise a little each week.
    void AddTests(int count, bool segments = false);
    CKyrCompleteVavovuTest& operator[](int k) { return *tests[k]; }
};
