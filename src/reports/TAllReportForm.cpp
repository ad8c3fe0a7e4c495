/*
 * Builds the history report for an analysis controller's tests. The form's constructor asks which
 * history charts to print, and then HistoryReportBuilder appends bands to the form's document:
 * page header, title band with person and company, one band of up to eight chart images, page
 * footer, and the test table placed before that footer. The builder holds references to the
 * controller's test list, the settings and the document, so it must be used while they live. Its
 * step callback advances the form's fill progress once for each chart and once for the table.
 */
#include "reports/TAllReportForm.h"

#include "analysis/CAnalyzeCtrl.h"
#include "analysis/HistoryChartView.h"
#include "analysis/HistoryCharts.h"
#include "analysis/TViewAllForm.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"
#include "reports/ReportParts.h"
#include "reports/RowTable.h"
#include "reports/TestColumns.h"
#include "reports/TPrintItemsForm.h"

#include <QChart>
#include <QLegend>

#include <algorithm>
#include <functional>

using platform::LoadStr;

namespace {

class HistoryReportBuilder {
public:
    // The person comes from the first test when that test has one, otherwise from the controller.
    // person_ may be null, and TitleBand then prints the no-value mark in the person fields.
    HistoryReportBuilder(const CAnalyzeCtrl& ctrl, const Settings& settings, ReportDocument& doc)
        : tests_(ctrl.Tests), person_(!ctrl.Tests.empty() && ctrl.Tests.front()->Person ? ctrl.Tests.front()->Person
                                                                                         : ctrl.Person),
          s_(settings), doc_(doc), metric_(DBTools::SIPreferredFlag),
          strip_(HeaderStripColour(settings.IsAlternativeBrand())) {}

    // `step` follows each chart and the table.
    void Build(const std::vector<PrintItem>& charts, const std::function<void()>& step) {
        doc_.Title = "Körperanalysebericht";
        doc_.Bands.push_back(PageHeaderBand(doc_.Title, HeaderPicture(s_, s_.IsAlternativeBrand())));
        doc_.Bands.push_back(TitleBand());
        doc_.Bands.push_back(ChartBand(charts, step));
        doc_.Bands.push_back(PageFooterBand());
        // AddRowTable inserts before the page footer, so the table follows the chart band even
        // though the footer was pushed first.
        AddRowTable(doc_, {"QRBand6", "QRShape1", "QRLabel38", "Testergebnisse", strip_}, Columns(),
                    int(tests_.size()), "QRBand3");
        // This last step counts the table and matches the + 1 the form passes to StartFilling.
        step();
    }

private:
    ReportBand TitleBand() const {
        ReportBand band = RowTitleBand("QRBand2", 112, "Personen Information", 710, "Firmen Information", strip_,
                                       CompanyBlock(s_));
        const CKyrPerson* p = person_;
        const std::string none = kReportNoValue;
        // Left-column values start at 80, or further right after the widest caption, and are
        // elided at 232, where the right column begins. The right column ends at 464, the title
        // band's vertical line.
        AddPairColumn(band, 8, 80, 232,
                      {{"QRLabel1", "Person:", "PersonQRLabel", p ? HistoryPersonName(p) : none, 32},
                       {"QRLabel8", "Geschlecht:", "GenderQRLabel", p ? LoadStr(p->Sex == "M" ? 7104 : 7105) : none, 48},
                       {"QRLabel36", "Geburtsdatum:", "BirthDateQRLabel",
                        p && p->DateOfBirth != 0 ? platform::DateToStr(p->DateOfBirth) : none, 64},
                       {"QRLabel10", "Größe:", "HeightQRLabel",
                        p && HasValue(p->Height) && p->Height > 0 ? HeightText(p->Height, metric_) : none, 80}});
        AddPairColumn(band, 232, 312, 464,
                      {{"QRLabel2", "Gruppe:", "GroupQRLabel", p && p->Group ? p->Group->Name : none, 32},
                       {"QRLabel4", "Telefon:", "PhoneQRLabel", p ? p->Phone : none, 48},
                       {"QRLabel5", "E-Mail:", "EMailQRLabel", p ? p->EMail : none, 64},
                       {"QRLabel27", "Testzahl:", "CountQRLabel", std::to_string(tests_.size()), 80}});
        return band;
    }

    // The first three charts fill the left column, the next three the
    // right one, charts 7 and 8 the last row.
    ReportBand ChartBand(const std::vector<PrintItem>& charts, const std::function<void()>& step) const {
        // Left column at x 8, right column at 360, rows 192 apart from 48. With 329 x 185 slots
        // the columns end at 337 and 689, with a gap of 7 between rows.
        static const QPointF kPlaces[8] = {{8, 48},   {8, 240},   {8, 432},   {360, 48},
                                           {360, 240}, {360, 432}, {8, 624}, {360, 624}};
        ReportBand band = MakeBand("ChildBand1", BandKind::Child, 848);
        band.Items = {Strip("QRShape2", 0, strip_),
                      StripCaption("TestHistoryQRLabel", 8, 6,
                                   HistoryPersonName(person_) + " " + LoadStr(7080) + " " + LoadStr(7156), strip_)};
        const HistoryCharts source(tests_, person_, metric_);
        // Charts past the eighth are ignored. Each chart gets its own view, which is discarded
        // once its image is taken.
        for (std::size_t n = 0; n < charts.size() && n < 8; ++n) {
            HistoryChart data = source.ForPage(charts[n].Tag, 0);
            // The title is cleared so the image shows only the chart; the band's strip caption
            // names the person.
            data.Title.clear();
            const QSizeF slot(329, 185);
            HistoryChartView view;
            view.SetColumns(ChartColumns(slot));
            view.Show(data);
            view.chart()->legend()->hide();
            band.Items.push_back(
                ChartItem("QRChart" + std::to_string(n + 1), QRectF(kPlaces[n], slot), ChartImage(view, slot)));
            step();
        }
        // The frame is added after the charts, sized to the band's fixed 848 height.
        AddFrame(band);
        return band;
    }

    // A missing value prints as an empty cell.
    std::vector<RowColumn> Columns() const {
        // An empty string as the missing mark, day.month.year dates, and the left and width of
        // each of the 17 columns in order.
        return TestColumns(tests_, metric_, "", "dd.mm.yyyy",
                           {{8, 17}, {32, 50}, {80, 25}, {112, 33}, {152, 41}, {200, 29}, {236, 21}, {264, 41},
                            {312, 49}, {368, 45}, {419, 50}, {475, 48}, {528, 41}, {574, 30}, {610, 39}, {656, 33},
                            {688, 33}});
    }

    const std::vector<CKyrCompleteVavovuTest*>& tests_;
    const CKyrPerson* person_;
    const Settings& s_;
    ReportDocument& doc_;
    bool metric_;
    QColor strip_;
};

}  // namespace

TAllReportForm::TAllReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter)
    : ReportForm(chosenPrinter), Controller(controller) {
    // Every page of the history view is offered, and at most 8 charts can be chosen.
    const auto pages = OfferedPages(*controller->AllForm->ViewPC, [](int) { return true; });
    const auto chosen = ChooseCharts("All Report", pages, false, true, 8);
    // On cancel accepted_ stays false and the document is left unfilled.
    accepted_ = chosen.has_value();
    if (!chosen) return;
    // One step per chart, up to eight, plus one for the table: 10 chosen charts give 9 steps.
    StartFilling(int(std::min<std::size_t>(chosen->size(), 8)) + 1);
    HistoryReportBuilder(*controller, Settings::GetInstance(), *Doc).Build(*chosen, [this] { FilledStep(); });
}
