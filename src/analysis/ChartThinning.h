#pragma once
// What a chart can show of a long series and of its labels. Of the points
// that fall into one pixel column only the lowest and the highest can be told
// apart, and an axis has room for so many labels: drawing more costs time in
// proportion to the series' length and shows nothing more.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

// The positions, in their order, of the points of a series to draw on a chart
// `columns` pixels wide over x from `from` to `to`: per column the lowest and
// the highest point (the first of equal ones), and the series' first and last
// point. Kept in order, a line through them draws every column's stroke as
// the whole series does. A series with no more points than columns is kept
// whole. Point has members X and Y.
template <class Point>
std::vector<std::size_t> ColumnExtremes(const std::vector<Point>& points, double from, double to, int columns) {
    std::vector<std::size_t> kept;
    const std::size_t n = points.size();
    if (columns <= 0 || n <= std::size_t(columns) || !(to > from)) {
        for (std::size_t i = 0; i < n; ++i) kept.push_back(i);
        return kept;
    }
    constexpr std::size_t kNone = std::size_t(-1);
    std::vector<std::size_t> low(std::size_t(columns), kNone), high(std::size_t(columns), kNone);
    for (std::size_t i = 0; i < n; ++i) {
        const double at = std::floor((points[i].X - from) / (to - from) * columns);
        const std::size_t c = std::size_t(std::clamp(at, 0.0, double(columns - 1)));
        if (low[c] == kNone || points[i].Y < points[low[c]].Y) low[c] = i;
        if (high[c] == kNone || points[i].Y > points[high[c]].Y) high[c] = i;
    }
    kept = {0, n - 1};
    for (int c = 0; c < columns; ++c)
        if (low[std::size_t(c)] != kNone) kept.insert(kept.end(), {low[std::size_t(c)], high[std::size_t(c)]});
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The most labels an axis of the analysis charts carries, however wide.
constexpr int kMostAxisLabels = 40;

// Which of `count` labelled positions, in their order, carry their label:
// every k-th from the k-th on, k the smallest of 1, 2, 5, 10, 20, 50, ... for
// which at most kMostAxisLabels remain and `fits(k)` holds, so that test
// numbers read as round numbers. Where not even two labels fit, the last
// position alone.
std::vector<std::size_t> ReadableLabels(std::size_t count, const std::function<bool(std::size_t step)>& fits);
