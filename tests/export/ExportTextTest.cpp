/*
 * Tests the text builder behind the exports. The first half covers AppendExportNumber, which
 * writes one decimal rounded half away from zero, rounds values from floats as their shortest
 * decimal, uses the separator it is handed, and writes nothing for NaN or infinity. The second
 * half covers the ExportText cells. These include mass and energy by unit system, empty cells that
 * keep their column, and text with tabs and line breaks turned into spaces and formula starts
 * quoted. They also include separated versus terminated cell ends, Windows-1252 bytes with CR LF,
 * and dates cut to the minute. NumberText and Cells give each case a fresh string or builder.
 */
#include "export/ExportText.h"

#include "platform/DateTime.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Starts from an empty string so the result is only the appended number. fromFloat tells
// AppendExportNumber the value came from a float.
std::string NumberText(double v, bool fromFloat = false, char sep = '.') {
    std::string s;
    AppendExportNumber(s, v, fromFloat, sep);
    return s;
}

// Decimal point '.', metric or imperial by the flag, and Separated cell ends. As the tests below
// show, Separated puts a tab between cells but none after a line's last cell.
ExportText Cells(bool metric = true) { return ExportText({'.', metric}, ExportText::CellEnd::Separated); }

}  // namespace

// Negative values that round to zero, like -0.04 and -0.0, print as "0.0" without a minus sign.
// 999.96 carries into a fourth whole digit, giving 1000.0.
TEST(ExportNumber, OneDecimalRoundedHalfAwayFromZero) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {72.45, "72.5"},     {72.44, "72.4"},     {5, "5.0"},           {0.05, "0.1"},
        {-0.04, "0.0"},      {-0.05, "-0.1"},     {0.25, "0.3"},        {-0.25, "-0.3"},
        {999.96, "1000.0"},  {-999, "-999.0"},    {0, "0.0"},           {-0.0, "0.0"},
        {1234567.8, "1234568.0"}, {123456.78, "123456.8"}, {2.675, "2.7"}, {1e-9, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// Floats round as the decimal the user typed: 72.45f is a little below 72.45.
TEST(ExportNumber, FloatsRoundAsTheirShortestDecimal) {
    EXPECT_EQ(NumberText(72.45f, true), "72.5");
    EXPECT_EQ(NumberText(300.05f, true), "300.1");
    EXPECT_EQ(NumberText(-20.25f, true), "-20.3");
    EXPECT_EQ(NumberText(154.18502f, true), "154.2");
}

// The tenths worked out from the bits match the rule in floating point: the
// floor of ten times the value, plus one where the value reaches the tie
// w + 0.5 tenths as its own type holds it. Checked at every tie up to the end
// of the fast range and at its neighbours on both sides.
template <class T>
std::uint32_t TenthsByTheRule(T value) {
    // The sign is dropped, so the rule gives the magnitude in tenths, the same quantity
    // RoundedTenths is compared against.
    const T magnitude = std::fabs(value);
    const double whole = std::floor(static_cast<double>(magnitude) * 10.0);
    // The tie is built and divided in T, so for a float it is the float nearest to w + 0.5 tenths.
    // The float value is compared with that, not with a double.
    const T tie = static_cast<T>(whole + 0.5) / T(10);
    // Worked case 0.25: whole = floor(2.5) = 2, tie = 2.5 / 10 = 0.25, the value reaches it, so
    // the result is 3 tenths, printed as 0.3.
    return static_cast<std::uint32_t>(whole) + (magnitude >= tie ? 1 : 0);
}

TEST(ExportNumber, ExactTenthsFollowTheRuleAtEveryTie) {
    int differ = 0;
    // Every difference is counted, but only the first five are reported one by one, so a
    // systematic mismatch does not flood the output. The final EXPECT_EQ checks the total.
    auto check = [&](auto value) {
        if (RoundedTenths(value) != TenthsByTheRule(value) && ++differ <= 5) ADD_FAILURE() << value;
    };
    // d = i / 20 steps through every multiple of 0.05 from 0 up to just below 131072. That covers
    // each tenth and each tie, and each d is checked with its nearest neighbours above and below
    // as double and as float.
    for (int i = 0; i < 2621440; ++i) {
        const double d = i / 20.0;
        const float f = static_cast<float>(d);
        for (const double x : {d, std::nextafter(d, 1e9), std::nextafter(d, -1e9)}) check(x);
        for (const float x : {f, std::nextafter(f, 1e9f), std::nextafter(f, -1e9f)}) check(x);
    }
    // Zero, the smallest subnormal, and values just around the 0.05 tie, which the loop's coarse
    // steps would not reach exactly.
    for (const double tiny : {0.0, 1e-300, 4.9e-324, 0.00049, 0.0005, 0.049999, 0.05}) check(tiny);
    EXPECT_EQ(differ, 0);
}

TEST(ExportNumber, SeparatorIsHandedInAndNeverInfOrNan) {
    // The comma comes only from the argument, not from any locale. NaN and both infinities append
    // nothing, which leaves an empty cell.
    EXPECT_EQ(NumberText(72.45, false, ','), "72,5");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity()), "");
}

TEST(ExportText, MassEnergyAndRatioCells) {
    // Metric: mass passes through in kg. Ratio(80, 100) gives 0.8, while a zero denominator or
    // -999.0 on either side gives an empty cell. Each of those still writes its tab, giving the
    // three trailing tabs.
    ExportText metric = Cells(true);
    metric.Mass(70.0);
    metric.Energy(7000.9);
    metric.Ratio(80, 100);
    metric.Ratio(80, 0);
    metric.Ratio(80, -999.0);
    metric.Ratio(-999.0, 100);
    EXPECT_EQ(metric.Utf8(), "70.0\t1673.0\t0.8\t\t\t");
    EXPECT_EQ(metric.MassUnit(), "kg");

    // Imperial: 70 kg is written as 154.2 and 10 kg as 22.0 in lbs. Plain Mass passes -999.0
    // through, MassOrEmpty turns it into an empty cell, and a NaN energy also writes an empty
    // cell.
    ExportText imperial = Cells(false);
    imperial.Mass(70.0);
    imperial.Mass(-999.0);  // the missing-value code stays what it is
    imperial.Mass(10.0f);
    imperial.MassOrEmpty(-999.0);
    imperial.Energy(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(imperial.Utf8(), "154.2\t-999.0\t22.0\t\t");
    EXPECT_EQ(imperial.MassUnit(), "lbs");
}

TEST(ExportText, EmptyCellsKeepTheirColumn) {
    ExportText t = Cells();
    t.Integer(12);
    t.IntegerOrEmpty(-999);
    t.NumberOrEmpty(-999.0);
    t.Integer(-3);
    // Four cells, two of them empty: the -999 codes leave no text, but the separators stay so -3
    // lands in the fourth column.
    EXPECT_EQ(t.Utf8(), "12\t\t\t-3");
}

TEST(ExportText, TextCellsNeverShiftColumnsNorRunAsFormulas) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Müller\tMax", "Müller Max"},
        {"zwei\r\nZeilen", "zwei  Zeilen"},
        {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-1,5", "-1,5"},
        {"-1,5 kg", "-1,5 kg"},
        {"+3", "+3"},
        {"a=b", "a=b"},
        {"", ""},
    };
    // Tabs and CR/LF each become a space, so CRLF becomes two spaces. Texts starting with =, @, or
    // a sign followed by an operator get a leading apostrophe. Signed numbers such as -1,5, -1,5
    // kg and +3 stay as written.
    for (const auto& c : cases) {
        ExportText t = Cells();
        t.Text(c.in);
        EXPECT_EQ(t.Utf8(), c.out) << c.in;
    }
}

// A name written from its parts follows the rules of the whole text.
TEST(ExportText, TextFromPartsIsOneText) {
    const struct {
        std::initializer_list<std::string_view> parts;
        const char* out;
    } cases[] = {
        {{"Müller", " ", "Zoë"}, "Müller Zoë"},
        {{"", " ", "=A1"}, " =A1"},
        {{"", "=A1"}, "'=A1"},
        {{"-1", ",5 kg"}, "-1,5 kg"},
        {{"-1", "+cmd"}, "'-1+cmd"},
        {{"a\t", "b\n"}, "a b "},
        {{}, ""},
    };
    // The joined text decides, not each part. In {"", " ", "=A1"} the whole starts with a space,
    // so there is no apostrophe. In {"-1", "+cmd"} the whole "-1+cmd" gets one, while "-1,5 kg"
    // does not.
    for (const auto& c : cases) {
        ExportText t = Cells();
        t.Text(c.parts);
        EXPECT_EQ(t.Utf8(), c.out) << c.out;
    }
}

// The bytes can be read at any time; cells written afterwards follow them,
// also past the room made ahead and in a copy.
TEST(ExportText, BytesReadWhileBuildingStayWhole) {
    ExportText t = Cells();
    t.Label("a");
    EXPECT_EQ(t.Bytes(), "a");
    t.Number(1.0);
    EXPECT_EQ(t.Bytes(), "a\t1.0");
    const std::string longText(200000, 'x');
    // 200000 characters go past any room reserved ahead. The copy taken after the line end then
    // diverges on its own: each builder gets only its own next cell.
    t.Text(longText);
    t.EndLine();
    ExportText copy = t;
    t.Integer(7);
    copy.Integer(8);
    EXPECT_EQ(t.Bytes(), "a\t1.0\t" + longText + "\r\n7");
    EXPECT_EQ(copy.Bytes(), "a\t1.0\t" + longText + "\r\n8");
}

TEST(ExportText, SeparatedLinesHaveNoFinalLineEnd) {
    ExportText t = Cells();
    t.Label("a");
    t.Empty();
    t.EndLine();
    t.EndLine();
    t.Label("b");
    t.EndLine();
    // The trailing EndLine after "b" adds nothing, and two EndLines in a row leave a blank line.
    // So a line end is written only when another line follows it.
    EXPECT_EQ(t.Utf8(), "a\t\n\nb");
}

TEST(ExportText, TerminatedCellsAndLinesEndEach) {
    ExportText t({',', true}, ExportText::CellEnd::Terminated);
    t.Label("#");
    t.Number(1.25);
    t.EndLine();
    t.Empty();
    t.EndLine();
    // Terminated ends every cell with a tab and every line with a line end, including the last.
    // 1.25 with ',' rounds half away from zero to "1,3".
    EXPECT_EQ(t.Utf8(), "#\t1,3\t\n\t\n");
}

TEST(ExportText, BytesAreWindows1252WithCrLf) {
    ExportText t = Cells();
    t.Text("Größe");
    t.Text("€ ✓");
    t.EndLine();
    t.Label("x");
    // ö and ß map to single Windows-1252 bytes, € becomes 0x80, and ✓ has no code so it becomes
    // '?'. Bytes uses CR LF where Utf8 shows "\n". The literal is split after \xDF so that 'e' is
    // not read as a further hex digit.
    EXPECT_EQ(t.Bytes(), "Gr\xF6\xDF" "e\t\x80 ?\r\nx");
}

TEST(ExportText, DatesToTheMinute) {
    ExportText t = Cells();
    t.DateTimeMinutes(platform::EncodeDateTime(2021, 3, 5, 14, 7, 59));
    t.DateTimeMinutes(platform::EncodeDate(1980, 5, 12));
    // Seconds are cut, not rounded: 14:07:59 stays 14:07. A date alone gives 00:00, in
    // day.month.year order.
    EXPECT_EQ(t.Utf8(), "05.03.2021 14:07\t12.05.1980 00:00");
}
