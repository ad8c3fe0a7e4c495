// What a chart keeps of a long series and of its axis labels: every pixel
// column's highest and lowest point, in their order, for series of every
// shape, and a bounded number of labels that still names every test where few
// are compared.
#include "analysis/ChartData.h"
#include "analysis/ChartThinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace {

struct Shape {
    const char* name;
    int points;
    std::function<double(int)> y;
};

// Per column (as ColumnExtremes places x over [from, to)), the lowest and
// highest y of the given positions.
std::map<int, std::pair<double, double>> ColumnRanges(const std::vector<ChartPoint>& points,
                                                      const std::vector<std::size_t>& positions, double from, double to,
                                                      int columns) {
    std::map<int, std::pair<double, double>> ranges;
    for (const std::size_t i : positions) {
        const int c = std::clamp(int(std::floor((points[i].X - from) / (to - from) * columns)), 0, columns - 1);
        auto [it, fresh] = ranges.try_emplace(c, points[i].Y, points[i].Y);
        it->second.first = std::min(it->second.first, points[i].Y);
        it->second.second = std::max(it->second.second, points[i].Y);
    }
    return ranges;
}

TEST(ChartThinningTest, EveryColumnKeepsItsHighestAndLowestPointInOrder) {
    constexpr int kColumns = 100;
    const Shape shapes[] = {
        {"spikes", 5000, [](int i) { return i == 137 || i == 4000 ? 150.0 : i == 2500 ? -80.0 : 50.0; }},
        {"flat", 5000, [](int) { return 7.0; }},
        {"alternating", 5000, [](int i) { return i % 2 ? 1.0 : -1.0; }},
        {"wave", 3001, [](int i) { return 70 + 8 * std::sin(i * 0.05); }},
        {"a spike at each end", 2000, [](int i) { return i == 0 ? 99.0 : i == 1999 ? -99.0 : 0.0; }},
        {"fewer points than columns", 60, [](int i) { return double(i % 3); }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<ChartPoint> points;
        for (int i = 0; i < shape.points; ++i) points.push_back({double(i), shape.y(i)});
        const double from = -0.5, to = shape.points - 0.5;
        const std::vector<std::size_t> kept = ColumnExtremes(points, from, to, kColumns);

        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_EQ(kept.back(), points.size() - 1);
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());  // each point once
        std::vector<std::size_t> all(points.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        EXPECT_EQ(ColumnRanges(points, kept, from, to, kColumns), ColumnRanges(points, all, from, to, kColumns));
        if (shape.points <= kColumns)
            EXPECT_EQ(kept, all);
        else
            EXPECT_LE(kept.size(), std::size_t(2 * kColumns + 2));
    }
}

TEST(ChartThinningTest, ASeriesWithoutColumnsOrRangeIsKeptWhole) {
    const std::vector<ChartPoint> points = {{0, 1}, {0, 5}, {0, 3}};
    EXPECT_EQ(ColumnExtremes(points, 0, 1, 0).size(), 3u);
    EXPECT_EQ(ColumnExtremes(points, 2, 2, 1).size(), 3u);
    EXPECT_TRUE(ColumnExtremes(std::vector<ChartPoint>{}, 0, 1, 10).empty());
}

// `room`: how many labels the axis has room for.
TEST(ChartThinningTest, AnAxisNamesEveryTestWhereFewAndRoundNumbersWhereMany) {
    const struct {
        std::size_t count;
        std::size_t room;
        std::vector<std::size_t> expected;  // empty: see first/step/size
        std::size_t first, step, size;
    } cases[] = {
        {4, 40, {0, 1, 2, 3}, 0, 0, 0},
        {40, 40, {}, 0, 1, 40},
        {45, 40, {}, 1, 2, 22},          // 2, 4, ... 44
        {600, 40, {}, 19, 20, 30},       // 20, 40, ... 600
        {600, 29, {}, 49, 50, 12},       // 50, 100, ... 600
        {6000, 40, {}, 199, 200, 30},    // 200, 400, ... 6000
        {6000, 1000, {}, 199, 200, 30},  // never more than a few dozen
        {6000, 10, {}, 999, 1000, 6},    // a narrow chart
        {5, 0, {4}, 0, 0, 0},
        {4, 0, {3}, 0, 0, 0},            // no round step leaves one: the last alone
        {1, 0, {0}, 0, 0, 0},
        {0, 40, {}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " positions, room for " + std::to_string(c.room));
        std::vector<std::size_t> asked;
        const std::vector<std::size_t> labelled = ReadableLabels(c.count, [&](std::size_t step) {
            asked.push_back(step);
            return c.count / step <= c.room;
        });
        EXPECT_LE(labelled.size(), std::size_t(kMostAxisLabels));
        for (const std::size_t step : asked) EXPECT_LE(c.count / step, std::size_t(kMostAxisLabels)) << "asked needlessly";
        if (!c.expected.empty()) {
            EXPECT_EQ(labelled, c.expected);
            continue;
        }
        ASSERT_EQ(labelled.size(), c.size);
        for (std::size_t k = 0; k < labelled.size(); ++k) EXPECT_EQ(labelled[k], c.first + k * c.step);
    }
}

}  // namespace
