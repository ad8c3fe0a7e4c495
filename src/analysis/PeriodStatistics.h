#pragma once
// The group history's statistics: for every period (week, month or year)
// counted back from today, how many tests were taken and the means of their
// weight, fat percent, fat and fat-free mass and three muscle scores.
//
// Periods are counted on real calendar boundaries: weeks from Monday to
// Sunday (ISO 8601), months as year x 12 + month, so a test taken in the
// first days of January falls into its own week and none is lost at New Year.
#include "platform/DateTime.h"

#include <string>
#include <vector>

class CKyrCompleteVavovuTest;

// The items "Wochen", "Monate", "Jahre" of the view's period choice.
enum PeriodKind { kWeeks = 0, kMonths = 1, kYears = 2 };

// A period's number on a scale without gaps: consecutive periods differ by
// one, whatever the year.
int PeriodNumber(platform::TDateTime date, int kind);
// The period that lies `steps` periods before the one of `today`, as the view
// labels it: "52 / 2021" (ISO week and the year that week belongs to),
// "12 / 2021" (month and year) or "2021".
std::string PeriodLabel(int steps, int kind, platform::TDateTime today);

// One entry per period, entry 0 the period of today, entry k the period k
// steps before it, back to the period of the oldest test.
struct PeriodStatistics {
    std::vector<double> MeanWeights;        // kg, or lb when computed under the imperial flag
    std::vector<double> MeanFatPercents;
    std::vector<double> MeanFatMasses;      // as MeanWeights
    std::vector<double> MeanFatFreeMasses;  // as MeanWeights
    std::vector<double> MeanLegMuscleScores;
    std::vector<double> MeanMuscleMassBalancesA;
    std::vector<double> MeanMuscleMassBalancesL;
    std::vector<int> TestCounts;

    size_t Size() const { return TestCounts.size(); }
};

// `tests` ascending by creation time. A quantity that no test of a period has
// (every quantity of a period without tests, whose count is 0) gets the
// no-value as its mean. Tests dated after today belong to no period.
PeriodStatistics ComputeHistory(const std::vector<CKyrCompleteVavovuTest*>& tests, int kind,
                                platform::TDateTime today, bool metric);
