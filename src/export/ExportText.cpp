/*
 * Builds the bytes of an export file: Windows-1252 cells separated by tabs and lines ended by CR
 * LF. The line end is written at once under CellEnd::Terminated, and otherwise only counted and
 * written before the next cell. Cell writers take their room from BeginCell and close it with
 * EndCell. Numbers go to one decimal with the format's separator, through the inline fast path
 * below 131072 or otherwise by rounding their shortest decimal form. Texts that start like a
 * formula get a leading apostrophe. Texts made by Part are filled apart and joined by Append as
 * set-aside pieces, which Bytes merges into one string.
 */
#include "export/ExportText.h"

#include "model/Conversions.h"
#include "model/NoValue.h"
#include "platform/Cp1252.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// Rounds the shortest decimal form of a value (digits and a point, no sign)
// half away from zero, at the first decimal or the seventh significant digit,
// whichever comes first.
void AppendRoundedDecimal(std::string& out, std::string_view fixed, bool negative, char separator) {
    // The digits are gathered without the point, and pointPos marks where it stood. For example,
    // "123456789.25" gives "12345678925" with pointPos 9.
    const std::size_t point = fixed.find('.');
    std::string digits(fixed.substr(0, point));
    std::size_t pointPos = digits.size();
    if (point != std::string_view::npos) digits.append(fixed.substr(point + 1));
    // A whole number such as "17" becomes "170", so the digit after the separator always exists.
    digits.resize(std::max(digits.size(), pointPos + 1), '0');
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    // A value of all zeros is written "0,0" (with the format's separator) and never gets a sign.
    if (firstNonZero == std::string::npos) {
        out += '0';
        out += separator;
        out += '0';
        return;
    }
    // keep is the index of the first dropped digit. For "123456789.25" it is min(10, 7) = 7, so
    // seven significant digits stay and the value becomes "123456800,0".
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
    // A value that rounds to zero, such as "0.04", is written "0,0" without a sign even when it
    // was negative.
    if (start == std::string::npos || start >= pointPos + 1) {
        out += '0';
        out += separator;
        out += '0';
        return;
    }
    if (negative) out += '-';
    // When the whole part is zero, as in "0.05" rounding to "010" with pointPos 1, one leading
    // zero is kept, giving "0,1".
    if (start >= pointPos) start = pointPos - 1;  // keep one digit before the separator
    if (pointPos == 0) out += '0';
    else out.append(digits, start, pointPos - start);
    out += separator;
    out += digits[pointPos];
}

template <class T>
void AppendSlowNumber(std::string& out, T value, char separator) {
    // The fixed form of the largest finite double has 309 digits before the point, so 400 bytes
    // hold any value that reaches here.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    // If the conversion fails, nothing is appended.
    if (ec != std::errc()) return;
    AppendRoundedDecimal(out, std::string_view(buffer, std::size_t(end - buffer)), value < 0, separator);
}

// Two digits with a leading zero.
char* TwoDigits(char* p, int v) {
    *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
    // Only the last two decimal digits of v are written, and the returned end lets calls chain.
    return p;
}

// True for a text that a spreadsheet reads as a plain number, perhaps with a
// unit after a blank ("-1,5", "72,5 kg"): no formula can hide in it.
bool IsNumberText(std::string_view text) {
    // For example, "-1,5", "72,5 kg" and "12 [%]" pass, while "-", "=A1" and "-1+2" fail.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // At least one digit must follow the optional sign.
    if (i == digits) return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i == text.size()) return true;
    // After the number, only a blank may begin the unit part. From there on only letters, bytes of
    // 0x80 and above, blanks, '%', '[', ']' and '/' are allowed.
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

template <class T>
void AppendNumber(std::string& out, T value, char separator) {
    // Below 131072 the inline integer rounding applies. Above it, only finite values are written,
    // so NaN and infinities append nothing and leave the cell empty.
    if (IsFastNumber(value)) {
        // Nine bytes hold the longest fast result: below 131072 the tenths stay under 1310720,
        // which is seven digits, plus a sign and the separator.
        char buffer[kFastNumberBytes];
        out.append(buffer, std::size_t(WriteFastNumber(buffer, value, separator) - buffer));
    } else if (std::isfinite(value)) {
        AppendSlowNumber(out, value, separator);
    }
}

// Copies a text as Windows-1252 to `out` (room for utf8.size() bytes); ASCII,
// the common case, needs no conversion.
char* CopyCp1252(std::string_view utf8, char* out) {
    // ASCII bytes are copied as they are until the first byte of 0x80 or above. The rest of the
    // text, from that byte on, goes to the platform converter, whose end pointer is returned.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) return platform::Utf8ToCp1252(utf8.substr(i), out);
        *out++ = utf8[i];
    }
    return out;
}

// A text that begins like a formula and is no plain number.
bool NeedsQuote(std::initializer_list<std::string_view> parts) {
    // Only the first non-empty part's first character decides whether to look further. The check
    // of IsNumberText then runs on all the parts joined, so "-1,5" stays unquoted while "=SUM(A1)"
    // and "-abc" get quoted. When every part is empty, the answer is false.
    for (const std::string_view part : parts) {
        if (part.empty()) continue;
        if (part[0] != '=' && part[0] != '+' && part[0] != '-' && part[0] != '@') return false;
        std::string text;
        for (const std::string_view p : parts) text += p;
        return !IsNumberText(text);
    }
    return false;
}

}  // namespace

// With fromFloat the value is narrowed back to float, so the rounding reads the float's bits and a
// float 72.45 widened to double still counts as the tie.
void AppendExportNumber(std::string& out, double value, bool fromFloat, char separator) {
    if (fromFloat) AppendNumber(out, static_cast<float>(value), separator);
    else AppendNumber(out, value, separator);
}

// The mass unit text is loaded once, from string 7027 when metric and 7029 otherwise.
ExportText::ExportText(ExportFormat format, CellEnd cellEnd)
    : Format_(format), CellEnd_(cellEnd), MassUnit_(platform::LoadStr(format.Metric ? 7027 : 7029)) {}

// Room grows by at least 64 KiB at a time, so small cells resize the buffer only once per step.
// Size_ is left as it was.
void ExportText::MakeRoom(std::size_t bytes) {
    // In steps small enough to stay in the cache while cells fill them.
    constexpr std::size_t kStep = 64 * 1024;
    Bytes_.resize(Size_ + std::max(bytes, kStep));
}

// The room covers the content, two bytes for each pending line end and one tab. Pending line ends
// are written first, and the tab only between cells of a line, so the returned pointer is where
// the content starts.
char* ExportText::BeginSeparatedCell(std::size_t content) {
    char* p = Room(content + 2 * std::size_t(PendingLineBreaks) + 1);
    for (; PendingLineBreaks > 0; --PendingLineBreaks) {
        *p++ = '\r';
        *p++ = '\n';
    }
    if (CellsInLine > 0) *p++ = '\t';
    ++CellsInLine;
    BegunCell = true;
    return p;
}

// Under Terminated the CR LF goes in at once. Otherwise the line end is only counted while
// HoldsBytes() is true, and it reaches the bytes only before a later cell or appended part, so the
// text does not end with one.
void ExportText::EndLine() {
    CellsInLine = 0;
    if (CellEnd_ == CellEnd::Terminated) {
        char* p = Room(2);
        p[0] = '\r';
        p[1] = '\n';
        Size_ += 2;
    } else if (HoldsBytes()) {
        ++PendingLineBreaks;
    }
}

// The part starts empty, with this text's format and cell end. GoesOn records whether this text
// held bytes when the part was made.
ExportText ExportText::Part() const {
    ExportText part(Format_, CellEnd_);
    part.GoesOn = HoldsBytes();
    return part;
}

// A part that wrote nothing passes on only its counted line ends.
void ExportText::Append(ExportText&& part) {
    if (part.Size_ == 0 && part.Written_.empty() && !part.BegunCell) {
        PendingLineBreaks += part.PendingLineBreaks;
        return;
    }
    // The bytes so far and the line ends pending before the part are set
    // aside as a piece, and the part's buffer goes on from there.
    char* p = Room(2 * std::size_t(PendingLineBreaks));
    for (; PendingLineBreaks > 0; --PendingLineBreaks) {
        *p++ = '\r';
        *p++ = '\n';
    }
    Size_ = std::size_t(p - Bytes_.data());
    Bytes_.resize(Size_);
    if (Size_ > 0) Written_.push_back(std::move(Bytes_));
    for (std::string& piece : part.Written_) Written_.push_back(std::move(piece));
    // The part's bytes are not copied: its pieces are moved over and its buffer becomes this
    // text's live buffer, carrying its line state with it.
    Bytes_ = std::move(part.Bytes_);
    Size_ = part.Size_;
    PendingLineBreaks = part.PendingLineBreaks;
    CellsInLine = part.CellsInLine;
    BegunCell = BegunCell || part.BegunCell;
}

// Cutting the buffer to Size_ drops the spare room MakeRoom added. After one or more Append calls,
// the pieces are joined once into a single string, so later calls return it directly.
const std::string& ExportText::Bytes() const {
    Bytes_.resize(Size_);
    if (!Written_.empty()) {
        const std::vector<std::string_view> pieces = Pieces();
        std::size_t size = 0;
        for (const std::string_view piece : pieces) size += piece.size();
        std::string whole;
        whole.reserve(size);
        for (const std::string_view piece : pieces) whole += piece;
        Bytes_ = std::move(whole);
        Size_ = Bytes_.size();
        Written_.clear();
    }
    return Bytes_;
}

// The set-aside pieces come first, then the live buffer's written bytes. The views point into the
// text's own strings.
std::vector<std::string_view> ExportText::Pieces() const {
    std::vector<std::string_view> pieces(Written_.begin(), Written_.end());
    pieces.emplace_back(Bytes_.data(), Size_);
    return pieces;
}

// The bytes go in as they are, with no code-page conversion, quoting or replacement.
void ExportText::Cell(std::string_view bytes) {
    char* p = BeginCell(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p);
    EndCell(p + bytes.size());
}

// Labels are converted to Windows-1252 but not quoted, and their tabs and line breaks are kept.
void ExportText::Label(std::string_view text) { EndCell(CopyCp1252(text, BeginCell(text.size()))); }

// The extra byte leaves room for the apostrophe that NeedsQuote may ask for.
void ExportText::Text(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    char* p = BeginCell(size + 1);
    if (NeedsQuote(parts)) *p++ = '\'';
    char* const start = p;
    for (const std::string_view part : parts) p = CopyCp1252(part, p);
    // Tabs, CRs and LFs become blanks, so the text stays one cell on one line.
    for (char* c = start; c < p; ++c)
        if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
    EndCell(p);
}

// An empty cell still writes its tab and any pending line ends.
void ExportText::Empty() { EndCell(BeginCell(0)); }

// The number is built in a temporary string and then copied in as a raw cell.
template <class T>
void ExportText::SlowNumberCell(T value) {
    std::string text;
    AppendNumber(text, value, Format_.DecimalSeparator);
    Cell(text);
}

template void ExportText::SlowNumberCell(float);
template void ExportText::SlowNumberCell(double);

// Eleven bytes hold "-2147483648", the longest 32-bit int.
void ExportText::Integer(int value) {
    char* p = BeginCell(11);
    EndCell(std::to_chars(p, p + 11, value).ptr);
}

// In non-metric exports the kilograms are narrowed to float before KgToLb.
void ExportText::Mass(double kilograms) {
    if (Format_.Metric) Number(kilograms);
    else Number(KgToLb(static_cast<float>(kilograms)));
}

void ExportText::Mass(float kilograms) {
    if (Format_.Metric) Number(kilograms);
    else Number(KgToLb(kilograms));
}

// A value that is not finite, or is beyond 2e9 in size, gives an empty cell. The bound keeps the
// cast within a 32-bit int. The cast drops the fraction toward zero before KJToKcal, so 7000.9 kJ
// converts as 7000.
void ExportText::Energy(double kilojoules) {
    if (!std::isfinite(kilojoules) || std::fabs(kilojoules) > 2e9) return Empty();
    Number(KJToKcal(static_cast<int>(kilojoules)));
}

void ExportText::Ratio(double waist, double hip) {
    // The !(hip > 0) test also catches a NaN hip, so a zero, negative or NaN hip gives an empty
    // cell rather than a division.
    if (!HasValue(waist) || !HasValue(hip) || !(hip > 0)) return Empty();
    Number(waist / hip);
}

// The layout is always "dd.mm.yyyy hh:nn", sixteen bytes, whatever the format's pictures say. The
// year is written as two digit pairs.
void ExportText::DateTimeMinutes(platform::TDateTime value) {
    const platform::DateParts d = platform::Decode(value);
    char* p = TwoDigits(BeginCell(16), d.day);
    *p++ = '.';
    p = TwoDigits(p, d.month);
    *p++ = '.';
    p = TwoDigits(TwoDigits(p, d.year / 100), d.year % 100);
    *p++ = ' ';
    p = TwoDigits(p, d.hour);
    *p++ = ':';
    EndCell(TwoDigits(p, d.minute));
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

// The bytes are turned back into UTF-8, and the CR of each CR LF pair is dropped. A lone CR is
// kept.
std::string ExportText::Utf8() const {
    std::string text = platform::Cp1252ToUtf8(Bytes());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

namespace {

// Each run of one pattern letter becomes what `picture` makes of its letter
// and length (nothing: dropped); quoted text is dropped, other characters are
// kept. Blanks left at either end are cut.
template <class Picture>
std::string PictureOf(const std::string& pattern, Picture picture) {
    // An unclosed quote drops the rest of the pattern.
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const std::size_t close = pattern.find('\'', i + 1);
            i = close == std::string::npos ? pattern.size() : close + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // For example, "h:mm tt" maps to "h", ":", "nn", " " and "" for the time picture, and the
        // trim then leaves "h:nn".
        if (std::isalpha(static_cast<unsigned char>(c))) out += picture(c, run);
        else out.append(run, c);
        i += run;
    }
    const auto first = out.find_first_not_of(' ');
    // A pattern that leaves only blanks or nothing gives an empty picture.
    return first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

ExportFormat RegionalExportFormat(char decimalSeparator, const std::string& shortDatePattern,
                                  const std::string& longTimePattern, bool metric) {
    ExportFormat format{decimalSeparator, metric};
    // A pattern with a month name (MMM or longer) falls back to the numeric ISO-style picture.
    if (shortDatePattern.find("MMM") != std::string::npos) {
        format.DatePicture = "yyyy-mm-dd";
    } else {
        // Any run of y becomes "yyyy", so "d/M/yy" gives "d/m/yyyy".
        format.DatePicture = PictureOf(shortDatePattern, [](char c, std::size_t run) -> std::string {
            switch (c) {
            case 'd': return run >= 2 ? "dd" : "d";
            case 'M': return run >= 2 ? "mm" : "m";
            case 'y': return "yyyy";
            default: return {};
            }
        });
    }
    format.TimePicture = PictureOf(longTimePattern, [](char c, std::size_t run) -> std::string {
        switch (c) {
        case 'H':
        case 'h': return run >= 2 ? "hh" : "h";
        case 'm': return run >= 2 ? "nn" : "n";
        case 's': return run >= 2 ? "ss" : "s";
        default: return {};  // AM/PM, zone: the hour counts to 23
        }
    });
    // An empty result, whether from a pattern without date or time letters or from an empty
    // pattern, falls back to a fixed picture.
    if (format.DatePicture.empty()) format.DatePicture = "yyyy-mm-dd";
    if (format.TimePicture.empty()) format.TimePicture = "hh:nn:ss";
    return format;
}
