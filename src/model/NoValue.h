#pragma once
// The marks of a quantity that the analyser did not deliver or nobody entered.
constexpr int kNoValue = -999;
constexpr double kNoValueD = -999.0;
constexpr float kNoValueF = -999.0f;

inline bool HasValue(int v) { return v != kNoValue; }
inline bool HasValue(double v) { return v != kNoValueD; }
inline bool HasValue(float v) { return v != kNoValueF; }

// Analysers without a whole-body impedance, and the manual entry, store 1 for
// it: not measured, shown as missing like the no-value mark.
inline bool ImpedanceMeasured(int ohm) { return HasValue(ohm) && ohm != 1; }
