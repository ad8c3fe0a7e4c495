#include "analysis/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace {

// 1, 2 or 5 times a power of ten, the nearest at or above `step`.
double RoundStep(double step) {
    if (!(step > 0)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= step * (1 - 1e-9)) return m * power;
    return 10 * power;
}

}  // namespace

AxisTicks TicksFor(double lo, double hi, int decimals, int wanted) {
    AxisTicks t;
    t.Decimals = std::max(decimals, 0);
    if (hi < lo) std::swap(lo, hi);
    const double finest = std::pow(10.0, -t.Decimals);
    t.Step = std::max(RoundStep((hi - lo) / std::max(wanted, 1)), finest);
    // The tolerance keeps a bound that is a whole step already (4 ft, 0,93) in place.
    t.Min = std::floor(lo / t.Step + 1e-9) * t.Step;
    t.Max = std::ceil(hi / t.Step - 1e-9) * t.Step;
    if (t.Max <= t.Min) t.Max = t.Min + t.Step;
    return t;
}
