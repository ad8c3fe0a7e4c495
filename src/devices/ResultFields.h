#pragma once
// Readers for the values of the analysers' result lines. Numbers on the wire
// always use "." as the decimal mark, so conversion goes through
// std::from_chars: no locale, no process-wide state, safe on any thread.
#include <optional>
#include <string_view>

namespace devices {

// The line without the CR and LF characters that end it (however many of each).
std::string_view StripLineEnd(std::string_view line);

// Strict conversions: optional blanks around, an optional sign, decimal digits
// and, for decimals, at most one "."; no exponent, no hex, no inf or nan.
// Anything else, the empty text included, gives nothing, and so do values
// beyond the range of int (or of float, which the records store decimals in).
std::optional<int> ParseInt(std::string_view text);
std::optional<double> ParseDecimal(std::string_view text);

// The analysers' marker conversions: text that is not a number reads as 1 or 1.0.
int IntOrOne(std::string_view text);
double DecimalOrOne(std::string_view text);

// Positional fields. Each takes the field in front of the first `separator`
// off the front of `line` (field and separator). Without a separator the line
// has no further field: nothing is returned and the line stays as it was.
std::optional<std::string_view> NextTextField(std::string_view& line, char separator);
std::optional<int> NextIntField(std::string_view& line, char separator);       // IntOrOne
std::optional<double> NextFloatField(std::string_view& line, char separator);  // DecimalOrOne

// Keyed fields: the first occurrence of `key` anywhere in the line, one
// character after it skipped (it stands for the separator), and the value up
// to the next `separator` or the end of the line (line end stripped).
// A missing key gives the no-value mark (-999 / -999.0); a value that is not
// a number gives 1 / 1.0.
int IntAfterKey(std::string_view line, char separator, std::string_view key);
double FloatAfterKey(std::string_view line, char separator, std::string_view key);

// How a read value becomes the stored one; all four give a double holding the
// stored value (the int kinds hold a whole number in int range).
enum class ValueKind {
    Int,               // IntAfterKey
    IntAsDecimal,      // IntAfterKey stored in a floating field
    Decimal,           // FloatAfterKey
    DecimalTruncated,  // FloatAfterKey cut toward zero to an int
};
double ReadKeyedValue(std::string_view line, std::string_view key, ValueKind kind);

// A whole-number double (as ReadKeyedValue gives for the int kinds) as an int;
// values outside int range count as unreadable (1).
int ToInt(double value);

}  // namespace devices

namespace devices {

// Which of the two parsers of a model runs: the process-wide unit flag picks
// it. No parser converts units; the two differ only in how some values read.
enum class ResultUnits { Metric, Imperial };

}  // namespace devices
