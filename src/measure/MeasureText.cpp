#include "measure/MeasureText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace measure {

namespace {

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// std::from_chars ignores the locale; the comma becomes a point first.
bool Parse(const std::string& text, double& value) {
    std::string t = Trimmed(text);
    if (t.empty() || t.find_first_of("eE") != std::string::npos) return false;
    for (char& c : t)
        if (c == ',') c = '.';
    if (t.front() == '+') t.erase(0, 1);
    const char* end = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(t.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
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
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    std::string s = buf;
    // snprintf follows LC_NUMERIC: either separator becomes the comma.
    for (char& c : s)
        if (c == '.' || c == ',') c = ',';
    return s;
}

std::string General7(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    std::string s = buf;
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

std::string WithoutLeadingBlanks(const std::string& text) {
    const auto begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

}  // namespace measure
