/*
 * Writes chart numbers with at most one decimal and drops a trailing ".0" or ",0", so "12.0"
 * becomes "12" and "-0.0" becomes "0".
 */
#include "analysis/PointChart.h"

#include "analysis/ViewText.h"

std::string ChartNumber(double value) {
    std::string text = OneDecimal(value);
    const size_t n = text.size();
    if (n > 2 && text[n - 1] == '0' && (text[n - 2] == '.' || text[n - 2] == ',')) text.resize(n - 2);
    if (text == "-0") text = "0";
    return text;
}
