/*
 * Formats numbers and unit labels as text, turning the no-value mark into a dash.
 */
#include "analysis/ViewText.h"

#include "model/Conversions.h"
#include "model/NoValue.h"
#include "platform/StringTable.h"

#include <cstdio>

std::string OneDecimal(double value) {
    // A value is shown only if it passes HasValue and is not the float no-value mark.
    if (!HasValue(value) || value == kNoValueF) return kNoValueText;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

std::string IntegerText(int value) { return HasValue(value) ? std::to_string(value) : kNoValueText; }

std::string TwoDecimals(double value) {
    if (!HasValue(value) || value == kNoValueF) return kNoValueText;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// The kilojoules are converted to kilocalories first, then shown as a whole number.
std::string KcalText(double kilojoules) { return IntegerText(BmrKcal(kilojoules)); }

std::string GeneralNumber(double value) {
    if (!HasValue(value)) return kNoValueText;
    char buf[64];
    // Fifteen significant digits, with trailing zeros dropped: 0.1 gives "0.1", 2.50 gives "2.5".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

std::string MassUnit(bool metric) { return platform::LoadStr(metric ? 7027 : 7029); }

std::string WithUnit(const std::string& label, const std::string& unit) { return label + " [" + unit + "]"; }

std::string TitleWithUnit(const std::string& title, const std::string& unit) {
    return title + " (" + unit + ")";
}
