#pragma once
// The ticks of a chart's value axis. The step is a round number (1, 2 or 5
// times a power of ten) and never finer than the quantity's own rounding, so
// that labels written with that rounding tell every tick apart: a waist-hip
// ratio of 0,93 to 0,94 ticks at 0,92, 0,93, 0,94, 0,95.
struct AxisTicks {
    double Min = 0, Max = 1, Step = 1;
    int Decimals = 1;  // of every label
};

// Ticks over the values from `lo` to `hi` (already widened as the chart
// wants), about `wanted` steps, for a quantity shown with `decimals` digits
// after the separator. The range grows to whole steps.
AxisTicks TicksFor(double lo, double hi, int decimals, int wanted = 5);
