/*
 * Turns typed and stored numbers into the dialogs' texts and back: Parse trims blanks and tabs,
 * refuses exponent notation, maps commas to points and leaves the rest to
 * platform::NumberFromText. ReadDecimal and IsDecimal both rest on Parse, and OneDecimal writes a
 * comma where the platform writes a point.
 */
#include "measure/MeasureText.h"

#include "platform/NumberText.h"

namespace measure {

namespace {

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Either mark is taken for the decimal point.
bool Parse(const std::string& text, double& value) {
    std::string t = Trimmed(text);
    // "1e3" is refused here, so only plain decimals are read.
    if (t.find_first_of("eE") != std::string::npos) return false;
    for (char& c : t)
        if (c == ',') c = '.';
    const auto read = platform::NumberFromText(t);
    if (read) value = *read;
    return read.has_value();
}

}  // namespace

double ReadDecimal(const std::string& text, double fallback) {
    double value = 0;
    return Parse(text, value) ? value : fallback;
}

bool IsDecimal(const std::string& text) {
    double value = 0;
    return Parse(text, value);
}

std::string OneDecimal(double value) {
    std::string s = platform::FixedNumberText(value, 1);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string General7(double value) { return platform::GeneralNumberText(value, 7); }

std::string WithoutLeadingBlanks(const std::string& text) {
    // Only spaces are skipped here, unlike Trimmed, which also skips tabs.
    const auto begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

}  // namespace measure
