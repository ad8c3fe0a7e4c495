/*
 * Turns a text grid into tab-separated text and reads a number back out of a cell's text.
 */
#include "analysis/TextGrid.h"

#include <algorithm>
#include <charconv>

std::string TabSeparatedText(const TextGrid& grid) {
    std::string text;
    // An empty grid yields an empty string.
    for (const auto& row : grid) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) text += '\t';
            text += row[c];
        }
        text += "\r\n";
    }
    return text;
}

bool CellNumber(const std::string& cell, double& value) {
    std::string s = cell;
    for (const char* unit : {"kg", "lbs", "Ohm", "%"})
        if (size_t at = s.find(unit); at != std::string::npos) s.erase(at, std::char_traits<char>::length(unit));
    // From here, " 12,5 kg" has become " 12.5 ", and trimming the blanks leaves "12.5".
    std::replace(s.begin(), s.end(), ',', '.');
    const size_t from = s.find_first_not_of(' ');
    const size_t to = s.find_last_not_of(' ');
    if (from == std::string::npos) return false;
    const char* end = s.data() + to + 1;
    const auto [ptr, ec] = std::from_chars(s.data() + from, end, value);
    // The whole trimmed text must parse, so "12.5x" gives false; from_chars reads "." whatever the
    // locale.
    return ec == std::errc() && ptr == end;
}
