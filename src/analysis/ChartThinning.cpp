/*
 * Picks which axis positions get a label by stepping through round intervals.
 */
#include "analysis/ChartThinning.h"

namespace {

// 1, 2, 5, 10, 20, 50, ...
std::size_t NextRoundStep(std::size_t step) {
    std::size_t power = 1;
    while (step >= power * 10) power *= 10;
    const std::size_t digit = step / power;
    return digit == 1 ? 2 * power : digit == 2 ? 5 * power : 10 * power;
}

}  // namespace

std::vector<std::size_t> ReadableLabels(std::size_t count, const std::function<bool(std::size_t step)>& fits) {
    std::size_t step = 1;
    // For 100 positions that always fit: 100 > 40 at step 1 and 50 > 40 at step 2, so step 5
    // labels positions 4, 9, …, 99.
    while (count / step > 1 && (count / step > std::size_t(kMostAxisLabels) || !fits(step))) {
        step = NextRoundStep(step);
        if (count / step == 0) step = count;  // the last position alone
    }
    std::vector<std::size_t> labelled;
    for (std::size_t i = step - 1; i < count; i += step) labelled.push_back(i);
    return labelled;
}
