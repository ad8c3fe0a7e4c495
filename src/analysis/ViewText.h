#pragma once
// Numbers and units as the analysis views, their reports and exports show them.
// A quantity that carries the no-value mark is shown as a dash, never as -999.
#include <string>

// The text of a missing quantity.
inline const std::string kNoValueText = "-";

// Fixed notation with one digit after the decimal separator of the C locale
// (the system's once the application has set its locale up).
std::string OneDecimal(double value);
std::string IntegerText(int value);
// Two digits after the separator: the waist-hip ratio, whose bands lie a few
// hundredths apart.
std::string TwoDecimals(double value);
// A BMR held in kJ as whole kilocalories, without the unit.
std::string KcalText(double kilojoules);
// As many digits as the value needs, no trailing zeros.
std::string GeneralNumber(double value);
// "kg" under the metric unit flag, "lbs" under the imperial one.
std::string MassUnit(bool metric);
// A label with its unit: "Gewicht [kg]".
std::string WithUnit(const std::string& label, const std::string& unit);
// A title with its unit: "Gewicht (kg)".
std::string TitleWithUnit(const std::string& title, const std::string& unit);
