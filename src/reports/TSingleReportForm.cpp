/*
 * Builds the report of one test. The constructor first offers the charts of the single view's
 * tabs, at most twelve; when that is cancelled, accepted_ is false and the document stays empty.
 * Otherwise a builder fills the document with these bands in order: page header, title band with
 * person, test and company, result grid, segment table, a summary band for charts, a child band
 * for overflow charts, and page footer. It then places the chosen charts. The values come from the
 * controller's test, and the rating balls come from the single view's status.
 */
#include "reports/TSingleReportForm.h"

#include "analysis/AnalysisChartView.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/SingleTestCharts.h"
#include "analysis/StatusImageList.h"
#include "analysis/TViewSingleForm.h"
#include "model/CKyrGroup.h"
#include "model/Conversions.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"
#include "reports/ReportParts.h"
#include "reports/TPrintItemsForm.h"

#include <cmath>

using platform::LoadStr;

namespace {

// Every chart image is rendered at this size and placed in a slot of this size.
constexpr double kSlotWidth = 321, kSlotHeight = 149;

// True only when the model matches one of the listed names exactly.
bool ModelIs(const CKyrCompleteVavovuTest& t, std::initializer_list<const char*> models) {
    for (const char* m : models)
        if (t.Model == m) return true;
    return false;
}

// One value of the result grid.
struct ResultItem {
    std::string CaptionName, Caption, ValueName, Value;
    bool Present;
    // A pointer to a Settings flag, read through s_.*PrintFlag when the grid is laid out.
    bool Settings::*PrintFlag;  // null: printed whenever present
    std::string Ball;           // the rating ball's name, or empty
    // -1 means no rating, so no ball is drawn.
    int Status = -1;
};

class SingleReportBuilder {
public:
    // The test and the single view are held by reference, so both must outlive the builder.
    SingleReportBuilder(const CAnalyzeCtrl& ctrl, const Settings& settings, ReportDocument& doc)
        : t_(*ctrl.Test), view_(*ctrl.SingleForm), s_(settings), doc_(doc), metric_(DBTools::SIPreferredFlag),
          strip_(HeaderStripColour(settings.IsAlternativeBrand())) {}

    void Build(const std::vector<PrintItem>& charts) {
        doc_.Title = "Körperzusammensetzungsbericht";
        doc_.Bands.push_back(PageHeaderBand(doc_.Title, HeaderPicture(s_, s_.IsAlternativeBrand())));
        doc_.Bands.push_back(TitleBand());
        doc_.Bands.push_back(ResultBand());
        doc_.Bands.push_back(SegmentBand());
        doc_.Bands.push_back(ChartBand("QRBand5", 536, "QRShape5", "QRLabel11", "Ergebnisgraphik"));
        doc_.Bands.push_back(ChartBand("MoreChartsChildBand", 40, "QRShape6", "QRLabel12", "Ergebnisgraphik"));
        // The overflow band starts disabled; PlaceCharts enables it only when charts spill over.
        doc_.Bands.back().Enabled = false;
        doc_.Bands.push_back(PageFooterBand());
        // Without a trunk segment the segment band, 152 high, is disabled, and the summary band
        // takes over its height.
        if (!t_.TrunkSegment) doc_.FindBand("QRBand5")->Height += 152;
        // Placement runs last because it finds both chart bands by name.
        PlaceCharts(charts);
    }

private:
    // The kilograms are converted for the chosen unit, printed with one decimal and followed by
    // the matching unit name.
    std::string Mass(double kg) const { return FixedOne(MassIn(kg, metric_)) + " " + LoadStr(metric_ ? 7027 : 7029); }
    // The five always-present values print a dash rather than the no-value mark.
    std::string MassOrDash(double kg) const { return HasValue(kg) ? Mass(kg) : kReportNoValue; }

    ReportBand TitleBand() const {
        ReportBand band = MakeBand("QRBand2", BandKind::Title, 152);
        band.Items = {Strip("Header1QRShape", 0, strip_),
                      StripCaption("QRLabel33", 8, 6, "Personeninformation", strip_),
                      StripCaption("QRLabel35", 232, 6, "Testinformation", strip_),
                      StripCaption("QRLabel42", 472, 6, "Firmeninformation", strip_),
                      VerticalLine("QRShape3", 224, 25, 127),
                      VerticalLine("QRShape4", 464, 25, 127)};
        band.Items.push_back(PrintedLabel(710));
        const CKyrPerson* p = t_.Person;
        const std::string none = kReportNoValue;
        // Without a person every person field shows the no-value mark. Any sex other than "M",
        // including an empty one, gets the second text. A birth date of 0 counts as none.
        AddPairColumn(band, 8, 88, 224,
                      {{"QRLabel1", "Person:", "PersonQRLabel", p ? p->LastName + " " + p->FirstName : none, 32},
                       {"QRLabel2", "Gruppe:", "GroupQRLabel", p && p->Group ? p->Group->Name : none, 48},
                       {"QRLabel3", "Geschlecht:", "GenderQRLabel", p ? LoadStr(p->Sex == "M" ? 7104 : 7105) : none, 64},
                       {"QRLabel4", "Größe:", "HeightQRLabel", HasValue(t_.Height) ? HeightText(t_.Height, metric_) : none, 80},
                       {"QRLabel5", "Geburtsdatum:", "BirthDateQRLabel",
                        p && p->DateOfBirth != 0 ? platform::DateToStr(p->DateOfBirth) : none, 96},
                       {"QRLabel6", "Telefon:", "PhoneQRLabel", p ? p->Phone : none, 112},
                       {"QRLabel7", "E-Mail:", "EMailQRLabel", p ? p->EMail : none, 128}});
        AddPairColumn(band, 232, 320, 464,
                      {{"QRLabel8", "Testname:", "TestNameQRLabel", t_.Name, 32},
                       {"QRLabel9", "Testdatum:", "TestDateQRLabel", platform::DateTimeText(t_.Created), 48},
                       {"QRLabel10", "Alter laut Test:", "AgeQRLabel", HasValue(t_.AgeInTest) ? std::to_string(t_.AgeInTest) : none, 64},
                       {"QRLabel13", "Körpertyp:", "BodyQRLabel", LoadStr(t_.BodyType != 0 ? 7108 : 7142), 80},
                       {"QRLabel14", "Trainer:", "SupervisorQRLabel", t_.Supervisor, 96},
                       {"QRLabel15", " Waagenmodell:", "ModelQRLabel", "Vavovu " + t_.Model, 112}});
        AddCompanyBlock(band, 472, 32, CompanyBlock(s_), true);
        return band;
    }

    std::vector<ResultItem> ResultItems() const {
        const auto& st = view_.Status;
        const bool vm810 = ModelIs(t_, {"VM-810MF", "VM-810ST"});
        const bool muscleAlways = ModelIs(t_, {"VB-620", "VS-430"});
        const bool kcal = HasValue(t_.BMR);
        // The ratio also needs a non-zero hip measure to avoid dividing by zero; the ECW/TBW share
        // below likewise needs a non-zero TBW.
        const bool ratio = HasValue(t_.WaistCircum) && HasValue(t_.HipCircum) && t_.HipCircum != 0;
        const bool ecwTbw = HasValue(t_.ECW) && HasValue(t_.TBW) && float(t_.TBW) != 0;
        // In metric units the fluids print as a bare number; otherwise they are converted and get
        // the unit.
        auto fluid = [&](double v) { return metric_ ? FixedOne(v) : Mass(v); };
        // The order of this list fixes the cell order in the grid. The first five are always
        // present; the others depend on the data, the model or both.
        return {
            {"TR1QRLabel", "Gewicht:", "WeightQRLabel", MassOrDash(t_.Weight), true, &Settings::PrintWeight, ""},
            {"TR2QRLabel", "Körperfett:", "FatQRLabel", HasValue(t_.FatPercent) ? FixedOne(t_.FatPercent) + " %" : kReportNoValue,
             true, &Settings::PrintBodyFat, "FatQRImage", st.Fat},
            {"TR3QRLabel", "Fettmasse:", "FMQRLabel", MassOrDash(t_.FatMass), true, &Settings::PrintFatMass, ""},
            {"TR4QRLabel", "Fettfreie Masse:", "FFMQRLabel", MassOrDash(t_.FFM), true, &Settings::PrintFatFreeMass, ""},
            {"TR5QRLabel", "TBW:", "TBWQRLabel", MassOrDash(t_.TBW), true, &Settings::PrintTBW, "TBWQRImage", st.Hydration},
            {"TR6QRLabel", "BMI:", "BMIQRLabel", FixedOne(t_.BMI), HasValue(t_.BMI), &Settings::PrintBMI, "BMIQRImage", st.Bmi},
            {"TR7QRLabel", "BMR:", "BMRQRLabel",
             kcal ? std::to_string(BmrKcal(t_.BMR)) + " " + LoadStr(7025) : "", kcal, &Settings::PrintBMR,
             "BMRQRImage", st.Bmr},
            {"TR8QRLabel", "Impedanz:", "ImpedanceQRLabel", std::to_string(t_.Impedance) + " " + LoadStr(7123),
             ImpedanceMeasured(t_.Impedance), &Settings::PrintImpedance, "ImpedanceQRImage", st.Impedance},
            {"TR9QRLabel", "Viszerales Fett:", "VisceralQRLabel", std::to_string(t_.VisceralScore),
             HasValue(t_.VisceralScore), &Settings::PrintVisceralFat, "VisceralQRImage", st.Visceral},
            {"TR10QRLabel", "Metabolisches Alter:", "MetabolicAgeQRLabel", std::to_string(t_.MetabolicAge),
             HasValue(t_.MetabolicAge), &Settings::PrintMetabolicAge, "MetabolicQRImage", st.MetabolicAge},
            {"TR11QRLabel", "Knochenmasse:", "BoneMassQRLabel", Mass(t_.BoneMass), HasValue(t_.BoneMass),
             &Settings::PrintBoneMass, ""},
            {"TR12QRLabel", "Brust-Hüft Verhältnis:", "WHRQRLabel",
             ratio ? FixedTwo(t_.WaistCircum / t_.HipCircum) : kReportNoValue, HasValue(t_.WaistCircum),
             &Settings::PrintWaistHipRatio, "WHRQRImage", st.WaistHipRatio},
            {"TR15QRLabel", "ECW:", "ECWQRLabel", fluid(t_.ECW), vm810 && HasValue(t_.ECW), &Settings::PrintECWICW, ""},
            {"TR16QRLabel", "ICW:", "ICWQRLabel", fluid(t_.ICW), vm810 && HasValue(t_.ICW), &Settings::PrintECWICW, ""},
            {"TR14QRLabel", "Muskelmasse:", "MuscleMassQRLabel", MassOrDash(t_.MuscleMass),
             HasValue(t_.MuscleMass) || muscleAlways, &Settings::PrintMuscleMass, "MuscleQRImage", st.MuscleMass},
            {"TR13QRLabel", "Rohrer's Index:", "RohrerQRLabel", FixedOne(t_.Rohrer), vm810 && HasValue(t_.Rohrer),
             &Settings::PrintRohrersIndex, ""},
            {"QRLabel16", "ECW/TBW [%]:", "DryWeightLabel",
             ecwTbw ? FixedOne(float(t_.ECW) / float(t_.TBW) * 100) : "", ecwTbw, nullptr, ""}};
    }

    // Cells are filled column by column in the items' order; a seventeenth
    // item goes below the four rows.
    ReportBand ResultBand() const {
        ReportBand band = MakeBand("QRBand3", BandKind::Detail, t_.TrunkSegment ? 112.0 : 104.0);
        band.Items = {Strip("QRShape1", 0, strip_), StripCaption("QRLabel34", 8, 6, "Testergebnisse", strip_)};
        const double lefts[] = {24, 203, 396, 560};
        int cell = 0;
        for (const ResultItem& item : ResultItems()) {
            if (!item.Present || (item.PrintFlag && !(s_.*item.PrintFlag))) continue;
            // Cells fill column by column, four per column. For example, cell 5 goes to left 203
            // and top 48; cell 16 starts a fifth row at left 24, top 96.
            const double left = cell < 16 ? lefts[cell / 4] : lefts[(cell - 16) % 4];
            const double top = cell < 16 ? 32 + 16 * (cell % 4) : 96;
            band.Items.push_back(Label(item.CaptionName, left, top, item.Caption));
            // Each value stands 110 to the right of its caption.
            band.Items.push_back(Label(item.ValueName, left + 110, top, item.Value));
            // A ball is drawn only for items with an image name and a status from 0 to 7; it sits
            // 16 to the left of the caption.
            if (!item.Ball.empty() && item.Status >= 0 && item.Status <= 7) {
                ReportItem ball;
                ball.Name = item.Ball;
                ball.Kind = ItemKind::Image;
                ball.Rect = QRectF(left - 16, top, 12, 12);
                ball.Image = StatusIcon(item.Status).pixmap(16, 16).toImage();
                band.Items.push_back(ball);
            }
            // Only printed items advance the cell count, so skipped items leave no gaps.
            ++cell;
        }
        return band;
    }

    // Values equal to kNoValueF also print the no-value mark.
    std::string SegmentValue(double v) const { return HasValue(v) && v != kNoValueF ? FixedOne(v) : kReportNoValue; }

    ReportBand SegmentBand() const {
        ReportBand band = MakeBand("QRChildBand1", BandKind::Child, 152);
        // Without segments the table would print dashes only; the charts take its room.
        band.Enabled = s_.PrintSegmentals && t_.TrunkSegment;
        band.Items = {Strip("QRShape2", 0, strip_), StripCaption("QRLabel49", 8, 6, "Ergebnisgraphik", strip_)};
        // For these three models the impedance column is left out.
        const bool impedance = !ModelIs(t_, {"VM-810MF", "VM-810ST", "VM-870"});
        const std::string unit = LoadStr(metric_ ? 7027 : 7029);
        struct Column { double left; const char* header; const char* unitName; std::string unit; const char* suffix; };
        std::vector<Column> columns = {{78, "Fett", "SFatQRLabel", "%", "Fat"},
                                       {152, "Fettmasse", "SFMQRLabel", unit, "FM"},
                                       {250, "Fettfreie Masse", "SFFMQRLabel", unit, "FFM"},
                                       {338, "Muskelmasse", "SMMQRLabel", unit, "Muscle"}};
        if (impedance) columns.push_back({414, "Impedanz", "SIQRLabel", LoadStr(7123), "Impedance"});
        const std::pair<const char*, const SegmentPtr*> rows[] = {
            {"RL", &t_.RightLegSegment}, {"LL", &t_.LeftLegSegment}, {"RA", &t_.RightArmSegment},
            {"LA", &t_.LeftArmSegment}, {"T", &t_.TrunkSegment}};
        // These name entries follow the order of the rows above: right leg, left leg, right arm,
        // left arm, trunk.
        const int names[] = {7117, 7118, 7119, 7120, 7121};
        for (int r = 0; r < 5; ++r)
            band.Items.push_back(Label(std::string("SegmentRow") + std::to_string(r), 8, 64 + 16 * r, LoadStr(names[r])));
        for (const Column& c : columns) {
            // The impedance header is named QRLabel32; the others are named from their suffix,
            // such as SFatHeader.
            band.Items.push_back(Label(std::string(c.header) == "Impedanz" ? "QRLabel32" : std::string("S") + c.suffix + "Header",
                                       c.left, 32, c.header, 8, true));
            band.Items.push_back(Label(c.unitName, c.left, 46, t_.TrunkSegment ? c.unit : "", 6));
            for (int r = 0; r < 5; ++r) {
                const SegmentPtr& seg = *rows[r].second;
                // Without a trunk segment every cell shows dashes. With one, a missing limb
                // segment shows the no-value mark.
                std::string text = "- - - - -";
                if (t_.TrunkSegment) text = seg ? SegmentText(*seg, c.suffix) : kReportNoValue;
                // Value names join the row and the suffix, for example RLFatQRLabel.
                ReportItem value = Label(std::string(rows[r].first) + c.suffix + "QRLabel", c.left, 64 + 16 * r, text);
                value.Rect.setWidth(48);
                value.Align = ItemAlign::Center;
                band.Items.push_back(value);
            }
        }
        return band;
    }

    std::string SegmentText(const CKyrSegmentVavovuTest& s, const std::string& column) const {
        if (column == "Fat") return SegmentValue(s.FatPercent);
        if (column == "Impedance") return HasValue(s.Impedance) ? std::to_string(s.Impedance) : kReportNoValue;
        // Any suffix other than FM or FFM reads the muscle mass.
        const float kg = column == "FM" ? s.FatMass : column == "FFM" ? s.FFM : s.MuscleMass;
        return HasValue(kg) ? FixedOne(MassIn(kg, metric_)) : kReportNoValue;
    }

    ReportBand ChartBand(const std::string& name, double height, const std::string& shape, const std::string& label,
                         const std::string& caption) const {
        // Only QRBand5 is a summary band; every other name gives a child band.
        ReportBand band = MakeBand(name, name == "QRBand5" ? BandKind::Summary : BandKind::Child, height);
        band.Items = {Strip(shape, 0, strip_), StripCaption(label, 8, 6, caption, strip_)};
        return band;
    }

    // The slots of the charts: six on the summary band, the rest on the child
    // band that grows by a row for every second chart. A test without
    // segments has room for two more on the summary band.
    void PlaceCharts(const std::vector<PrintItem>& charts) {
        // Entries 0 to 5 are summary slots and 6 to 11 are overflow slots. With a trunk segment
        // there are 12 charts: slots 6 to 11 use entries 6 to 11, and the overflow band grows at
        // slots 6, 8 and 10 to 40 + 3 × 172.
        static const QPointF kPlaces[12] = {{28, 40},  {370, 40},  {28, 204}, {370, 204}, {28, 374}, {370, 374},
                                            {28, 40},  {370, 40},  {28, 208}, {370, 208}, {28, 376}, {370, 376}};
        ReportBand* summary = doc_.FindBand("QRBand5");
        ReportBand* more = doc_.FindBand("MoreChartsChildBand");
        const bool roomy = !t_.TrunkSegment;
        int slot = 0;
        for (const PrintItem& chosen : charts) {
            if (slot >= 12) break;
            ReportBand* band = summary;
            QPointF at = kPlaces[slot];
            // Without segments, slots 6 and 7 stay on the summary band under slots 4 and 5, at y
            // 374 + 149 + 8 = 531.
            if (roomy && (slot == 6 || slot == 7)) {
                at = QPointF(kPlaces[slot - 2].x(), kPlaces[slot - 2].y() + kSlotHeight + 8);
            } else if (slot >= 6) {
                band = more;
                // Without segments the overflow slots shift down by two entries, so slot 8 uses
                // entry 6 and growth happens at slots 8 and 10.
                at = kPlaces[roomy ? slot - 2 : slot];
                if ((roomy ? slot - 2 : slot) % 2 == 0) more->Height += 172;
            }
            band->Items.push_back(ChartItem("QRChart" + std::to_string(slot + 1), QRectF(at, QSizeF(kSlotWidth, kSlotHeight)),
                                            Chart(chosen)));
            ++slot;
        }
        // The band is enabled once a chart reached it: at least 7 charts with segments, at least 9
        // without.
        more->Enabled = slot >= (roomy ? 9 : 7);
    }

    // The chosen page's chart from the view's own chart data; pies carry a
    // legend and no axes, the others the bottom axis title as their title.
    QImage Chart(const PrintItem& chosen) const {
        // The BMI chart is recognised only by its caption matching string 7005.
        const bool bmi = chosen.Caption == LoadStr(7005);
        const SingleTestCharts charts(t_, metric_);
        ChartData data = bmi ? charts.ShowBmi()
                             : charts.ForPage(chosen.Tag, chosen.SegmentalItem >= 0 ? chosen.SegmentalItem
                                                                                    : view_.AnalysisItem());
        const bool pie = data.Kind == ChartKind::Pie;
        if (bmi) data.Title = "BMI";
        else if (pie) data.Title.clear();
        else data.Title = chosen.SegmentalItem >= 0 ? chosen.Caption : data.BottomAxisTitle;
        // Only the BMI chart keeps its bottom axis title.
        if (!bmi) data.BottomAxisTitle.clear();
        AnalysisChartView view;
        view.Show(data);
        // The legend shows for pies, at the top, and for BMI, at the right.
        view.chart()->legend()->setVisible(pie || bmi);
        view.chart()->legend()->setAlignment(pie ? Qt::AlignTop : Qt::AlignRight);
        return ChartImage(view, QSizeF(kSlotWidth, kSlotHeight));
    }

    const CKyrCompleteVavovuTest& t_;
    const TViewSingleForm& view_;
    const Settings& s_;
    ReportDocument& doc_;
    bool metric_;
    QColor strip_;
};

}  // namespace

TSingleReportForm::TSingleReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter)
    : ReportForm(chosenPrinter), Controller(controller) {
    TViewSingleForm& view = *controller->SingleForm;
    const SingleTestCharts charts(*controller->Test, DBTools::SIPreferredFlag);
    // A tab is offered when its chart for item 0 has a kind other than None.
    const auto pages = OfferedPages(*view.ViewPC, [&](int page) { return charts.ForPage(page, 0).Kind != ChartKind::None; });
    // Segmental boxes are offered, the maximum is not named in the caption, and at most 12 charts
    // can be ticked, which matches the twelve slots.
    const auto chosen = ChooseCharts("Single Report", pages, true, false, 12);
    accepted_ = chosen.has_value();
    // After a cancel the document keeps no bands.
    if (!chosen) return;
    SingleReportBuilder(*controller, Settings::GetInstance(), *Doc).Build(*chosen);
}
