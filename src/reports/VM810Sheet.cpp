/*
 * Builds the VM-810 sheet document from one test. It first checks that the test has its person and
 * five body segments, adds one title band, and then SheetFiller places every label, mark, chart
 * and dot as an item with its own rectangle in the document's sheet items. Fill runs its steps in
 * a fixed order; Energy must come before EnergyScale because it sets the kilocalories the scale
 * reads. Missing values print as kSheetNoValue, while scale marks, impedance cells and the
 * body-type dot that should not show are hidden through Enabled rather than left out.
 */
#include "reports/VM810Sheet.h"

#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "model/ReferenceLimits.h"
#include "platform/DateTime.h"
#include "platform/StringTable.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// Labels size themselves to their text; the design size only places them.
ReportItem Label(const std::string& name, double left, double top, double width, double height, double pt,
                 const std::string& text) {
    // The label keeps the default kind; only its place, font size and text are set.
    ReportItem item;
    item.Name = name;
    item.Rect = QRectF(left, top, width, height);
    item.Font.PointSize = pt;
    item.Text = text;
    return item;
}

// A square of side `size` at the given corner, filled black.
ReportItem Shape(ItemKind kind, const std::string& name, double left, double top, double size, double penWidth) {
    ReportItem item;
    item.Name = name;
    item.Kind = kind;
    item.Rect = QRectF(left, top, size, size);
    item.PenWidth = penWidth;
    item.Brush = Qt::black;
    return item;
}

// A value is missing when it carries either the double or the float no-value mark.
bool Has(double v) { return HasValue(v) && v != double(kNoValueF); }

// Four fat-percent bounds from FatPercentLimits. Middle halves the l1 to l2 band in integers: l1
// 13 and l2 20 give 13 + 3 = 16.
struct Limits {
    int l0 = 0, l1 = 0, l2 = 0, l3 = 0;
    int Middle() const { return l1 + (l2 - l1) / 2; }
};

Limits LimitsOf(const CKyrPerson& person, int age) {
    Limits l;
    FatPercentLimits(person.Sex, age, l.l0, l.l1, l.l2, l.l3);
    return l;
}

// The sheet under construction: every item goes directly on the page.
class SheetFiller {
public:
    // Holds references only, so the test and the document must outlive the filler. `p_`
    // dereferences the test's person, which is why CheckSheetData must run first.
    SheetFiller(const CKyrCompleteVavovuTest& test, ReportDocument& doc) : t_(test), p_(*test.Person), doc_(doc) {}

    // Items land in the sheet in this call order.
    void Fill() {
        Header();
        MeasuredColumn();
        Fluids();
        Energy();
        SegmentValues();
        VisceralScale();
        EnergyScale();
        ScoreCharts();
        BalanceCharts();
        BodyTypeDot();
        ImpedanceTable();
        StandardColumn();
    }

private:
    void Add(ReportItem item) { doc_.SheetItems.push_back(std::move(item)); }
    // Every value label is 17 high and set in 10 point.
    void Value(const std::string& name, double left, double top, double width, const std::string& text) {
        Add(Label(name, left, top, width, 17, 10, text));
    }

    void Header() {
        Value("DateQRLabel", 208, 92, 78, platform::FormatDateTime("dd.mm.yyyy  hh:nn", t_.Created));
        Value("ClothesQRLabel", 504, 92, 95, SheetNumber(t_.ClothesWeight));
        // The ID box is always printed empty.
        Value("IDQRLabel", 704, 92, 13, "");
        Value("AgeQRLabel", 128, 126, 74, SheetInteger(t_.AgeInTest));
        // Height is truncated, not rounded: 178.9 prints as 178.
        Value("HeightQRLabel", 264, 126, 88, Has(t_.Height) ? SheetInteger(int(std::trunc(t_.Height))) : kSheetNoValue);
        // The cross sits at 423 for "F" and at 485 for any other sex value. Likewise the body-type
        // cross sits at 625 for 0 and at 687 for anything else.
        Add(Label("SexQRLabel", p_.Sex == "F" ? 423 : 485, 123, 14, 23, 14, "X"));
        Add(Label("BodyTypeQRLabel", t_.BodyType == 0 ? 625 : 687, 123, 14, 23, 14, "X"));
    }

    void MeasuredColumn() {
        Value("TWeightQRLabel", 216, 213, 99, SheetNumber(t_.Weight));
        Value("TFatPercQRLabel", 216, 240, 104, SheetNumber(t_.FatPercent));
        Value("TFatMassQRLabel", 216, 267, 109, SheetNumber(t_.FatMass));
        Value("TFatFreeQRLabel", 216, 293, 103, SheetNumber(t_.FFM));
        Value("TMuscleQRLabel", 216, 319, 100, SheetNumber(t_.MuscleMass));
        // This row shows body water as a percent of the weight, not as a mass.
        Value("TBWQRLabel", 216, 347, 80, SheetNumber(HydrationPercent(float(t_.TBW), float(t_.Weight))));
        Value("TBMIQRLabel", 216, 373, 81, SheetNumber(t_.BMI));
        Value("BoneMassQRLabel", 216, 399, 113, SheetNumber(t_.BoneMass));
    }

    void Fluids() {
        // Total and share need both values. Example: ECW 15 and ICW 25 give 40.0 and 37.5.
        const bool both = Has(t_.ECW) && Has(t_.ICW);
        const double sum = t_.ECW + t_.ICW;
        Value("BodyFluidQRLabel", 168, 456, 109, both ? SheetNumber(sum) : kSheetNoValue);
        Value("FluidPercQRLabel", 168, 493, 106,
              both && sum != 0 ? SheetNumber(t_.ECW / sum * 100) : kSheetNoValue);
        Value("ExtraQRLabel", 248, 456, 82, SheetNumber(t_.ECW));
        Value("IntraQRLabel", 344, 456, 76, SheetNumber(t_.ICW));
        Value("VisceralQRLabel", 528, 454, 98, SheetInteger(t_.VisceralScore));
    }

    void Energy() {
        // `kcal_` keeps the no-value mark when BMR is missing. It comes from the truncated BMR,
        // while the printed value uses BmrKcal.
        kcal_ = Has(t_.BMR) ? KJToKcal(int(std::trunc(t_.BMR))) : kNoValueF;
        Value("BMRQRLabel", 492, 486, 40, Has(t_.BMR) ? SheetInteger(BmrKcal(t_.BMR)) : kSheetNoValue);
    }

    void SegmentValues() {
        // Each column holds a reference to the segment pointer, which CheckSheetData has found
        // non-null.
        struct Column { const char* name; const SegmentPtr& s; double muscleLeft, fatLeft; };
        const Column columns[] = {{"Torso", t_.TrunkSegment, 136, 476},
                                  {"LeftArm", t_.LeftArmSegment, 192, 536},
                                  {"RightArm", t_.RightArmSegment, 248, 593},
                                  {"LeftLeg", t_.LeftLegSegment, 304, 650},
                                  {"RightLeg", t_.RightLegSegment, 360, 706}};
        for (const Column& c : columns) {
            const std::string n = c.name;
            Add(Label("Muscle" + n + "QRLabel", c.muscleLeft, 719, 28, 17, 8, SheetNumber(c.s->MuscleMass)));
            Add(Label("Fat" + n + "QRLabel", c.fatLeft, 719, 28, 17, 8, SheetNumber(c.s->FatMass)));
            Add(Label("Perc" + n + "QRLabel", c.fatLeft, 739, 28, 17, 8, SheetNumber(c.s->FatPercent)));
        }
    }

    // Thirteen squares 14 apart from x 568, so mark 13 sits at 736. The first mark always shows;
    // each other mark shows only when `printed` accepts its number.
    void Marks(char prefix, double top, const std::function<bool(int)>& printed) {
        for (int k = 1; k <= 13; ++k) {
            ReportItem mark = Shape(ItemKind::Rectangle, std::string(1, prefix) + std::to_string(k) + "QRShape",
                                    568 + 14 * (k - 1), top, 9, 1);
            mark.Enabled = k == 1 || printed(k);
            Add(std::move(mark));
        }
    }

    void VisceralScale() {
        // Indexed by mark number 1 to 13; entry 0 is never read. Score 8 beats the thresholds 0,
        // 1, 3 and 7, so marks 1 to 4 show.
        static const int threshold[14] = {0, 0, 1, 3, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25};
        Marks('V', 450, [&](int k) { return t_.VisceralScore > threshold[k]; });
    }

    void EnergyScale() {
        static const int bounds[] = {600, 700, 800, 1000, 1200, 1800, 2000, 2200, 2400, 2700, 3000, 3500};
        // The level is one more than the index of the first bound above `kcal_`, or 13 when none
        // is. Example: 1500 kcal stays under 1800 at index 5, giving level 6 and marks 1 to 6.
        int level = 13;
        for (int i = 0; i < 12; ++i)
            if (kcal_ < bounds[i]) {
                level = i + 1;
                break;
            }
        Marks('B', 484, [&](int k) { return level >= k; });
    }

    // Where a score sits on the score charts; the left side of the body at
    // negative x.
    enum Part { Trunk, LeftArm, RightArm, LeftLeg, RightLeg };
    // Seven rings from inside out. Scores -4 and -3 share the innermost ring, and -2 to 2 take
    // rings 1 to 5. Score 0 puts the trunk at (0, 7).
    static QPointF ScorePoint(Part part, int score) {
        static const QPointF table[7][5] = {
            {{0, 4}, {-4, 0.6}, {4, 0.6}, {-2, -4}, {2, -4}},
            {{0, 5}, {-5, 1.0}, {5, 1.0}, {-2.75, -4.8}, {2.75, -4.8}},
            {{0, 6}, {-5.75, 1.4}, {5.75, 1.4}, {-3.5, -5.6}, {3.5, -5.6}},
            {{0, 7}, {-6.5, 1.8}, {6.5, 1.8}, {-4.25, -6.4}, {4.25, -6.4}},
            {{0, 8}, {-7.75, 2.2}, {7.75, 2.2}, {-5, -7.2}, {5, -7.2}},
            {{0, 9}, {-9, 2.6}, {9, 2.6}, {-5.5, -8}, {5.5, -8}},
            {{0, 10}, {-10, 3}, {10, 3}, {-6, -9}, {6, -9}}};
        int row = 6;  // 3, 4 and anything unknown: the outer ring
        if (score == -4 || score == -3) row = 0;
        if (score >= -2 && score <= 2) row = score + 3;
        return table[row][part];
    }

    // Both score and balance charts span x from -11 to 11; only the lower y bound differs.
    static ReportItem Chart(const std::string& name, double left, double top, double width, double height,
                            double yMin) {
        ReportItem item;
        item.Name = name;
        item.Kind = ItemKind::Chart;
        item.Rect = QRectF(left, top, width, height);
        item.Chart.XMin = -11;
        item.Chart.XMax = 11;
        item.Chart.YMin = yMin;
        item.Chart.YMax = 11;
        return item;
    }

    void ScoreChart(const std::string& chart, const std::string& series, const char* labelPrefix, double left,
                    int CKyrSegmentVavovuTest::*score) {
        // The member pointer picks which score, muscle or fat, is read from every segment.
        const int trunk = (*t_.TrunkSegment).*score, leftArm = (*t_.LeftArmSegment).*score,
                  rightArm = (*t_.RightArmSegment).*score, leftLeg = (*t_.LeftLegSegment).*score,
                  rightLeg = (*t_.RightLegSegment).*score;
        ReportItem item = Chart(chart, left, 555, 143, 140, -11);
        ChartSeries line;
        line.Name = series;
        // The line goes trunk, left arm, left leg, right leg, right arm and back to the trunk,
        // closing the outline.
        line.Points = {ScorePoint(Trunk, trunk),       ScorePoint(LeftArm, leftArm), ScorePoint(LeftLeg, leftLeg),
                       ScorePoint(RightLeg, rightLeg), ScorePoint(RightArm, rightArm), ScorePoint(Trunk, trunk)};
        item.Chart.Series.push_back(line);
        Add(std::move(item));
        const std::string p = labelPrefix;
        const double shift = p == "F" ? 352 : 0;  // the fat chart's labels sit 352 further right
        Add(Label(p + "TorsoQRLabel", 348 + shift, 550, 10, 19, 12, SheetInteger(trunk)));
        Add(Label(p + "LArmQRLabel", 176 + shift, 615, 10, 19, 12, SheetInteger(leftArm)));
        Add(Label(p + "RArmQRLabel", 368 + shift, 615, 10, 19, 12, SheetInteger(rightArm)));
        Add(Label(p + "LLegQRLabel", 194 + shift, 649, 10, 19, 12, SheetInteger(leftLeg)));
        Add(Label(p + "RLegQRLabel", 350 + shift, 649, 10, 19, 12, SheetInteger(rightLeg)));
    }

    void ScoreCharts() {
        ScoreChart("MuscleQRChart", "Muskel", "M", 209, &CKyrSegmentVavovuTest::MuscleMassScore);
        ScoreChart("FatQRChart", "Fett", "F", 557, &CKyrSegmentVavovuTest::FatPercentScore);
    }

    // The beam lies lower on the side with the higher score, the circle rests
    // on it there.
    void BalanceChart(const std::string& chart, const std::string& beam, const std::string& circle, double top,
                      int d) {
        // The beam's two ends and the two points that give the circle.
        struct Row { QPointF from, to; double x0, x1, y0, y1; };
        static const Row rows[5] = {{{-10, 2}, {10, 10}, -6, -3, 8, 4},
                                    {{-10, 4}, {10, 8}, -3, 0, 9.5, 5.5},
                                    {{-10, 6}, {10, 6}, -1.5, 1.5, 10, 6},
                                    {{-10, 8}, {10, 4}, 0, 3, 9.5, 5.5},
                                    {{-10, 10}, {10, 2}, 3, 6, 8, 4}};
        // `d` of 2 or more takes row 0 and -2 or less takes row 4; between them the row is 2 - d,
        // so d 1 takes row 1 and d 0 the level beam of row 2.
        const Row& r = rows[d >= 2 ? 0 : d <= -2 ? 4 : 2 - d];
        ReportItem item = Chart(chart, 102, top, 121, 49, -1);
        ChartSeries line;
        line.Name = beam;
        line.Points = {r.from, r.to};
        ChartSeries ring;
        ring.Name = circle;
        ring.Kind = ChartSeries::Style::Circle;
        ring.Points = {{r.x0, r.y0}, {r.x1, r.y1}};
        item.Chart.Series = {line, ring};
        Add(std::move(item));
    }

    void BalanceCharts() {
        // Positive `d` means the left side scored higher.
        BalanceChart("MuscleArmQRChart", "Arm", "ArmKreis", 816,
                     t_.LeftArmSegment->MuscleMassScore - t_.RightArmSegment->MuscleMassScore);
        BalanceChart("MuscleLegQRChart", "Bein", "BeinKreis", 1014,
                     t_.LeftLegSegment->MuscleMassScore - t_.RightLegSegment->MuscleMassScore);
    }

    // Fat percent against the person's limits (rows) and muscle share of the
    // weight (columns). Without the values it stands for, the dot is left out.
    void BodyTypeDot() {
        // The dot's design place and size; it is moved only when it is shown.
        ReportItem dot = Shape(ItemKind::Ellipse, "BodyTypeQRShape", 560, 264, 16, 8);
        dot.Enabled = Has(t_.MuscleMass) && Has(t_.Weight) && t_.Weight > 0 && Has(t_.FatPercent) &&
                      HasValue(t_.AgeInTest);
        if (dot.Enabled) {
            // Muscle share of the weight in percent: muscle 30 over weight 75 gives 40, which
            // falls in the first column at x 516.
            const float muscle = float(t_.MuscleMass) / float(t_.Weight) * 100;
            const Limits l = LimitsOf(p_, t_.AgeInTest);
            const double f = t_.FatPercent;
            // With l1 20 and l2 30, Middle is 25: fat 16 gives row 352, 18 gives 328, 24 gives
            // 297, 28 gives 273.
            const double top = f <= l.l1 - 4 ? 352 : f <= l.l1 ? 328 : f < l.Middle() ? 297 : f <= l.l2 ? 273
                             : f < l.l3     ? 241
                                            : 209;
            static const std::pair<float, double> columns[] = {{40, 516}, {45, 540}, {50, 564}, {60, 588},
                                                               {70, 612}, {80, 644}, {90, 674}, {95, 698}};
            // A muscle share above 95 takes the rightmost place, 722.
            double left = 722;
            for (const auto& [bound, x] : columns)
                if (muscle <= bound) {
                    left = x;
                    break;
                }
            dot.Rect.moveTo(left, top);
        }
        Add(std::move(dot));
    }

    void ImpedanceTable() {
        // The both-legs segment is not checked by CheckSheetData. When it or any row's resistance
        // is absent, the row's cells stay empty and hidden.
        const SegmentPtr* rows[6] = {&t_.TrunkSegment,    &t_.RightLegSegment, &t_.LeftLegSegment,
                                     &t_.RightArmSegment, &t_.LeftArmSegment,  &t_.BothLegsSegment};
        static const double tops[6] = {986, 997, 1008, 1019, 1030, 1043};
        static const double lefts[4] = {344, 444, 544, 645};
        for (int r = 0; r < 6; ++r) {
            const SegmentPtr& s = *rows[r];
            const bool filled = s && s->Resistance;
            // Zeroed so unfilled rows read defined values.
            float res[6] = {}, rea[6] = {};
            if (filled) {
                s->Resistance->GetResistances(res[0], res[1], res[2], res[3], res[4], res[5]);
                s->Resistance->GetReactances(rea[0], rea[1], rea[2], rea[3], rea[4], rea[5]);
            }
            for (int c = 0; c < 4; ++c) {
                // Columns 5, 50, 250 and 500 kHz: indexes 1 to 4 of the six.
                ReportItem cell = Label("R" + std::to_string(c + 1) + std::to_string(r + 1) + "QRLabel", lefts[c],
                                        tops[r], 48, 13, 7,
                                        filled ? SheetNumber(res[c + 1]) + " " + SheetNumber(rea[c + 1]) : "");
                cell.Enabled = filled;
                Add(std::move(cell));
            }
        }
    }

    // The standard values for the person's own height and the middle of the
    // healthy fat band.
    void StandardColumn() {
        // Height in centimetres, so 180 gives h 1.8 and a standard weight of 23.5 x 3.24 = 76.14,
        // printed 76.1.
        const bool hasHeight = HasValue(p_.Height) && p_.Height > 0;
        const bool hasLimits = HasValue(t_.AgeInTest);
        const float h = float(p_.Height) * 0.01f;
        const float ws = h * h * 23.5f;
        // The limits are read even without an age, but printed only when `hasLimits`.
        const float fs = float(LimitsOf(p_, t_.AgeInTest).Middle());
        const bool both = hasHeight && hasLimits;
        Value("NWeightQRLabel", 336, 213, 101, hasHeight ? SheetNumber(ws) : kSheetNoValue);
        Value("NFatPercQRLabel", 336, 240, 106, hasLimits ? SheetNumber(fs) : kSheetNoValue);
        // Standard fat mass is the middle fat percent of the standard weight: 16 % of 76.14 gives
        // 12.2, and the fat-free mass 63.9.
        Value("NFatMassQRLabel", 336, 267, 111, both ? SheetNumber(0.01f * fs * ws) : kSheetNoValue);
        Value("NFatFreeQRLabel", 336, 293, 105, both ? SheetNumber(ws - 0.01f * fs * ws) : kSheetNoValue);
        // The standard muscle box is always left empty.
        Value("NMuscleQRLabel", 336, 319, 102, "");
        // The BMI factor used for the standard weight above.
        Value("NBMIQRLabel", 336, 373, 83, "23.5");
    }

    const CKyrCompleteVavovuTest& t_;
    const CKyrPerson& p_;
    ReportDocument& doc_;
    // Set by Energy and read by EnergyScale.
    float kcal_ = kNoValueF;
};

// Messages come from the string table with the test's name filled in. Only the person and the five
// body segments are required.
void CheckSheetData(const CKyrCompleteVavovuTest& test) {
    if (!test.Person) throw std::runtime_error(platform::FormatStr(platform::LoadStr(9973), {test.Name}));
    if (!test.TrunkSegment || !test.LeftArmSegment || !test.RightArmSegment || !test.LeftLegSegment ||
        !test.RightLegSegment)
        throw std::runtime_error(platform::FormatStr(platform::LoadStr(9972), {test.Name}));
}

}  // namespace

// Below 1e7 one decimal is printed: 72.46 gives 72.5.
std::string SheetNumber(double value) {
    if (!Has(value)) return kSheetNoValue;
    char buf[64];
    // Seven significant digits at most; beyond them the exponent form.
    if (std::fabs(value) >= 1e7)
        std::snprintf(buf, sizeof buf, "%.6E", value);
    else
        std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

// An integer with no value prints as kSheetNoValue.
std::string SheetInteger(int value) { return HasValue(value) ? std::to_string(value) : kSheetNoValue; }

ReportDocument BuildVM810Sheet(const CKyrCompleteVavovuTest& test) {
    CheckSheetData(test);
    ReportDocument doc;
    doc.Title = "Formular VM810 Bericht";
    // The title band is 27 high and holds no items; every item goes to the sheet items instead.
    ReportBand title;
    title.Name = "QRBand1";
    title.Kind = BandKind::Title;
    title.Height = 27;
    doc.Bands.push_back(title);
    // A temporary filler writes into `doc` before it is returned.
    SheetFiller(test, doc).Fill();
    return doc;
}
