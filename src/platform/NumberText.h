#pragma once
// Numbers as text with "." as the decimal point, whatever the process locale.
// The program runs with the desktop's locale, so printf, strtod and their kin
// write and read "," on a German desktop; text that a service, a file or a
// device reads back must not change with it. (What the user reads in views,
// reports and exports follows the regional settings and is formatted there;
// a number named in a message is written by ReadableNumberText.)
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// As "%.*g" in the C locale: at most `digits` significant digits, no trailing
// zeros ("175", "24.69136", "1e+20").
std::string GeneralNumberText(double value, int digits);
// As "%.*f" in the C locale: exactly `decimals` digits after the point.
std::string FixedNumberText(double value, int decimals);
// The finite number that the whole of `text` spells (an optional sign, digits
// with an optional ".", an optional exponent); nothing for any other text or
// one beyond the range of a double.
std::optional<double> NumberFromText(std::string_view text);

// A number named in a message, as the user reads it: "%g" in the process
// locale, so at most six significant digits with the desktop's decimal mark
// ("2,5e+300", "65500,7" on a German desktop), never hundreds of digits.
std::string ReadableNumberText(double value);

// A count named in a message, as a German reader writes it: "20.000".
std::string CountText(std::size_t count);

}  // namespace platform
