/*
 * Builds the comparison report for the tests a comparison controller holds. The form's constructor
 * asks for up to eight charts, and then ComparisonReportBuilder appends to the form's document:
 * page header, a title band for either one person or the source of the tests, two chart bands,
 * page footer, and the test table placed before that footer. The builder keeps references to the
 * controller, its test list, the settings and the document. It calls step once per chart and once
 * after the table.
 */
#include "reports/TComparisonReportForm.h"

#include "analysis/CComparisonCtrl.h"
#include "analysis/ComparisonCharts.h"
#include "analysis/HistoryPages.h"
#include "analysis/PointChartView.h"
#include "analysis/TComparisonForm.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"
#include "reports/ReportParts.h"
#include "reports/TPrintItemsForm.h"
#include "reports/TestColumns.h"

#include <QChart>
#include <QLegend>

#include <algorithm>
#include <functional>

using platform::LoadStr;

namespace {

class ComparisonReportBuilder {
public:
    ComparisonReportBuilder(const CComparisonCtrl& ctrl, const Settings& settings, ReportDocument& doc)
        : ctrl_(ctrl), tests_(ctrl.Tests), s_(settings), doc_(doc), metric_(DBTools::SIPreferredFlag),
          strip_(HeaderStripColour(settings.IsAlternativeBrand())) {}

    // `step` follows each chart and the table.
    void Build(const std::vector<PrintItem>& charts, const std::function<void()>& step) {
        doc_.Title = "Körperanalysebericht";
        doc_.Bands.push_back(PageHeaderBand(doc_.Title, HeaderPicture(s_, s_.IsAlternativeBrand())));
        doc_.Bands.push_back(TitleBand());
        AddCharts(charts, step);
        doc_.Bands.push_back(PageFooterBand());
        // Inserted before the page footer, after both chart bands.
        AddRowTable(doc_, {"QRBand1", "QRShape1", "QRLabel34", "Testergebnisse", strip_}, Columns(),
                    int(tests_.size()), "ResultsQRBand");
        step();
    }

private:
    ReportBand TitleBand() const {
        ReportBand band = RowTitleBand("InfoQRBand", 104, "Information zum Vergleich", 710, "Firmeninformation",
                                       strip_, CompanyBlock(s_));
        const std::string count = std::to_string(tests_.size());
        // With a person, two pair columns are laid out as in the history report. Sex, phone and
        // e-mail print as stored, without the no-value mark.
        if (const CKyrPerson* p = ctrl_.Person) {
            const std::string none = kReportNoValue;
            AddPairColumn(band, 8, 80, 232,
                          {{"CompOwnerQRLabel", "Person:", "PersonQRLabel", HistoryPersonName(p), 32},
                           {"QRLabel8", "Geschlecht:", "GenderQRLabel", p->Sex, 48},
                           {"QRLabel36", "Geburtsdatum:", "BirthDateQRLabel",
                            p->DateOfBirth != 0 ? platform::DateToStr(p->DateOfBirth) : none, 64},
                           {"QRLabel10", "Größe:", "HeightQRLabel",
                            HasValue(p->Height) && p->Height > 0 ? HeightText(p->Height, metric_) : none, 80}});
            AddPairColumn(band, 232, 312, 464,
                          {{"QRLabel2", "Gruppe:", "GroupQRLabel", p->Group ? p->Group->Name : none, 32},
                           {"QRLabel4", "Telefon:", "PhoneQRLabel", p->Phone, 48},
                           {"QRLabel5", "E-Mail:", "EMailQRLabel", p->EMail, 64},
                           {"QRLabel27", "Testzahl:", "CountQRLabel", count, 80}});
            return band;
        }
        // A group, the basket or a search: the source and the count on one line.
        const bool group = ctrl_.Group != nullptr;
        // For a group, the value is the group's name; otherwise it is a loaded text.
        AddPair(band, "CompOwnerQRLabel", 8, group ? LoadStr(7083) + ":" : LoadStr(7169) + ":", "PersonQRLabel", 80, 32,
                group ? ctrl_.Group->Name : LoadStr(7075), 232);
        AddPair(band, "QRLabel2", 232, LoadStr(7170) + ":", "GroupQRLabel", 312, 32, count, 464);
        // The height is set before the trimming and before AddFrame, so the new frame uses 48.
        band.Height = 48;
        // Removes items that start at or below 48. From a company block starting at 32 the lines
        // at 48, 64 and 80 go, leaving only the name, and so does the old frame's bottom line at
        // 103.5.
        std::erase_if(band.Items, [](const ReportItem& item) { return item.Rect.top() >= 48; });
        // Items that start above 48 but reach past it are cut at 48: the vertical line at 464 (25
        // to 104) and the old frame's left and right sides.
        for (ReportItem& item : band.Items)
            if (item.Rect.bottom() > 48) item.Rect.setBottom(48);
        // The old frame's lines carry the band name as a prefix (InfoQRBandTop and so on). They
        // are all removed so that AddFrame draws a single frame sized to 48.
        std::erase_if(band.Items, [](const ReportItem& item) { return item.Name.rfind("InfoQRBand", 0) == 0; });
        AddFrame(band);
        return band;
    }

    // Four charts the width of the page on the first band, four more on a
    // second one that prints only when it holds a chart.
    void AddCharts(const std::vector<PrintItem>& charts, const std::function<void()>& step) {
        ReportBand first = MakeBand("ChildBand1", BandKind::Child, 848);
        first.Items = {Strip("QRShape2", 0, strip_), StripCaption("TestHistoryQRLabel", 8, 6, LoadStr(7168), strip_)};
        ReportBand second = MakeBand("ChildBand2", BandKind::Child, 968);
        second.Items = {Strip("QRShape3", 0, strip_), StripCaption("QRLabel32", 8, 6, "Vergleich", strip_)};
        // First band: 697 x 193 charts at 32 + 200n, so the fourth ends at 825, inside 848. Second
        // band: 697 x 217 charts at 48 + 224(n - 4), so the eighth ends at 937, inside 968.
        for (std::size_t n = 0; n < charts.size() && n < 8; ++n) {
            const bool onFirst = n < 4;
            const QRectF rect = onFirst ? QRectF(8, 32 + 200.0 * n, 697, 193) : QRectF(8, 48 + 224.0 * (n - 4), 697, 217);
            PointChartView view;
            view.Show(ComparisonChart(charts[n].Tag, tests_, metric_));
            (onFirst ? first : second)
                .Items.push_back(ChartItem("QRChart" + std::to_string(n + 1), rect, ChartImage(view, rect.size())));
            step();
        }
        // Both bands are always built and pushed; the second is disabled when fewer than five
        // charts were chosen.
        second.Enabled = charts.size() >= 5;
        doc_.Bands.push_back(std::move(first));
        doc_.Bands.push_back(std::move(second));
    }

    // The optional columns print when a compared test has their value; every
    // missing value prints as "- - -".
    std::vector<RowColumn> Columns() const {
        // 16 columns, with kReportNoValue for missing values. The second column starts at 112,
        // which leaves room for the owner column inserted below at 28 to 109.
        std::vector<RowColumn> c = TestColumns(tests_, metric_, kReportNoValue, "dd.mm.yyyy",
                                               {{8, 17}, {112, 49}, {164, 25}, {192, 33}, {228, 38}, {269, 24},
                                                {296, 21}, {320, 42}, {366, 50}, {420, 45}, {468, 49}, {521, 48},
                                                {572, 25}, {602, 30}, {636, 31}, {672, 31}});
        // ScanTests supplies the presence flags; bone mass is instead checked directly with
        // HasValue on each test.
        const ComparisonContents has = ScanTests(tests_);
        auto any = [this](auto holds) { return std::any_of(tests_.begin(), tests_.end(), [&](auto* t) { return holds(*t); }); };
        // The kCol indices are applied before the owner column is inserted at position 1; after
        // the insert every later column would sit one place further on.
        c[kColVisceral].Enabled = has.Visceral;
        c[kColMetabolic].Enabled = has.MetabolicAge;
        c[kColBoneMass].Enabled = any([](const CKyrCompleteVavovuTest& t) { return HasValue(t.BoneMass); });
        c[kColWHR].Enabled = has.Waist;
        c[kColECWICW].Enabled = has.ECW;
        c[kColECWICW].Title = "ECW /";
        c[kColMuscleMass].Enabled = has.MuscleMass;
        // A non-empty UnitName makes AddRowTable add a unit label to this column.
        c[kColMuscleMass].UnitName = "Unit7QRLabel";
        RowColumn owner;
        owner.Left = 28, owner.Width = 81;
        owner.TitleName = "QRLabel31", owner.Title = "Besitzer", owner.ValueName = "OwnerQRLabel";
        // Called by AddRowTable during Build, while tests_ is alive; the row indexes tests_
        // directly, matching the row count of tests_.size().
        owner.Value = [this](int row) { return HistoryPersonName(tests_[std::size_t(row)]->Person); };
        c.insert(c.begin() + 1, owner);
        return c;
    }

    const CComparisonCtrl& ctrl_;
    const std::vector<CKyrCompleteVavovuTest*>& tests_;
    const Settings& s_;
    ReportDocument& doc_;
    bool metric_;
    QColor strip_;
};

}  // namespace

TComparisonReportForm::TComparisonReportForm(CComparisonCtrl* controller, const QPrinter& chosenPrinter)
    : ReportForm(chosenPrinter), Controller(controller) {
    // Every page of the comparison view is offered, and at most 8 charts can be chosen.
    const auto pages = OfferedPages(*controller->Form->GCPageControl, [](int) { return true; });
    const auto chosen = ChooseCharts("Comparison Report", pages, false, true, 8);
    accepted_ = chosen.has_value();
    if (!chosen) return;
    // One step per chart, up to eight, plus one for the table: 3 charts give 4 steps.
    StartFilling(int(std::min<std::size_t>(chosen->size(), 8)) + 1);
    ComparisonReportBuilder(*controller, Settings::GetInstance(), *Doc).Build(*chosen, [this] { FilledStep(); });
}
