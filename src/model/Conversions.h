#pragma once
// Unit conversions between the metric values that records hold and the imperial
// units that input, display, reports and exports use under the imperial unit flag.
// The factors are the program's own (2.545 cm per inch one way, 0.454 kg per
// pound): stored data was entered with them, so they must not be "corrected".
// Every function passes the no-value mark through unchanged, so a missing
// quantity stays missing instead of turning into a plausible-looking number.

// Whole centimetres from feet and inches, at 2.545 cm per inch, cut toward zero.
int FeetInchesToCm(int feet, int inches);
// Feet and the nearest whole inch from centimetres (30.48 cm per foot, 2.54 cm per
// inch); 12 inches carry into the next foot. Not the exact inverse of FeetInchesToCm.
void CmToFeetInches(int centimetres, int& feet, int& inches);
float KgToLb(float kilograms);
float LbToKg(float pounds);
// Callers pass a BMR cut to whole kilojoules.
float KJToKcal(int kilojoules);
// A BMR held in kJ as it is shown everywhere: whole kilocalories, the unit it is
// typed in (a typed 1798 kcal reads 1798 again); kNoValue when missing.
int BmrKcal(double kilojoules);
