/*
 * Formats and parses numbers with to_chars and from_chars, which ignore the locale.
 * ReadableNumberText is the exception: it uses snprintf, which follows the locale. CountText
 * groups digits with dots.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

template <typename... Format>
std::string ToChars(double value, Format... format) {
    std::string text(32, '\0');
    // The buffer grows 32, 64, 128 and so on until to_chars reports success.
    for (;;) {  // a fixed 1e300 needs more than 300 characters
        const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, format...);
        if (ec == std::errc()) {
            text.resize(static_cast<std::size_t>(end - text.data()));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

std::string GeneralNumberText(double value, int digits) {
    return ToChars(value, std::chars_format::general, digits);
}

std::string FixedNumberText(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::optional<double> NumberFromText(std::string_view text) {
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // from_chars accepts a leading minus but no plus, so a plus is stripped first. A minus after a
    // plus is then refused, and so are the words "inf" and "nan".
    if (text.empty() || !((text[0] == '-' && !plus) || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
        return std::nullopt;  // "+-1", "inf", "nan"
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "1.5x" fails. A value out of range sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string ReadableNumberText(double value) {
    char text[32];  // "%g" needs at most 13 characters, "-nan" and "-inf" fewer
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string CountText(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 (7 digits), a dot goes before i=1 and i=4, giving "1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace platform
