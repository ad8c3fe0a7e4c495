/*
 * Fills a report document with a group's history in one pass: a builder reads the group, the
 * history header and the statistics from the analysis controller and turns the statistics once
 * into a text grid. Build adds a page header, an info band with the group data and one chart per
 * history page, a page footer, and a row table whose cells come from that grid. The constructor
 * runs the builder immediately, so the document is complete when the form exists.
 */
#include "reports/TGroupReportForm.h"

#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/GroupHistoryData.h"
#include "analysis/PointChartView.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/StringTable.h"
#include "reports/ReportParts.h"
#include "reports/RowTable.h"

#include <QChart>
#include <QLegend>

using platform::LoadStr;

namespace {

// Holds references to the controller, settings and document, so all three must outlive each call
// to Build.
class GroupReportBuilder {
public:
    // The unit flag is read once here. The grid is built before any band, so the charts and the
    // table show the same statistics.
    GroupReportBuilder(const CGroupAnalyzeCtrl& ctrl, const Settings& settings, ReportDocument& doc)
        : ctrl_(ctrl), s_(settings), doc_(doc), metric_(DBTools::SIPreferredFlag),
          strip_(HeaderStripColour(settings.IsAlternativeBrand())),
          grid_(FillGroupGrid(ctrl.Statistics, ctrl.Kind, ctrl.Today)) {}

    void Build() {
        doc_.Title = "Körperanalysebericht";
        doc_.Bands.push_back(PageHeaderBand(doc_.Title, HeaderPicture(s_, s_.IsAlternativeBrand())));
        doc_.Bands.push_back(InfoBand());
        doc_.Bands.push_back(PageFooterBand());
        // Grid row 0 holds the titles, so the table gets one row fewer than the grid; for example,
        // a 5-row grid gives 4 table rows.
        AddRowTable(doc_, {"QRBand2", "QRShape1", "QRLabel34", "Vergangenheitsdaten Ergebnisse", strip_}, Columns(),
                    int(grid_.size()) - 1, "ResultsQRBand");
    }

private:
    // The header and, below it, the view's four charts.
    ReportBand InfoBand() const {
        ReportBand band = RowTitleBand("InfoQRBand", 960, "Gruppeninformation", 710, "Firmeninformation", strip_,
                                       CompanyBlock(s_));
        // Only the item named TitleLineQRShape is lengthened to 80, overriding the height
        // RowTitleBand gave it.
        for (ReportItem& item : band.Items)
            if (item.Name == "TitleLineQRShape") item.Rect.setHeight(80);
        const CKyrGroup& g = *ctrl_.Group;
        const GroupHistoryHeader& h = ctrl_.Header;
        // In each entry the last number is the row's top; the rows are 16 apart, from 32 to 80.
        AddPairColumn(band, 8, 96, 264,
                      {{"QRLabel2", "Gruppe:", "GroupQRLabel", g.Name, 32},
                       {"QRLabel33", "Kontaktperson:", "ContactQRLabel", g.ContactLastName + " " + g.ContactFirstName, 48},
                       {"QRLabel4", "Kontakttelefon:", "PhoneQRLabel", g.ContactPhone, 64},
                       {"QRLabel5", "Kontakt E-Mail:", "EMailQRLabel", g.ContactEmail, 80}});
        AddPairColumn(band, 264, 336, 464,
                      {{"QRLabel29", "Ältester Test:", "OldestQRLabel", h.OldestDate, 32},
                       {"QRLabel10", "Letzter Test:", "LatestQRLabel", h.LatestDate, 48},
                       {"QRLabel7", "Personenzahl:", "PersonCountQRLabel", h.PersonCount, 64},
                       {"QRLabel27", "Testzahl:", "CountQRLabel", h.TestCount, 80}});
        band.Items.push_back(Strip("QRShape2", 104, strip_));
        band.Items.push_back(
            StripCaption("TestHistoryQRLabel", 8, 110, g.Name + " - Vergangenheitsdaten Gruppe", strip_));
        // The charts are stacked 200 apart from 136, each 193 high, so the chart for page 2 starts
        // at 536. Legend and title are removed before rendering.
        for (int page = 0; page < kGroupHistoryPageCount; ++page) {
            PointChart chart = GroupHistoryChart(ctrl_.Statistics, page, ctrl_.Kind, ctrl_.Today, g.Name, metric_);
            FitAxesToPoints(chart);
            chart.Legend = false;
            chart.Title.clear();
            PointChartView view;
            view.Show(chart);
            const QRectF rect(8, 136 + 200.0 * page, 697, 193);
            band.Items.push_back(ChartItem("QRChart" + std::to_string(page + 1), rect, ChartImage(view, rect.size())));
        }
        return band;
    }

    // Every cell is the text of the view's grid, row 0 its titles.
    std::vector<RowColumn> Columns() const {
        // One unit string is used for every mass column, so all of them follow the same unit flag.
        const std::string mass = LoadStr(metric_ ? 7027 : 7029);
        struct Column { double left, width; const char *upperName, *titleName, *title, *unitName; std::string unit; const char* valueName; };
        // Columns with an upper name get "Durchschnitt" above their title. Columns with a unit
        // name print that unit under it.
        const Column columns[] = {
            {12, 53, nullptr, "QRLabel31", "", nullptr, "", "YearQRLabel"},
            {74, 49, nullptr, "QRLabel30", "Testzahl", nullptr, "", "TestsQRLabel"},
            {132, 33, "QRLabel8", "QRLabel11", "Gewicht", "Unit3QRLabel", mass, "WeightQRLabel"},
            {176, 33, nullptr, "QRLabel3", "Wechsle", nullptr, "", "WeightChangeQRLabel"},
            {228, 25, "QRLabel17", "QRLabel12", "Fett", "QRLabel6", "%", "FatQRLabel"},
            {272, 33, nullptr, "QRLabel9", "Wechsle", nullptr, "", "FatChangeQRLabel"},
            {324, 37, "QRLabel18", "QRLabel14", "Fettmasse", "Unit1QRLabel", mass, "FMQRLabel"},
            {380, 33, nullptr, "QRLabel15", "Wechsle", nullptr, "", "FMChangeQRLabel"},
            {444, 25, "QRLabel19", "QRLabel13", "FFM", "Unit2QRLabel", mass, "FFMQRLabel"},
            {500, 33, nullptr, "QRLabel16", "Wechsle", nullptr, "", "FFMChangeQRLabel"}};
        std::vector<RowColumn> result;
        // The column index i picks the grid column. The Value callbacks capture this, so they are
        // valid only while the builder lives.
        for (std::size_t i = 0; i < std::size(columns); ++i) {
            const Column& c = columns[i];
            RowColumn r;
            r.Left = c.left, r.Width = c.width, r.TitleName = c.titleName, r.Title = c.title, r.ValueName = c.valueName;
            if (c.upperName) r.UpperName = c.upperName, r.Upper = "Durchschnitt";
            if (c.unitName) r.UnitName = c.unitName, r.Unit = c.unit;
            // Table rows count from 0, but grid row 0 holds the titles, so table row 0 reads grid
            // row 1.
            r.Value = [this, i](int row) { return Cell(row + 1, i); };
            result.push_back(std::move(r));
        }
        // The first column's empty title is replaced by the name of the period kind.
        result[0].Title = PeriodTitle(ctrl_.Kind);
        return result;
    }

    std::string Cell(int row, std::size_t column) const {
        // Rows or columns missing from the grid print as empty cells rather than failing.
        if (row < 0 || std::size_t(row) >= grid_.size() || column >= grid_[std::size_t(row)].size()) return {};
        return grid_[std::size_t(row)][column];
    }

    const CGroupAnalyzeCtrl& ctrl_;
    const Settings& s_;
    ReportDocument& doc_;
    bool metric_;
    QColor strip_;
    TextGrid grid_;
};

}  // namespace

TGroupReportForm::TGroupReportForm(CGroupAnalyzeCtrl* controller, const QPrinter& chosenPrinter)
    : ReportForm(chosenPrinter), Controller(controller) {
    // The builder is a temporary that fills *Doc right here; Controller is not read again
    // afterwards.
    GroupReportBuilder(*controller, Settings::GetInstance(), *Doc).Build();
}
