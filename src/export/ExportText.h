#pragma once
// The text of one export file, built whole in memory cell by cell. Every
// layout writes through this one writer, so the cell rules (numbers, masses,
// energy, ratios, dates, texts, empty cells) and the line ends are the same in
// every file; the layouts differ only in the columns they list.
#include "export/ExportNumber.h"
#include "platform/DateTime.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// How numbers, dates and units look in one export: the decimal separator and
// the date and time pictures are handed in (the user's regional ones, or the
// browser export's fixed ones), never switched for the whole process.
struct ExportFormat {
    char DecimalSeparator = '.';
    bool Metric = true;  // masses in kg; imperial: lbs
    std::string DatePicture = "dd.mm.yyyy";  // platform::FormatDateTime's letters
    std::string TimePicture = "hh:nn:ss";
};

// The format of the regional settings: their decimal separator, and their
// short date and long time patterns (Unicode letters, as Qt gives them:
// "dd.MM.yy", "M/d/yy", "h:mm:ss AP t") turned into pictures. A date always
// gets four digits of its year; a pattern with month names gives the ISO form
// "yyyy-mm-dd", which every spreadsheet reads as the same day; times are
// written on the 24-hour clock, without zone.
ExportFormat RegionalExportFormat(char decimalSeparator, const std::string& shortDatePattern,
                                  const std::string& longTimePattern, bool metric);

class ExportText {
public:
    // Separated: a TAB between the cells of a line, a line break between lines
    //            and none after the last line.
    // Terminated: a TAB after every cell, a line break after every line.
    enum class CellEnd { Separated, Terminated };

    ExportText(ExportFormat format, CellEnd cellEnd);

    const ExportFormat& Format() const { return Format_; }
    // "kg" or "lbs" by the unit flag.
    const std::string& MassUnit() const { return MassUnit_; }

    // A fixed text of the layout (a header, a caption from the string table).
    void Label(std::string_view text);
    // A name, note or view text. A TAB, CR or LF becomes a blank, so columns
    // never shift; a leading "=", "+", "-" or "@" gets a "'" in front, so a
    // spreadsheet never runs it as a formula (a plain number stays as it is).
    void Text(std::string_view text) { Text({text}); }
    // The parts as one text, so that a name made of several needs no string
    // of its own for every row.
    void Text(std::initializer_list<std::string_view> parts);
    void Empty();
    // One digit after the decimal separator, rounded half away from zero
    // (72.45 gives 72.5, -0.04 gives 0.0). A value that is not finite gives an
    // empty cell instead of "inf" or "nan".
    void Number(double value) { NumberCell(value); }
    void Number(float value) { NumberCell(value); }
    void Integer(int value);
    // Kilograms written as they are (metric) or converted to pounds; the
    // no-value stays -999.0.
    void Mass(double kilograms);
    void Mass(float kilograms);
    // Kilojoules cut to whole ones and written in kcal.
    void Energy(double kilojoules);
    // Waist over hip, or an empty cell where either is missing or the hip is
    // not above 0.
    void Ratio(double waist, double hip);
    // "dd.mm.yyyy hh:nn"
    void DateTimeMinutes(platform::TDateTime value);

    // A value that the layout tests for the no-value mark: an empty cell then.
    void NumberOrEmpty(double value);
    void IntegerOrEmpty(int value);
    void MassOrEmpty(double kilograms);

    void EndLine();
    void Reserve(std::size_t bytes) { Bytes_.reserve(bytes); }
    std::size_t Capacity() const { return Bytes_.capacity(); }

    // An empty text of the same format that goes on where this one ends, so
    // that rows can be written apart (in another thread) and appended in order
    // with the same bytes as written here in one go.
    ExportText Part() const;
    // A part of this text, after whatever was written since it was made. Its
    // bytes are taken over, not copied.
    void Append(ExportText&& part);

    // The file's bytes: Windows-1252, each line break as CR LF. They are
    // built so from the start, so that saving needs no second pass. Cuts off
    // the room made ahead (it is made again by the next cell).
    const std::string& Bytes() const;
    // The same bytes in the pieces they were built in (appended parts), to be
    // saved one after another without joining them first.
    std::vector<std::string_view> Pieces() const;
    // The text read back as UTF-8 with "\n" line breaks, for tests.
    std::string Utf8() const;

private:
    // Cells are written through a cursor into room made ahead, so that a cell
    // costs one check for room instead of one per character. Inline: an export
    // of many tests calls them for every cell.
    char* Room(std::size_t bytes) {
        if (Bytes_.size() - Size_ < bytes) MakeRoom(bytes);
        return Bytes_.data() + Size_;
    }
    void MakeRoom(std::size_t bytes);
    // Room for `content` bytes, the line breaks before the cell and its TAB;
    // returns where the content goes.
    char* BeginCell(std::size_t content) {
        if (CellEnd_ == CellEnd::Separated) return BeginSeparatedCell(content);
        return Room(content + 1);
    }
    // Out of line: separated files hold one test or a few.
    char* BeginSeparatedCell(std::size_t content);
    // `end`: past the cell's content.
    void EndCell(char* end) {
        if (CellEnd_ == CellEnd::Terminated) *end++ = '\t';
        Size_ = std::size_t(end - Bytes_.data());
    }
    // Bytes were written, here or before the part began: a line end counts.
    bool HoldsBytes() const { return Size_ > 0 || !Written_.empty() || GoesOn; }
    void Cell(std::string_view bytes);
    template <class T>
    void NumberCell(T value) {
        if (!IsFastNumber(value)) return SlowNumberCell(value);
        EndCell(WriteFastNumber(BeginCell(kFastNumberBytes), value, Format_.DecimalSeparator));
    }
    template <class T>
    void SlowNumberCell(T value);

    ExportFormat Format_;
    CellEnd CellEnd_;
    std::string MassUnit_;
    // Size_ bytes of the file, then room made ahead.
    mutable std::string Bytes_;
    mutable std::size_t Size_ = 0;
    // Bytes before those of Bytes_: the pieces set aside when parts were
    // appended. Bytes() joins them.
    mutable std::vector<std::string> Written_;
    int CellsInLine = 0;
    int PendingLineBreaks = 0;
    // A part that goes on after bytes: a line end counts before its first cell.
    bool GoesOn = false;
    // Separated: a cell was begun, so the line ends pending before the part
    // are written before its bytes, even where its cells are all empty.
    bool BegunCell = false;
};

// The number rule alone, appended to `out`.
void AppendExportNumber(std::string& out, double value, bool fromFloat, char decimalSeparator);
