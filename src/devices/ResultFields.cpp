/*
 * Turns the text of analyser result fields into numbers without any locale. A shared trim-and-sign
 * step feeds the strict int and decimal parsers, and the OrOne wrappers turn their failure into 1.
 * Two families of readers build on these. The positional readers cut a string_view field by field
 * from its front. The keyed readers find a key and read the value after it, and ReadKeyedValue
 * chooses among them by ValueKind.
 */
#include "devices/ResultFields.h"

#include "model/NoValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace devices {

namespace {

// Only spaces and tabs count as blanks; text made only of blanks becomes the empty view.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits off a leading sign; "+" is dropped, "-" kept for from_chars.
std::string_view NumberBody(std::string_view text, bool& negative) {
    text = TrimBlanks(text);
    // The sign is noted before it is removed, so "-12" gives body "12" and negative true, while
    // "+12" gives "12" and false.
    negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return text;
}

bool AllDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    // Empty text fails, so a lone sign or a blank field is never read as zero.
    return !text.empty();
}

}  // namespace

std::string_view StripLineEnd(std::string_view line) {
    // Removes any run of trailing CR and LF characters, so "12,3\r\n\r\n" becomes "12,3"; a line
    // made only of them becomes empty.
    const auto last = line.find_last_not_of("\r\n");
    return last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
}

std::optional<int> ParseInt(std::string_view text) {
    bool negative = false;
    const auto digits = NumberBody(text, negative);
    if (!AllDigits(digits)) return std::nullopt;
    // The value is parsed as long long and unsigned, then negated and range-checked. For example,
    // "-2147483648" reads as 2147483648, becomes -2147483648 and still fits int.
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits were already checked, so this fails mainly on a value too large even for long
    // long.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> ParseDecimal(std::string_view text) {
    bool negative = false;
    const auto body = NumberBody(text, negative);
    const auto point = body.find('.');
    const auto whole = body.substr(0, point);
    const auto fraction = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    // A field with a "." needs digits on at least one side of it; ".5" and "5." pass this check.
    if (whole.empty() && fraction.empty()) return std::nullopt;  // "", ".", "-"
    if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction)))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != body.data() + body.size()) return std::nullopt;
    // The negated test also rejects NaN, because every comparison with NaN is false.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
    return negative ? -value : value;
}

int IntOrOne(std::string_view text) { return ParseInt(text).value_or(1); }

double DecimalOrOne(std::string_view text) { return ParseDecimal(text).value_or(1.0); }

std::optional<std::string_view> NextTextField(std::string_view& line, char separator) {
    const auto at = line.find(separator);
    // Only a field followed by a separator is returned, so a last field without a trailing
    // separator is never consumed here.
    if (at == std::string_view::npos) return std::nullopt;
    const auto field = line.substr(0, at);
    // The separator goes too, so the next call starts at the following field.
    line.remove_prefix(at + 1);
    return field;
}

std::optional<int> NextIntField(std::string_view& line, char separator) {
    const auto field = NextTextField(line, separator);
    if (!field) return std::nullopt;
    return IntOrOne(*field);
}

std::optional<double> NextFloatField(std::string_view& line, char separator) {
    const auto field = NextTextField(line, separator);
    if (!field) return std::nullopt;
    return DecimalOrOne(*field);
}

namespace {

// The value text of `key`, or nothing when the key is not in the line.
std::optional<std::string_view> ValueAfterKey(std::string_view line, char separator,
                                              std::string_view key) {
    const auto body = StripLineEnd(line);
    const auto at = body.find(key);
    if (key.empty() || at == std::string_view::npos) return std::nullopt;
    // For key "W" in "A,1,W,72.5,B,2" the value starts after "W,", giving "72.5" up to the next
    // comma.
    const auto start = at + key.size() + 1;  // the character after the key is the separator
    // A key at the very end of the line gives an empty value, which the callers then read as 1.
    if (start >= body.size()) return std::string_view{};
    const auto rest = body.substr(start);
    return rest.substr(0, rest.find(separator));
}

}  // namespace

int IntAfterKey(std::string_view line, char separator, std::string_view key) {
    const auto value = ValueAfterKey(line, separator, key);
    return value ? IntOrOne(*value) : kNoValue;
}

double FloatAfterKey(std::string_view line, char separator, std::string_view key) {
    const auto value = ValueAfterKey(line, separator, key);
    return value ? DecimalOrOne(*value) : kNoValueD;
}

int ToInt(double value) {
    // NaN and values beyond int fail this test and become 1, so the cast below never goes out of
    // range.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
        return 1;
    return static_cast<int>(value);
}

double ReadKeyedValue(std::string_view line, std::string_view key, ValueKind kind) {
    switch (kind) {
    case ValueKind::Int:
    case ValueKind::IntAsDecimal:
        // Both int kinds return the int as a double; a missing key passes -999 through unchanged.
        return IntAfterKey(line, ',', key);
    case ValueKind::Decimal:
        return FloatAfterKey(line, ',', key);
    case ValueKind::DecimalTruncated:
        // Cuts toward zero, so 72.9 becomes 72 and -3.7 becomes -3; the missing-key value -999.0
        // stays -999.
        return ToInt(std::trunc(FloatAfterKey(line, ',', key)));
    }
    // Reached only for a value outside the four enumerators.
    return kNoValueD;
}

}  // namespace devices
