#pragma once
// The charts of the single-test view's pages, built as plain data from the
// test, its person and the unit flag. Nothing here changes the test.
#include "analysis/ChartData.h"

class CKyrCompleteVavovuTest;

// The items of the segmental page's choice, in order.
enum SegmentalItem { kSegFatPercent = 0, kSegFatMass, kSegFatFreeMass, kSegMuscleMass, kSegImpedance };

class SingleTestCharts {
public:
    SingleTestCharts(const CKyrCompleteVavovuTest& test, bool metric) : test_(test), metric_(metric) {}

    // The chart of a page (SingleTestPage); Kind None for the page without one.
    ChartData ForPage(int page, int segmentalItem) const;

    ChartData ShowImpedance() const;
    ChartData ShowFatPercent() const;
    ChartData ShowFatMass() const;
    ChartData ShowBodyWater() const;
    ChartData ShowBmi() const;
    ChartData ShowBmr() const;
    ChartData ShowHydration() const;
    ChartData ShowVisceral() const;
    ChartData ShowMetabolicAge() const;
    ChartData ShowWaistHipRatio() const;
    ChartData ShowEcwIcw() const;
    ChartData ShowMuscleMass() const;
    ChartData ShowSegmental(int item) const;

    // The first line of every chart's title.
    std::string ChartTitle(const std::string& text) const;

private:
    struct Band {
        std::string Label;
        double Start, End;
        Rgb Colour;
    };
    ChartData BandChart(const std::string& title, const std::string& bottomTitle, double value,
                        const std::vector<Band>& bands) const;
    ChartData Pie(const std::string& title, const PieSlice& first, const PieSlice& second) const;
    PieSlice Slice(int textId, double kg, Rgb colour) const;

    const CKyrCompleteVavovuTest& test_;
    bool metric_;
};
