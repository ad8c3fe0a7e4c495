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

void AppendTenths(std::string& out, bool negative, long long tenths, char separator) {
    if (negative && tenths != 0) out += '-';
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10).ptr;
    out.append(buffer, end);
    out += separator;
    out += char('0' + tenths % 10);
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

void AppendExportNumber(std::string& out, double value, bool fromFloat, char separator) {
    if (!std::isfinite(value)) return;
    const double magnitude = std::fabs(value);
    if (magnitude < 1e6) {
        // Away from a tie, the product decides; at a tie, the value's shortest
        // decimal form does, so that a float 72.45 is 72.5 as the user typed it.
        const double scaled = magnitude * 10.0;
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        const double tolerance = fromFloat ? scaled * 2e-7 + 1e-9 : scaled * 1e-15 + 1e-12;
        if (std::fabs(fraction - 0.5) > tolerance) {
            AppendTenths(out, value < 0, static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0), separator);
            return;
        }
    }
    if (fromFloat) AppendSlowNumber(out, static_cast<float>(value), separator);
    else AppendSlowNumber(out, value, separator);
}

ExportText::ExportText(ExportFormat format, CellEnd cellEnd)
    : Format_(format), CellEnd_(cellEnd), MassUnit_(platform::LoadStr(format.Metric ? 7027 : 7029)) {}

void ExportText::BeginCell() {
    if (CellEnd_ == CellEnd::Separated) {
        if (PendingLineBreaks > 0) {
            Text_.append(std::size_t(PendingLineBreaks), '\n');
            PendingLineBreaks = 0;
        }
        if (CellsInLine > 0) Text_ += '\t';
    }
    ++CellsInLine;
}

void ExportText::EndCell() {
    if (CellEnd_ == CellEnd::Terminated) Text_ += '\t';
}

void ExportText::EndLine() {
    CellsInLine = 0;
    if (CellEnd_ == CellEnd::Terminated) Text_ += '\n';
    else if (!Text_.empty()) ++PendingLineBreaks;
}

void ExportText::Label(std::string_view text) {
    BeginCell();
    Text_.append(text);
    EndCell();
}

void ExportText::Text(std::string_view text) {
    BeginCell();
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@') &&
        !IsNumberText(text))
        Text_ += '\'';
    for (const char c : text) Text_ += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    EndCell();
}

void ExportText::Empty() {
    BeginCell();
    EndCell();
}

void ExportText::Number(double value) {
    BeginCell();
    AppendExportNumber(Text_, value, false, Format_.DecimalSeparator);
    EndCell();
}

void ExportText::Number(float value) {
    BeginCell();
    AppendExportNumber(Text_, value, true, Format_.DecimalSeparator);
    EndCell();
}

void ExportText::Integer(int value) {
    BeginCell();
    char buffer[16];
    Text_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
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
    Text_ += platform::FormatDateTime("dd.mm.yyyy hh:nn", value);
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

std::string ExportText::Bytes() const {
    std::string bytes;
    bytes.reserve(Text_.size() + Text_.size() / 16);
    std::size_t i = 0;
    while (i < Text_.size()) {
        const unsigned char c = static_cast<unsigned char>(Text_[i]);
        if (c < 0x80) {
            if (c == '\n') bytes += '\r';
            bytes += char(c);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < Text_.size() && static_cast<unsigned char>(Text_[end]) >= 0x80) ++end;
        bytes += platform::Utf8ToCp1252(std::string_view(Text_).substr(i, end - i));
        i = end;
    }
    return bytes;
}
