/*
 * Converts between the metric values that records hold and imperial units, using the program's own
 * factors. Each function returns the no-value mark when its input is missing. BmrKcal cuts a BMR
 * to whole kilojoules, passes it through KJToKcal, then rounds to the nearest whole kilocalorie.
 */
#include "model/Conversions.h"

#include <cmath>

#include "model/NoValue.h"

int FeetInchesToCm(int feet, int inches) {
    if (feet == kNoValue || inches == kNoValue) return kNoValue;
    // The product passes through single precision before it is cut, as it always has.
    const float cm = static_cast<float>((12 * feet + inches) * 2.545);
    return static_cast<int>(cm);
}

void CmToFeetInches(int centimetres, int& feet, int& inches) {
    if (centimetres == kNoValue) {
        feet = kNoValue;
        inches = kNoValue;
        return;
    }
    feet = static_cast<int>(centimetres * 0.0328083989501312);
    // The remainder after whole feet is rounded half up: 182 cm gives 5 ft with 29.6 cm left,
    // about 11.65 in, which rounds to 12 and carries below to 6 ft 0 in.
    inches = static_cast<int>((centimetres - feet * 30.48) * 0.393700787401575 + 0.5);
    if (inches == 12) {
        ++feet;
        inches = 0;
    }
}

float KgToLb(float kilograms) {
    if (kilograms == kNoValueF) return kNoValueF;
    return static_cast<float>(kilograms * 2.2026431718061673);
}

float LbToKg(float pounds) {
    if (pounds == kNoValueF) return kNoValueF;
    return static_cast<float>(pounds * 0.454);
}

int BmrKcal(double kilojoules) {
    if (kilojoules == kNoValueD) return kNoValue;
    return static_cast<int>(std::lround(KJToKcal(static_cast<int>(std::trunc(kilojoules)))));
}

float KJToKcal(int kilojoules) {
    if (kilojoules == kNoValue) return kNoValueF;
    return static_cast<float>(kilojoules * 0.2390057361376673);
}
