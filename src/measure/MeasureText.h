#pragma once
// Numbers as the measurement dialogs read and write them. Reading accepts ","
// and "." alike and never asks the process locale, so a German desktop and a
// trainer who types a point give the same value.
#include <string>

namespace measure {

// The decimal number in `text` (blanks around it allowed), or `fallback` when
// the text is empty or not a number as a whole ("1.2.3", "abc", "NA").
double ReadDecimal(const std::string& text, double fallback);
// True when `text` holds a number in the sense of ReadDecimal.
bool IsDecimal(const std::string& text);
// Fixed notation with one digit after a decimal comma: "176,2".
std::string OneDecimal(double value);
// At most seven significant digits, "." as separator, no trailing zeros:
// "24.69136", "16", "0.9".
std::string General7(double value);
// The text without its leading blanks.
std::string WithoutLeadingBlanks(const std::string& text);

}  // namespace measure
