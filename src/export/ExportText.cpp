#include "export/ExportText.h"

#include "model/Conversions.h"
#include "model/NoValue.h"
#include "platform/Cp1252.h"
#include "platform/StringTable.h"

#include <charconv>
#include <cmath>

namespace {

// Rounds the shortest decimal form of a value (digits and a point, no sign)
// half away from zero, at the first decimal or the seventh significant digit,
// whichever comes first.
void AppendRoundedDecimal(std::string& out, std::string_view fixed, bool negative, char separator) {
    const std::size_t point = fixed.find('.');
    std::string digits(fixed.substr(0, point));
    std::size_t pointPos = digits.size();
    if (point != std::string_view::npos) digits.append(fixed.substr(point + 1));
    digits.resize(std::max(digits.size(), pointPos + 1), '0');
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        out += '0';
        out += separator;
        out += '0';
        return;
    }
    const std::size_t keep = std::min(pointPos + 1, firstNonZero + 7);
    const bool up = keep < digits.size() && digits[keep] >= '5';
    for (std::size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
    if (up) {
        std::size_t i = keep;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++pointPos;
        } else {
            ++digits[i - 1];
        }
    }
    std::size_t start = digits.find_first_not_of('0');
    if (start == std::string::npos || start >= pointPos + 1) {
        out += '0';
        out += separator;
        out += '0';
        return;
    }
    if (negative) out += '-';
    if (start >= pointPos) start = pointPos - 1;  // keep one digit before the separator
    if (pointPos == 0) out += '0';
    else out.append(digits, start, pointPos - start);
    out += separator;
    out += digits[pointPos];
}

template <class T>
void AppendSlowNumber(std::string& out, T value, char separator) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc()) return;
    AppendRoundedDecimal(out, std::string_view(buffer, std::size_t(end - buffer)), value < 0, separator);
}

// Exports are mostly numbers: the digits go out in one append.
void AppendTenths(std::string& out, bool negative, long long tenths, char separator) {
    char buffer[32];
    char* p = buffer;
    if (negative && tenths != 0) *p++ = '-';
    p = std::to_chars(p, buffer + sizeof buffer - 2, tenths / 10).ptr;
    *p++ = separator;
    *p++ = char('0' + tenths % 10);
    out.append(buffer, std::size_t(p - buffer));
}

// Two digits with a leading zero.
char* TwoDigits(char* p, int v) {
    *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
    return p;
}

// True for a text that a spreadsheet reads as a plain number, perhaps with a
// unit after a blank ("-1,5", "72,5 kg"): no formula can hide in it.
bool IsNumberText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i == text.size()) return true;
    if (text[i] != ' ') return false;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isalpha(c) || c >= 0x80 || c == ' ' || c == '%' || c == '[' || c == ']' || c == '/'))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// The nearest tenth, a tie going away from zero. The tie is the decimal
// k + 0.5 tenths as the value's own type holds it, so that a float 72.45 (a
// little below 72.45) counts as the tie the user typed. Only for magnitudes
// whose ulp is far below 0.05, where no shorter decimal can sit between.
template <class T>
bool AppendFastNumber(std::string& out, T value, char separator) {
    const T magnitude = std::fabs(value);
    if (!(magnitude < T(131072))) return false;
    const double whole = std::floor(static_cast<double>(magnitude) * 10.0);  // exact for a float
    const T tie = static_cast<T>(whole + 0.5) / T(10);
    const long long tenths = static_cast<long long>(whole) + (magnitude >= tie ? 1 : 0);
    AppendTenths(out, value < 0, tenths, separator);
    return true;
}

}  // namespace

void AppendExportNumber(std::string& out, double value, bool fromFloat, char separator) {
    if (!std::isfinite(value)) return;
    if (fromFloat) {
        const float f = static_cast<float>(value);
        if (!AppendFastNumber(out, f, separator)) AppendSlowNumber(out, f, separator);
    } else if (!AppendFastNumber(out, value, separator)) {
        AppendSlowNumber(out, value, separator);
    }
}

ExportText::ExportText(ExportFormat format, CellEnd cellEnd)
    : Format_(format), CellEnd_(cellEnd), MassUnit_(platform::LoadStr(format.Metric ? 7027 : 7029)) {}

void ExportText::EndLine() {
    CellsInLine = 0;
    if (CellEnd_ == CellEnd::Terminated) Bytes_ += "\r\n";
    else if (!Bytes_.empty()) ++PendingLineBreaks;
}

void ExportText::Label(std::string_view text) {
    BeginCell();
    AppendCp1252(text);
    EndCell();
}

void ExportText::Text(std::string_view text) {
    BeginCell();
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@') &&
        !IsNumberText(text))
        Bytes_ += '\'';
    const std::size_t start = Bytes_.size();
    AppendCp1252(text);
    for (std::size_t i = start; i < Bytes_.size(); ++i)
        if (Bytes_[i] == '\t' || Bytes_[i] == '\r' || Bytes_[i] == '\n') Bytes_[i] = ' ';
    EndCell();
}

void ExportText::Empty() {
    BeginCell();
    EndCell();
}

void ExportText::Number(double value) {
    BeginCell();
    AppendExportNumber(Bytes_, value, false, Format_.DecimalSeparator);
    EndCell();
}

void ExportText::Number(float value) {
    BeginCell();
    AppendExportNumber(Bytes_, value, true, Format_.DecimalSeparator);
    EndCell();
}

void ExportText::Integer(int value) {
    BeginCell();
    char buffer[16];
    Bytes_.append(buffer, std::size_t(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
    EndCell();
}

void ExportText::Mass(double kilograms) {
    if (Format_.Metric) Number(kilograms);
    else Number(KgToLb(static_cast<float>(kilograms)));
}

void ExportText::Mass(float kilograms) {
    if (Format_.Metric) Number(kilograms);
    else Number(KgToLb(kilograms));
}

void ExportText::Energy(double kilojoules) {
    if (!std::isfinite(kilojoules) || std::fabs(kilojoules) > 2e9) return Empty();
    Number(KJToKcal(static_cast<int>(kilojoules)));
}

void ExportText::Ratio(double waist, double hip) {
    if (!HasValue(waist) || !HasValue(hip) || !(hip > 0)) return Empty();
    Number(waist / hip);
}

void ExportText::DateTimeMinutes(platform::TDateTime value) {
    BeginCell();
    const platform::DateParts d = platform::Decode(value);
    char buffer[24];
    char* p = TwoDigits(buffer, d.day);
    *p++ = '.';
    p = TwoDigits(p, d.month);
    *p++ = '.';
    p = TwoDigits(TwoDigits(p, d.year / 100), d.year % 100);
    *p++ = ' ';
    p = TwoDigits(p, d.hour);
    *p++ = ':';
    p = TwoDigits(p, d.minute);
    Bytes_.append(buffer, std::size_t(p - buffer));
    EndCell();
}

void ExportText::NumberOrEmpty(double value) {
    if (HasValue(value)) Number(value);
    else Empty();
}

void ExportText::IntegerOrEmpty(int value) {
    if (HasValue(value)) Integer(value);
    else Empty();
}

void ExportText::MassOrEmpty(double kilograms) {
    if (HasValue(kilograms)) Mass(kilograms);
    else Empty();
}

void ExportText::AppendCp1252(std::string_view utf8) {
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            Bytes_ += platform::Utf8ToCp1252(utf8);
            return;
        }
    }
    Bytes_.append(utf8);
}

std::string ExportText::Utf8() const {
    std::string text = platform::Cp1252ToUtf8(Bytes_);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}
