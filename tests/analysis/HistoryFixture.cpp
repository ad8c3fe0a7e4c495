/*
 * Appends copies of the fixture's test, a week apart, each with weight and fat percent a step
 * higher than the last.
 */
#include "HistoryFixture.h"

#include <string>

void HistoryFixture::AddTests(int count, bool segments) {
    if (segments) f.AddSegments();
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<CKyrCompleteVavovuTest>(*f.test);
        // k counts tests from earlier calls too, so a second call continues the series.
        const int k = int(owned.size());
        t->SetName("AB - " + std::to_string(k + 1));
        t->SetCreated(f.test->Created + 7 * k);
        t->SetWeight(70 + k);
        t->SetFatPercent(18.5 + 0.5 * k);
        tests.push_back(t.get());
        owned.push_back(std::move(t));
    }
}
