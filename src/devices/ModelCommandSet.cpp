/*
 * Builds the command texts that carry a person's data to an analyser, and filters the lines it
 * sends back, from the per-model formats of ModelCommandSet. FixedPoint does the rounding for the
 * clothes weight. HeightCommand turns centimetre text into whole inches for imperial models.
 * AgeValue clamps the completed years so AgeCommand can send them as two digits.
 */
#include "devices/ModelCommandSet.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace devices {

std::string FixedPoint(double value, int decimals) {
    // Correctly rounded with ample digits first, then cut by hand with halves
    // going away from zero; no locale is involved.
    char buf[64];
    // Six extra digits let to_chars round the binary value first. 2.345 with two decimals prints
    // "2.34500000", whose '5' then rounds the kept "2.34" up to "2.35".
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::fixed, decimals + 6);
    std::string digits(buf, r.ptr);
    const std::size_t point = digits.find('.');
    std::string kept = digits.substr(0, point + 1 + static_cast<std::size_t>(decimals));
    // A carry runs left over '9's and skips the point: 9.96 with one decimal keeps "9.9", and the
    // carry makes it "10.0" once the leading '1' is inserted.
    if (digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '.') continue;
            if (kept[static_cast<std::size_t>(i)] != '9') {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
            kept[static_cast<std::size_t>(i)] = '0';
        }
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    if (decimals == 0) kept.pop_back();  // the point
    // A value that rounds to all zeros gets no sign, so -0.04 with one decimal gives "0.0".
    const bool zero = kept.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + kept;
}

std::string ClothesWeightCommand(const ClothesWeightFormat& f, float kilograms) {
    std::string weight = FixedPoint(kilograms, f.decimals);
    if (static_cast<int>(weight.size()) < f.padTo)
        weight.insert(0, static_cast<std::size_t>(f.padTo) - weight.size(), '0');
    // zeroBelowTen tests the unrounded kilograms, so 9.96 at one decimal still gets the extra "0"
    // before "10.0".
    return std::string(f.prefix) + (f.zeroBelowTen && kilograms < 10.0f ? "0" : "") + weight;
}

std::string HeightCommand(const HeightFormat& f, const std::string& centimetres, bool metric,
                          bool unitsRejected) {
    const bool inches = !metric && (f.imperial == HeightFormat::Inches ||
                                    (f.imperial == HeightFormat::InchesUnlessUnitsRejected &&
                                     !unitsRejected));
    if (!inches) return f.metricPrefix + centimetres + f.metricSuffix;
    int cm = 0;
    const auto r = std::from_chars(centimetres.data(), centimetres.data() + centimetres.size(), cm);
    // Text that is not wholly an integer falls back to 170 cm.
    if (r.ec != std::errc() || r.ptr != centimetres.data() + centimetres.size()) cm = 170;
    const long double perInch = 1.0L / 2.545L;
    // An inch counts as 2.545 cm, and the result is rounded half up: 180 cm gives 70.73 + 0.5,
    // which truncates to 71 and is sent as "71.0".
    const auto in = static_cast<long long>(static_cast<long double>(cm) * perInch + 0.5L);
    return f.inchPrefix + std::to_string(in) + ".0";
}

int AgeValue(platform::TDateTime birthDate, platform::TDateTime today, int minimum) {
    return std::min(std::max(platform::CompletedYears(birthDate, today), minimum), 99);
}

std::optional<std::string> AgeCommand(const std::string& birthDate, platform::TDateTime today,
                                      int minimum) {
    platform::TDateTime birth = 0;
    if (!platform::TryStrToDate(birthDate, birth)) return std::nullopt;
    const int value = AgeValue(birth, today, minimum);
    // For example, an age value of 7 gives "D407".
    return std::string("D4") + static_cast<char>('0' + value / 10) +
           static_cast<char>('0' + value % 10);
}

bool FilterResultLine(LineFilter filter, std::string& line) {
    const auto has = [&](const char* part) { return line.find(part) != std::string::npos; };
    bool accepted = true;
    switch (filter) {
        case LineFilter::AcceptAll: return true;
        case LineFilter::CutFromBrace: {
            const std::size_t brace = line.find('{');
            if (brace == std::string::npos) {
                accepted = false;
                break;
            }
            line.erase(0, brace);
            // Drops the last character: "ab{x,y}" followed by one line-end byte becomes "{x,y}".
            line.pop_back();  // the line end that closed the line on the wire
            return true;
        }
        case LineFilter::Brace: accepted = has("{"); break;
        case LineFilter::BraceAndChecksum: accepted = has("{") && has(",CS,"); break;
        case LineFilter::WeightStageOrRecord:
            accepted = has("kg") || has("Z") || (has("{") && has(",CS,"));
            break;
    }
    // A rejected line reads the same "NULL" that marks no line at all.
    if (!accepted) line = Comrap::kNoLine;
    return accepted;
}

}  // namespace devices
