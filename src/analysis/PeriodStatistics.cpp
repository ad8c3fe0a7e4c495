/*
 * Turns dates into period numbers that run on without gaps (weeks counted from a fixed Monday,
 * months, years), turns those numbers back into the view's labels, and averages the tests of each
 * period. ComputeHistory starts at today's period and walks back to the oldest test's. For each
 * period it scans every test and adds one entry to each of its parallel vectors, so index k is
 * always the period k steps back.
 */
#include "analysis/PeriodStatistics.h"

#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "model/NoValue.h"

#include <cmath>

using platform::TDateTime;

namespace {

// 1 January 1900, day 2 of the date scale, was a Monday.
constexpr double kFirstMonday = 2;

// Whole weeks since day 2. The outer floor sends days before it to negative weeks instead of
// truncating toward zero: day 8.5 gives floor(6/7)=0, day 9 gives 1, and day 1 gives -1.
int WeekNumber(TDateTime date) { return int(std::floor((std::floor(date) - kFirstMonday) / 7)); }

TDateTime MondayOfWeek(int week) { return kFirstMonday + 7.0 * week; }

// ISO 8601: a week belongs to the year of its Thursday.
std::string IsoWeekLabel(int week) {
    const TDateTime thursday = MondayOfWeek(week) + 3;
    const int year = platform::Decode(thursday).year;
    // Counts the Thursday's days since 1 January in sevens: a Thursday on 1 to 7 January is week
    // 1, and one on 8 January is week 2.
    const int number = int(thursday - platform::EncodeDate(year, 1, 1)) / 7 + 1;
    return std::to_string(number) + " / " + std::to_string(year);
}

// Sums one quantity over the tests of a period that have it; the no-value
// when none has.
struct Mean {
    double Sum = 0;
    int Count = 0;
    void Add(double v) {
        Sum += v;
        ++Count;
    }
    double Value() const { return Count ? Sum / Count : kNoValueD; }
};

double Mass(double kg, bool metric) { return metric ? kg : KgToLb(static_cast<float>(kg)); }

}  // namespace

int PeriodNumber(TDateTime date, int kind) {
    const platform::DateParts d = platform::Decode(date);
    switch (kind) {
    // December 2021 gives 2021*12+11=24263 and January 2022 gives 24264, so there is no gap at New
    // Year.
    case kMonths: return d.year * 12 + d.month - 1;
    case kYears: return d.year;
    // Any kind other than months or years counts weeks.
    default: return WeekNumber(date);
    }
}

std::string PeriodLabel(int steps, int kind, TDateTime today) {
    const int period = PeriodNumber(today, kind) - steps;
    switch (kind) {
    // Undoes the month number: 24263 gives 24263%12+1=12 and 24263/12=2021, which reads "12 /
    // 2021".
    case kMonths: return std::to_string(period % 12 + 1) + " / " + std::to_string(period / 12);
    case kYears: return std::to_string(period);
    default: return IsoWeekLabel(period);
    }
}

PeriodStatistics ComputeHistory(const std::vector<CKyrCompleteVavovuTest*>& tests, int kind, TDateTime today,
                                bool metric) {
    PeriodStatistics s;
    if (tests.empty()) return s;
    const int current = PeriodNumber(today, kind);
    // The oldest test fixes the last period, so this depends on the ascending order.
    const int first = PeriodNumber(tests.front()->Created, kind);
    // Tests after today fall in periods above current and never match. If every test is after
    // today, the loop never runs and the result is empty.
    for (int p = current; p >= first; --p) {
        Mean weight, fat, fatMass, fatFree, leg, balanceA, balanceL;
        int n = 0;
        for (const CKyrCompleteVavovuTest* t : tests) {
            if (PeriodNumber(t->Created, kind) != p) continue;
            ++n;
            if (HasValue(t->Weight)) weight.Add(Mass(t->Weight, metric));
            if (HasValue(t->FatPercent)) fat.Add(t->FatPercent);
            if (HasValue(t->FatMass)) fatMass.Add(Mass(t->FatMass, metric));
            if (HasValue(t->FFM)) fatFree.Add(Mass(t->FFM, metric));
            if (HasValue(t->LegMuscleScore)) leg.Add(t->LegMuscleScore);
            if (HasValue(t->MuscleMassBalanceA)) balanceA.Add(t->MuscleMassBalanceA);
            if (HasValue(t->MuscleMassBalanceL)) balanceL.Add(t->MuscleMassBalanceL);
        }
        s.MeanFatPercents.push_back(fat.Value());
        s.MeanWeights.push_back(weight.Value());
        s.MeanFatMasses.push_back(fatMass.Value());
        s.MeanFatFreeMasses.push_back(fatFree.Value());
        s.MeanLegMuscleScores.push_back(leg.Value());
        s.MeanMuscleMassBalancesA.push_back(balanceA.Value());
        s.MeanMuscleMassBalancesL.push_back(balanceL.Value());
        s.TestCounts.push_back(n);
    }
    return s;
}
