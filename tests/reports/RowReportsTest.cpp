// The history, comparison and group history reports: the chooser, the header
// of their source, the chosen charts and one row per test or period, for
// segmental multi-frequency tests and simple ones, metric and imperial, read
// back from the PDF and from the laid-out pages.
#include "ReportFixtures.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/ComparisonCharts.h"
#include "analysis/HistoryChartView.h"
#include "analysis/HistoryPages.h"
#include "analysis/PointChartView.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPrinterChoice.h"
#include "reports/ReportParts.h"
#include "reports/TAllReportForm.h"
#include "reports/TComparisonReportForm.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "reports/TGroupReportForm.h"
#include "reports/TSingleReportForm.h"
#include "support/DrawnAxisLabels.h"
#include "support/TempDir.h"

#include <QChart>
#include <QLegend>
#include <QPrinter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// True when `part` occurs anywhere in `text`.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where each printed item named `name` stands: page (from 0) and top.
std::vector<std::pair<int, double>> Printed(const ReportDocument& doc, const std::string& name) {
    // Pages are laid out anew on each call. Results run in page order, then in each page's item
    // order; an empty vector means the item was never printed.
    std::vector<std::pair<int, double>> at;
    const std::vector<ReportPage> pages = doc.Pages();
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const ReportItem& item : pages[p].Items)
            if (item.Name == name) at.push_back({int(p), item.Rect.top()});
    return at;
}

class RowReportsTest : public ::testing::Test {
protected:
    // The singleton is copied before the test changes the company name, and TearDown writes the
    // copy back.
    void SetUp() override {
        saved = Settings::GetInstance();
        Settings::GetInstance().SetCompanyName("Fitness Nord");
        group.SetName("Kurs A");
        group.SetContactLastName("Vogt");
        group.SetContactFirstName("Eva");
        // maria is the segmental fixture's person, taken into the group with height 170; jonas
        // only points at the group.
        maria = group.AddPerson(segmental.person);
        maria->SetHeight(170);
        maria->SetGroup(&group);
        jonas.SetLastName("Brandt");
        jonas.SetFirstName("Jonas");
        jonas.SetSex("M");
        jonas.SetHeight(180);
        jonas.SetGroup(&group);
    }
    // Undoes the unit flag and the group clock that single tests change, so later tests see metric
    // units and the real time.
    void TearDown() override {
        Settings::GetInstance() = saved;
        DBTools::SIPreferredFlag = true;
        CGroupAnalyzeCtrl::Clock = [] { return platform::Now(); };
    }
    // `count` copies of the segmental test a week apart, weight rising.
    std::vector<CKyrCompleteVavovuTest*> SegmentalSeries(int count) {
        // Copies live in `owned`; the returned raw pointers stay valid until the fixture is
        // destroyed. With count 3 the weights are 70, 71, 72 and the dates 0, 7 and 14 days after
        // the fixture test.
        std::vector<CKyrCompleteVavovuTest*> tests;
        for (int k = 0; k < count; ++k) {
            owned.push_back(std::make_unique<CKyrCompleteVavovuTest>(*segmental.test));
            owned.back()->Person = maria;
            owned.back()->SetCreated(segmental.test->Created + 7 * k);
            owned.back()->SetWeight(70 + k);
            tests.push_back(owned.back().get());
        }
        return tests;
    }
    std::vector<CKyrCompleteVavovuTest*> SimpleSeries(int count) {
        // Simple tests for jonas from 3 Jan 2024, three days apart, each 0.2 kg lighter than the
        // one before.
        std::vector<CKyrCompleteVavovuTest*> tests;
        for (int k = 0; k < count; ++k) {
            owned.push_back(SimpleTest(jonas));
            owned.back()->SetCreated(platform::EncodeDate(2024, 1, 3) + 3 * k);
            owned.back()->SetWeight(82.4 - 0.2 * k);
            tests.push_back(owned.back().get());
        }
        return tests;
    }
    // Saves the report's document under `name`, keeps its page pictures and returns the text
    // pdftotext reads from it.
    std::string Pdf(const ReportForm& report, const std::string& name) {
        const fs::path path = PictureDir() / name;
        std::string error;
        EXPECT_TRUE(SaveReportPdf(report.Document(), path.string(), error)) << error;
        KeepPagePictures(path);
        return PdfText(path);
    }

    PointNumbers points;  // the numbers it checks are written with "."
    TempDir dir;
    QPrinter printer;
    // Overwritten in SetUp with the live settings.
    Settings saved{"", nullptr};
    VM810Fixture segmental;
    CKyrGroup group;
    CKyrPerson* maria = nullptr;
    CKyrPerson jonas;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
};

TEST_F(RowReportsTest, TheHistoryOfSegmentalTestsPrintsThePersonTheChartsAndOneRowPerTest) {
    // The answer picks the four charts by caption when the form shows its chooser; Offered records
    // what was on offer.
    CAnalyzeCtrl ctrl(SegmentalSeries(3), maria, nullptr);
    ChooserAnswer answer({"Gewicht", "Fett %", "Muskelmasse", "ECW / ICW"});
    TAllReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    EXPECT_TRUE(answer.Limited);
    for (const PrintItem& item : answer.Offered) EXPECT_NE(item.Caption, "Segmentale Auswertung");
    const std::string text = Pdf(report, "history-segmental-metric.pdf");
    for (const char* want : {"Körperanalysebericht", "Personen Information", "Keller Maria", "Frau", "170 cm",
                             "Kurs A", "Testzahl:", "Keller Maria Test Vergangenheitsdaten", "Testergebnisse",
                             "Testdatum", "12.12.2024", "19.12.2024", "72.0", "30.2", "1673", "40.0", "Fitness Nord"})
        EXPECT_TRUE(Has(text, want)) << want;
    const ReportDocument& doc = report.Document();
    // Four chosen charts fill exactly chart slots 1..4; slot 5 stays unprinted.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Printed(doc, "QRChart" + std::to_string(n)).size(), 1u);
    EXPECT_TRUE(Printed(doc, "QRChart5").empty());
    // The rows follow the charts on the next page, under their column titles.
    const auto rows = Printed(doc, "NumberQRLabel");
    ASSERT_EQ(rows.size(), 3u);
    // The column titles must share the first row's page and stand above it.
    const auto titles = Printed(doc, "QRLabel23");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].first, rows[0].first);
    EXPECT_LT(titles[0].second, rows[0].second);
    // The choice is remembered in its own section.
    Settings reread(Settings::GetInstance().File(), nullptr);
    reread.LoadReportItems("All Report");
    EXPECT_TRUE(reread.ReportWeight && reread.ReportFat && reread.ReportMuscleMass && reread.ReportECWICW);
    EXPECT_FALSE(reread.ReportHeight);
}

TEST_F(RowReportsTest, NinetySimpleTestsInImperialUnitsFillPagesUnderTheirTitlesInPounds) {
    // Switches to imperial units; TearDown switches back.
    DBTools::SIPreferredFlag = false;
    CAnalyzeCtrl ctrl(SimpleSeries(90), &jonas, nullptr);
    ChooserAnswer answer({"Gewicht", "Impedanz"});
    TAllReportForm report(&ctrl, printer);
    const std::string text = Pdf(report, "history-simple-imperial.pdf");
    for (const char* want : {"Brandt Jonas", "Mann", "5' 11\"", "lbs", "181.5", "512", "1800", "90"})
        EXPECT_TRUE(Has(text, want)) << want;
    EXPECT_FALSE(Has(text, "-999"));
    const ReportDocument& doc = report.Document();
    const auto rows = Printed(doc, "NumberQRLabel");
    // Every one of the 90 tests gets exactly one row, across several pages.
    ASSERT_EQ(rows.size(), 90u);
    // Every page with rows opens them with the column titles; the chart page has none.
    std::set<int> rowPages, titlePages;
    for (const auto& r : rows) rowPages.insert(r.first);
    for (const auto& t : Printed(doc, "QRLabel23")) titlePages.insert(t.first);
    EXPECT_EQ(rowPages, titlePages);
    // Page 0 holds the charts, so no rows start there.
    EXPECT_FALSE(rowPages.count(0));
    EXPECT_GE(rowPages.size(), 2u);
    // A simple test has no visceral rating: its cell is empty, never -999.
    EXPECT_EQ(doc.Find("VisceralQRLabel")->Text, "");
}

TEST_F(RowReportsTest, AHistoryWhoseTestsWereAllRemovedPrintsItsHeaderOnly) {
    CAnalyzeCtrl ctrl(SegmentalSeries(2), maria, nullptr);
    // Clears the tests after the controller was built; the form must still be accepted and print
    // the header with no rows.
    ctrl.SetTests({});
    ChooserAnswer answer({"Gewicht"});
    TAllReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    const std::string text = Pdf(report, "history-empty.pdf");
    EXPECT_TRUE(Has(text, "Keller Maria"));
    EXPECT_TRUE(Printed(report.Document(), "NumberQRLabel").empty());
}

// The highest and the lowest pixel row the chart's blue line and points reach.
std::pair<int, int> BlueRows(const QImage& chart) {
    // Starts at (height, −1), which comes back unchanged when no pixel is blue enough. A pixel
    // counts with blue above 150 and red and green below 100.
    int top = chart.height(), bottom = -1;
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x) {
            const QColor c = chart.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return {top, bottom};
}

// A weekly history of 2,000 tests: every test has its row with its values as
// stored, and the weight chart, drawn with what its width can show, still
// reaches the one week 40 kg up and the one 30 kg down exactly as the chart of
// every point does. Its first page stays as a picture.
TEST_F(RowReportsTest, AHistoryOfTwoThousandTestsPrintsEveryRowAndChartsThatKeepTheirPeaks) {
    std::vector<CKyrCompleteVavovuTest*> tests = SimpleSeries(2000);
    // Weight is 80 + k % 5, plus 40 at k 1234 (1234 % 5 = 4, so 124) and minus 30 at k 77 (77 % 5
    // = 2, so 52); k 1999 gives 84.
    for (int k = 0; k < 2000; ++k) tests[k]->SetWeight(80 + k % 5 + (k == 1234 ? 40 : 0) - (k == 77 ? 30 : 0));
    CAnalyzeCtrl ctrl(tests, &jonas, nullptr);
    ChooserAnswer answer({"Gewicht", "Fett %"});
    TAllReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    const ReportDocument& doc = report.Document();
    const std::vector<ReportPage> pages = doc.Pages();
    std::vector<std::string> numbers, weights;
    for (const ReportPage& page : pages)
        for (const ReportItem& item : page.Items) {
            if (item.Name == "NumberQRLabel") numbers.push_back(item.Text);
            if (item.Name == "WeightQRLabel") weights.push_back(item.Text);
        }
    ASSERT_EQ(numbers.size(), 2000u);
    EXPECT_EQ(numbers.back(), "2000");
    ASSERT_EQ(weights.size(), 2000u);
    EXPECT_EQ(weights[77], "52.0");
    EXPECT_EQ(weights[1234], "124.0");
    EXPECT_EQ(weights[1999], "84.0");
    // 2000 rows plus the chart page take 29 pages.
    EXPECT_EQ(pages.size(), 29u);

    // Chart page 0 of the weight charts for all 2000 tests, without title or legend. Rendered at
    // the printed chart's 329×185 size, its blue extent must equal the printed chart's, so
    // thinning the line for the narrow frame keeps both peaks.
    HistoryChart data = HistoryCharts(ctrl.Tests, &jonas, true).ForPage(kHistWeightPage, 0);
    data.Title.clear();
    HistoryChartView every;
    every.Show(data);
    every.chart()->legend()->hide();
    const QImage printed = doc.Find("QRChart1")->Image;
    EXPECT_EQ(BlueRows(printed), BlueRows(ChartImage(every, QSizeF(329, 185))));

    const fs::path pdf = PictureDir() / "history-2000.pdf";
    std::string error;
    ASSERT_TRUE(SaveReportPdf(doc, pdf.string(), error)) << error;
    // The first page must still render to an image after saving.
    EXPECT_FALSE(PdfPage(pdf, 1).isNull());
}

TEST_F(RowReportsTest, AComparisonOfAPersonsTestsNamesOwnersAndSwitchesOnTheColumnsTheTestsHold) {
    std::vector<CKyrCompleteVavovuTest*> tests = SegmentalSeries(2);
    for (CKyrCompleteVavovuTest* t : SimpleSeries(1)) tests.push_back(t);
    // The simple test's weight is set missing; its date, 3 Jan 2024, makes it the first row.
    tests.back()->SetWeight(kNoValueD);
    CComparisonCtrl ctrl(tests, nullptr, "Keller Maria");
    ctrl.SetPerson(maria);
    ChooserAnswer answer({"Gewicht", "Fett %", "Fettmasse", "FFM", "BMI"});
    TComparisonReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    const std::string text = Pdf(report, "comparison-person-metric.pdf");
    for (const char* want : {"Information zum Vergleich", "Keller Maria", "Brandt Jonas", "Besitzer", "Vergleich",
                             "Viszeral", "Knochenmasse", "Muskelmasse", "03.01.2024", "12.12.2024"})
        EXPECT_TRUE(Has(text, want)) << want;
    EXPECT_FALSE(Has(text, "-999"));
    // A column no compared test holds is switched off, caption included.
    EXPECT_FALSE(Has(text, "Metabolisch"));  // no compared test has it
    ReportDocument doc = report.Document();
    EXPECT_EQ(doc.Find("GenderQRLabel")->Text, "F");
    // The missing weight of the simple test (the earliest, so the first row) prints a dash.
    std::vector<std::string> weights;
    // Rows are read from the bands, where each test has its own copy of the row items.
    for (const ReportBand& band : doc.Bands)
        for (const ReportItem& item : band.Items)
            if (item.Name == "WeightQRLabel") weights.push_back(item.Text);
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_EQ(weights.front(), "- - -");
    // Metabolic age is left out and the columns right of it close up.
    EXPECT_EQ(doc.Find("QRLabel21")->Rect.left(), 572 - (48 + 4));
    EXPECT_TRUE(doc.FindBand("ChildBand2")->Enabled);
    EXPECT_EQ(Printed(doc, "QRChart5").size(), 1u);
}

// A name of 60 characters stays in the owner column and in the header's
// person field, shortened with "…"; the number, date and fat columns beside
// it print untouched. Read back from the PDF's word boxes (points).
TEST_F(RowReportsTest, ALongNameStaysInsideItsColumnsOfTheComparisonAndTheHistory) {
    maria->SetLastName("von Hohenzollern-Sigmaringen-Vöhringendorf");
    maria->SetFirstName("Friederike Amalie");  // 60 characters with the blank
    // Counted in characters, so "ö" counts once although UTF-8 takes two bytes.
    ASSERT_EQ(QString::fromStdString(HistoryPersonName(maria)).size(), 60);
    CComparisonCtrl comparison(SegmentalSeries(2), nullptr, HistoryPersonName(maria));
    comparison.SetPerson(maria);
    CAnalyzeCtrl history(SegmentalSeries(2), maria, nullptr);
    ChooserAnswer answer({"Gewicht"});
    TComparisonReportForm comparisonReport(&comparison, printer);
    TAllReportForm historyReport(&history, printer);
    const struct {
        const ReportForm& report;
        const char* file;
        std::vector<const char*> names;  // the items that hold the name
    } cases[] = {{comparisonReport, "comparison-long-name.pdf", {"PersonQRLabel", "OwnerQRLabel"}},
                 {historyReport, "history-long-name.pdf", {"PersonQRLabel"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path pdf = PictureDir() / c.file;
        std::string error;
        ASSERT_TRUE(SaveReportPdf(c.report.Document(), pdf.string(), error)) << error;
        KeepPagePictures(pdf);
        const std::vector<PdfWord> words = PdfWords(pdf);
        const std::vector<ReportPage> pages = c.report.Document().Pages();
        int checked = 0;
        for (std::size_t p = 0; p < pages.size(); ++p)
            for (const ReportItem& item : pages[p].Items) {
                // Name items are checked for shortening; neighbour columns are checked for
                // printing their text unchanged.
                const bool name = std::find(c.names.begin(), c.names.end(), item.Name) != c.names.end();
                const bool neighbour = item.Name == "NumberQRLabel" || item.Name == "DateQRLabel" ||
                                       item.Name == "FatQRLabel" || item.Name == "FMQRLabel";
                if (!name && !neighbour) continue;
                // The words on the item's line that start inside its column.
                std::string printed;
                for (const PdfWord& w : words) {
                    const double mid = (w.XMin + w.XMax) / 2;
                    // Words count when they are on the item's page, within 1.5 points of its top,
                    // and have their midpoint inside the column; each must then lie wholly inside,
                    // to 0.1 points.
                    if (w.Page != int(p) + 1 || std::abs(w.YMin - item.Rect.top() * 0.75) > 1.5) continue;
                    if (mid < item.Rect.left() * 0.75 || mid > item.Rect.right() * 0.75) continue;
                    EXPECT_GE(w.XMin, item.Rect.left() * 0.75 - 0.1) << item.Name << " " << w.Text;
                    EXPECT_LE(w.XMax, item.Rect.right() * 0.75 + 0.1) << item.Name << " " << w.Text;
                    printed += (printed.empty() ? "" : " ") + w.Text;
                }
                if (name) {
                    EXPECT_TRUE(printed.starts_with("von Hohenzollern")) << item.Name << ": " << printed;
                    EXPECT_TRUE(printed.ends_with("…")) << item.Name << ": " << printed;
                } else {
                    EXPECT_EQ(printed, item.Text) << item.Name;
                }
                ++checked;
            }
        // At least one line per name item must have been checked, so a report that prints none
        // fails.
        EXPECT_GE(checked, int(c.names.size()));
    }
}

// The printed comparison rounds as the views do: the BMR typed as 1798 kcal
// prints 1798, the waist-hip ratio 98 / 104 prints 0.94, and an impedance of
// 1 (not measured) prints as missing.
TEST_F(RowReportsTest, TheComparisonPrintsEachValueAsTheViewsShowIt) {
    std::vector<CKyrCompleteVavovuTest*> tests = SimpleSeries(2);
    for (CKyrCompleteVavovuTest* t : tests) {
        // 1798 kcal entered as 1798 × 4.184 kJ must print back as 1798, not 1797 or 1799.
        t->SetBMR(1798 * 4.184);
        t->SetWaistCircum(98);
        // 98 / 104 = 0.9423…, printed with two decimals as 0.94.
        t->SetHipCircum(104);
        t->SetImpedance(1);
    }
    CComparisonCtrl ctrl(tests, nullptr, "Brandt Jonas");
    ChooserAnswer answer({"Gewicht"});
    TComparisonReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    const ReportDocument& doc = report.Document();
    const std::vector<ReportPage> pages = doc.Pages();
    // Texts are collected per item name into sets, so every row must print the same text.
    std::map<std::string, std::set<std::string>> printed;
    for (const ReportPage& page : pages)
        for (const ReportItem& item : page.Items) printed[item.Name].insert(item.Text);
    EXPECT_EQ(printed["BMRQRLabel"], std::set<std::string>{"1798"});
    EXPECT_EQ(printed["WHRQRLabel"], std::set<std::string>{"0.94"});
    EXPECT_EQ(printed["ImpedanceQRLabel"], std::set<std::string>{"- - -"});
}

// A printed comparison chart, in either frame of the report, draws every
// test number it names whole, for sets of every size.
TEST_F(RowReportsTest, APrintedComparisonChartNumbersItsTestsWhole) {
    const std::vector<CKyrCompleteVavovuTest*> all = SimpleSeries(10000);
    // Each count takes a prefix of one 10,000-test series and is drawn in both frame heights;
    // BottomLabelsFault must return an empty string after rendering.
    for (const int count : {10, 99, 600, 999, 2000, 10000}) {
        const std::vector<CKyrCompleteVavovuTest*> tests(all.begin(), all.begin() + count);
        for (const QSizeF frame : {QSizeF(697, 193), QSizeF(697, 217)}) {
            SCOPED_TRACE(std::to_string(count) + " tests, frame " + std::to_string(int(frame.height())) + " high");
            PointChartView view;
            view.Show(ComparisonChart(kFatSheet, tests, true));
            ChartImage(view, frame);
            EXPECT_EQ(BottomLabelsFault(view), "");
        }
    }
}

TEST_F(RowReportsTest, AComparisonFromTheBasketInImperialUnitsNamesItsSourceOnAShortBand) {
    DBTools::SIPreferredFlag = false;
    CComparisonCtrl ctrl(SimpleSeries(3), nullptr, "Sammeltopf");
    ChooserAnswer answer({"Gewicht", "Impedanz"});
    TComparisonReportForm report(&ctrl, printer);
    const std::string text = Pdf(report, "comparison-basket-imperial.pdf");
    for (const char* want : {"Genommen aus:", "Sammeltopf", "Testzählung:", "lbs", "181.5", "512"})
        EXPECT_TRUE(Has(text, want)) << want;
    ReportDocument doc = report.Document();
    // A basket comparison has no person, so the header band shrinks to 48 pixels and the person
    // band is switched off.
    EXPECT_EQ(doc.Bands[1].Height, 48);
    EXPECT_FALSE(doc.FindBand("ChildBand2")->Enabled);
    // The group label holds the test count, 3 here.
    EXPECT_EQ(doc.Find("GroupQRLabel")->Text, "3");
    for (const char* optional : {"QRLabel20", "QRLabel19", "QRLabel21", "QRLabel22", "QRLabel3", "QRLabel9"})
        EXPECT_TRUE(Printed(doc, optional).empty()) << optional;
}

TEST_F(RowReportsTest, TheGroupHistoryPrintsTheGroupItsFourChartsAndTheViewsPeriods) {
    // Fixes today to 10 Jan 2025 so the periods do not move with the real date.
    CGroupAnalyzeCtrl::Clock = [] { return platform::EncodeDateTime(2025, 1, 10, 12, 0, 0); };
    std::vector<CKyrCompleteVavovuTest*> tests = SegmentalSeries(3);
    for (CKyrCompleteVavovuTest* t : SimpleSeries(2)) tests.push_back(t);
    CGroupAnalyzeCtrl ctrl(group, nullptr, tests);
    TGroupReportForm report(&ctrl, printer);
    EXPECT_TRUE(report.Accepted());
    const std::string text = Pdf(report, "group-weeks-metric.pdf");
    for (const char* want : {"Gruppeninformation", "Kurs A", "Vogt Eva", "Kurs A - Vergangenheitsdaten Gruppe",
                             "Personenzahl:", "Vergangenheitsdaten Ergebnisse", "Woche / Jahr", "Durchschnitt",
                             "Wechsle", "Testzahl"})
        EXPECT_TRUE(Has(text, want)) << want;
    const ReportDocument& doc = report.Document();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Printed(doc, "QRChart" + std::to_string(n)).size(), 1u);
    // The grid is built the way the view fills it; its first row is the heading, so each later row
    // must give one printed row with the same period label.
    const TextGrid grid = FillGroupGrid(ctrl.Statistics, ctrl.Kind, ctrl.Today);
    const auto rows = Printed(doc, "YearQRLabel");
    ASSERT_EQ(rows.size(), grid.size() - 1);
    std::vector<std::string> labels;
    for (const ReportBand& band : doc.Bands)
        for (const ReportItem& item : band.Items)
            if (item.Name == "YearQRLabel") labels.push_back(item.Text);
    for (std::size_t r = 1; r < grid.size(); ++r) EXPECT_EQ(labels[r - 1], grid[r][0]);
}

TEST_F(RowReportsTest, TheGroupHistoryByMonthsInImperialUnitsHeadsItsColumnsSo) {
    DBTools::SIPreferredFlag = false;
    CGroupAnalyzeCtrl::Clock = [] { return platform::EncodeDateTime(2025, 1, 10, 12, 0, 0); };
    CGroupAnalyzeCtrl ctrl(group, nullptr, SimpleSeries(12));
    // Switches the statistics to months before the form reads them.
    ctrl.ComputeHistory(kMonths);
    TGroupReportForm report(&ctrl, printer);
    const std::string text = Pdf(report, "group-months-imperial.pdf");
    for (const char* want : {"Monat / Jahr", "lbs"}) EXPECT_TRUE(Has(text, want)) << want;
    EXPECT_EQ(report.Document().Find("QRLabel31")->Text, "Monat / Jahr");
    EXPECT_EQ(report.Document().Find("Unit3QRLabel")->Text, "lbs");
}

}  // namespace

namespace {

// The label that stands on the caption's line nearest right of it: its
// value; -1 for none.
int ValueOf(const ReportPage& page, const ReportItem& caption) {
    // Compares by index; among labels whose tops lie within 0.5 pixels of the caption's and that
    // start right of it, keeps the one with the smallest left edge.
    int value = -1;
    for (int i = 0; i < int(page.Items.size()); ++i) {
        const ReportItem& item = page.Items[i];
        if (item.Kind == ItemKind::Label && std::abs(item.Rect.top() - caption.Rect.top()) < 0.5 &&
            item.Rect.left() > caption.Rect.left() && (value < 0 || item.Rect.left() < page.Items[value].Rect.left()))
            value = i;
    }
    return value;
}

// The rightmost inked column of the caption where the page is drawn at
// `zoom` without the caption's value (item `value`); -1 when nothing is inked.
int CaptionInkEnd(const ReportDocument& doc, ReportPage page, const ReportItem& caption, int value, int zoom) {
    // `page` is a copy, so clearing the value's text leaves the caller's page untouched and only
    // the caption inks the scanned band.
    const double valueLeft = page.Items[value].Rect.left();
    page.Items[value].Text.clear();
    const QImage image = RenderReportPage(doc, page, zoom);
    const double z = zoom / 100.0;
    int end = -1;
    // Scans the 12 report pixels below the caption's top, from its left to 40 pixels past the
    // value's left edge, so a caption that runs over the value is caught; pixels below grey 160
    // count as ink.
    for (int y = int(caption.Rect.top() * z); y < int((caption.Rect.top() + 12) * z); ++y)
        for (int x = int(caption.Rect.left() * z); x < int((valueLeft + 40) * z); ++x)
            if (qGray(image.pixel(x, y)) < 160) end = std::max(end, x);
    return end;
}

}  // namespace

// The header of every report: each caption ("…:") stands apart from its
// value, in the preview's picture at its zooms and in the PDF, as in the
// single-test report.
TEST_F(RowReportsTest, EveryHeaderCaptionStandsApartFromItsValue) {
    maria->SetPhone("0171 2345678");
    maria->SetEMail("maria.keller@example.de");
    maria->SetDateOfBirth(platform::EncodeDate(1990, 6, 7));
    CGroupAnalyzeCtrl::Clock = [] { return platform::EncodeDateTime(2025, 1, 10, 12, 0, 0); };
    group.SetContactPhone("040 123456");
    group.SetContactEmail("kurs@example.de");
    CAnalyzeCtrl history(SegmentalSeries(2), maria, nullptr);
    CComparisonCtrl comparison(SegmentalSeries(2), nullptr, HistoryPersonName(maria));
    comparison.SetPerson(maria);
    CComparisonCtrl basket(SimpleSeries(3), nullptr, "Sammeltopf");
    CGroupAnalyzeCtrl groupHistory(group, nullptr, SegmentalSeries(3));
    CAnalyzeCtrl single(std::make_unique<CKyrCompleteVavovuTest>(*segmental.test), nullptr);
    ChooserAnswer answer({"Gewicht"});
    const TAllReportForm historyReport(&history, printer);
    const TComparisonReportForm comparisonReport(&comparison, printer);
    const TComparisonReportForm basketReport(&basket, printer);
    const TGroupReportForm groupReport(&groupHistory, printer);
    const TSingleReportForm singleReport(&single, printer);
    const struct {
        const ReportForm& report;
        const char* file;
        int pairs;  // at least
    } cases[] = {{historyReport, "header-history.pdf", 8},   {comparisonReport, "header-comparison.pdf", 8},
                 {basketReport, "header-basket.pdf", 2},     {groupReport, "header-group.pdf", 8},
                 {singleReport, "header-single.pdf", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ReportDocument& doc = c.report.Document();
        const fs::path pdf = PictureDir() / c.file;
        std::string error;
        ASSERT_TRUE(SaveReportPdf(doc, pdf.string(), error)) << error;
        KeepPagePictures(pdf);
        const std::vector<PdfWord> words = PdfWords(pdf);
        const ReportPage page = doc.Pages().at(0);
        int pairs = 0;
        for (const ReportItem& caption : page.Items) {
            // Captions are labels whose text ends with ':'; a missing or empty value skips the
            // pair.
            if (caption.Kind != ItemKind::Label || caption.Text.empty() || caption.Text.back() != ':') continue;
            const int valueIndex = ValueOf(page, caption);
            if (valueIndex < 0 || page.Items[valueIndex].Text.empty()) continue;
            const ReportItem* value = &page.Items[valueIndex];
            ++pairs;
            SCOPED_TRACE(caption.Text + " " + value->Text);
            // The preview: the caption's ink ends two report pixels (half a
            // millimetre) before the value begins.
            for (const int zoom : {100, 150, 200}) {
                const int end = CaptionInkEnd(doc, page, caption, valueIndex, zoom);
                EXPECT_GE(end, 0);
                // Each zoom must leave two report pixels: with the value at 200 and zoom 150, ink
                // must end before column 297.
                EXPECT_LT(end, (value->Rect.left() - 2) * zoom / 100.0) << "zoom " << zoom;
            }
            // The PDF: the caption's words, and a gap before the value's.
            std::string printed;
            double captionEnd = 0;
            for (const PdfWord& w : words) {
                if (w.Page != 1 || std::abs(w.YMin - caption.Rect.top() * 0.75) > 1.5) continue;
                // Words from just before the caption's left edge up to just before the value's
                // left edge belong to the caption.
                if (w.XMin < caption.Rect.left() * 0.75 - 0.5 || w.XMin >= value->Rect.left() * 0.75 - 0.5) continue;
                printed += (printed.empty() ? "" : " ") + w.Text;
                captionEnd = std::max(captionEnd, w.XMax);
            }
            // Leading blanks in the caption are not printed as words, so they are dropped before
            // comparing.
            EXPECT_EQ(printed, caption.Text.substr(caption.Text.find_first_not_of(' ')));
            // Within 1.5 points, the PDF form of the preview's 2 report pixels (2 × 0.75).
            EXPECT_LE(captionEnd, value->Rect.left() * 0.75 - 1.5);
        }
        // Fewer pairs would mean captions lost their values and the checks above ran on too few
        // lines.
        EXPECT_GE(pairs, c.pairs);
        // When the environment variable is set, the preview window is also saved as a picture
        // beside the PDF.
        if (qEnvironmentVariableIsSet("NIMBARA_SCREENSHOT_DIR")) {  // the preview window, for a look
            TFKyrReportPreviewForm preview(std::make_shared<const ReportDocument>(doc), ReportPrinterChoice::Of(printer));
            preview.resize(1366, 740);
            preview.show();
            preview.grab().save(QString::fromStdString((PictureDir() / c.file).string()) + "-preview.png");
        }
    }
}
