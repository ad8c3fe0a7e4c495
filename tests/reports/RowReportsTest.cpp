// The history, comparison and group history reports: the chooser, the header
// of their source, the chosen charts and one row per test or period, for
// segmental multi-frequency tests and simple ones, metric and imperial, read
// back from the PDF and from the laid-out pages.
#include "ReportFixtures.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "reports/ReportPainter.h"
#include "reports/TAllReportForm.h"
#include "reports/TComparisonReportForm.h"
#include "reports/TGroupReportForm.h"
#include "support/TempDir.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where each printed item named `name` stands: page (from 0) and top.
std::vector<std::pair<int, double>> Printed(const ReportDocument& doc, const std::string& name) {
    std::vector<std::pair<int, double>> at;
    const std::vector<ReportPage> pages = doc.Pages();
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const ReportItem& item : pages[p].Items)
            if (item.Name == name) at.push_back({int(p), item.Rect.top()});
    return at;
}

class RowReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Settings::GetInstance();
        Settings::GetInstance().SetCompanyName("Fitness Nord");
        group.SetName("Kurs A");
        group.SetContactLastName("Vogt");
        group.SetContactFirstName("Eva");
        maria = group.AddPerson(segmental.person);
        maria->SetHeight(170);
        maria->SetGroup(&group);
        jonas.SetLastName("Brandt");
        jonas.SetFirstName("Jonas");
        jonas.SetSex("M");
        jonas.SetHeight(180);
        jonas.SetGroup(&group);
    }
    void TearDown() override {
        Settings::GetInstance() = saved;
        DBTools::SIPreferredFlag = true;
        CGroupAnalyzeCtrl::Clock = [] { return platform::Now(); };
    }
    // `count` copies of the segmental test a week apart, weight rising.
    std::vector<CKyrCompleteVavovuTest*> SegmentalSeries(int count) {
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
        std::vector<CKyrCompleteVavovuTest*> tests;
        for (int k = 0; k < count; ++k) {
            owned.push_back(SimpleTest(jonas));
            owned.back()->SetCreated(platform::EncodeDate(2024, 1, 3) + 3 * k);
            owned.back()->SetWeight(82.4 - 0.2 * k);
            tests.push_back(owned.back().get());
        }
        return tests;
    }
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
    Settings saved{"", nullptr};
    VM810Fixture segmental;
    CKyrGroup group;
    CKyrPerson* maria = nullptr;
    CKyrPerson jonas;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
};

TEST_F(RowReportsTest, TheHistoryOfSegmentalTestsPrintsThePersonTheChartsAndOneRowPerTest) {
    CAnalyzeCtrl ctrl(SegmentalSeries(3), maria, nullptr);
    ChooserAnswer answer({"Gewicht", "Fett %", "Muskelmasse", "ECW / ICW"});
    TAllReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    EXPECT_TRUE(answer.Limited);
    for (const PrintItem& item : answer.Offered) EXPECT_NE(item.Caption, "Segmentale Auswertung");
    const std::string text = Pdf(report, "history-segmental-metric.pdf");
    for (const char* want : {"Körperanalysebericht", "Personen Information", "Keller Maria", "Frau", "170 cm",
                             "Kurs A", "Testzahl:", "Keller Maria Test Vergangenheitsdaten", "Testergebnisse",
                             "Testdatum", "12.12.2024", "19.12.2024", "72.0", "30.2", "1673.0", "40.0", "Fitness Nord"})
        EXPECT_TRUE(Has(text, want)) << want;
    const ReportDocument& doc = report.Document();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Printed(doc, "QRChart" + std::to_string(n)).size(), 1u);
    EXPECT_TRUE(Printed(doc, "QRChart5").empty());
    // The rows follow the charts on the next page, under their column titles.
    const auto rows = Printed(doc, "NumberQRLabel");
    ASSERT_EQ(rows.size(), 3u);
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
    DBTools::SIPreferredFlag = false;
    CAnalyzeCtrl ctrl(SimpleSeries(90), &jonas, nullptr);
    ChooserAnswer answer({"Gewicht", "Impedanz"});
    TAllReportForm report(&ctrl, printer);
    const std::string text = Pdf(report, "history-simple-imperial.pdf");
    for (const char* want : {"Brandt Jonas", "Mann", "5' 11\"", "lbs", "181.5", "512.0", "1800.0", "90"})
        EXPECT_TRUE(Has(text, want)) << want;
    EXPECT_FALSE(Has(text, "-999"));
    const ReportDocument& doc = report.Document();
    const auto rows = Printed(doc, "NumberQRLabel");
    ASSERT_EQ(rows.size(), 90u);
    // Every page with rows opens them with the column titles; the chart page has none.
    std::set<int> rowPages, titlePages;
    for (const auto& r : rows) rowPages.insert(r.first);
    for (const auto& t : Printed(doc, "QRLabel23")) titlePages.insert(t.first);
    EXPECT_EQ(rowPages, titlePages);
    EXPECT_FALSE(rowPages.count(0));
    EXPECT_GE(rowPages.size(), 2u);
    // A simple test has no visceral rating: its cell is empty, never -999.
    EXPECT_EQ(doc.Find("VisceralQRLabel")->Text, "");
}

TEST_F(RowReportsTest, AHistoryWhoseTestsWereAllRemovedPrintsItsHeaderOnly) {
    CAnalyzeCtrl ctrl(SegmentalSeries(2), maria, nullptr);
    ctrl.SetTests({});
    ChooserAnswer answer({"Gewicht"});
    TAllReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    const std::string text = Pdf(report, "history-empty.pdf");
    EXPECT_TRUE(Has(text, "Keller Maria"));
    EXPECT_TRUE(Printed(report.Document(), "NumberQRLabel").empty());
}

TEST_F(RowReportsTest, AComparisonOfAPersonsTestsNamesOwnersAndSwitchesOnTheColumnsTheTestsHold) {
    std::vector<CKyrCompleteVavovuTest*> tests = SegmentalSeries(2);
    for (CKyrCompleteVavovuTest* t : SimpleSeries(1)) tests.push_back(t);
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
    EXPECT_FALSE(Has(text, "Metabolisch"));  // no compared test has it
    ReportDocument doc = report.Document();
    EXPECT_EQ(doc.Find("GenderQRLabel")->Text, "F");
    // The missing weight of the simple test (the earliest, so the first row) prints a dash.
    std::vector<std::string> weights;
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

TEST_F(RowReportsTest, AComparisonFromTheBasketInImperialUnitsNamesItsSourceOnAShortBand) {
    DBTools::SIPreferredFlag = false;
    CComparisonCtrl ctrl(SimpleSeries(3), nullptr, "Sammeltopf");
    ChooserAnswer answer({"Gewicht", "Impedanz"});
    TComparisonReportForm report(&ctrl, printer);
    const std::string text = Pdf(report, "comparison-basket-imperial.pdf");
    for (const char* want : {"Genommen aus:", "Sammeltopf", "Testzählung:", "lbs", "181.5", "512.0"})
        EXPECT_TRUE(Has(text, want)) << want;
    ReportDocument doc = report.Document();
    EXPECT_EQ(doc.Bands[1].Height, 48);
    EXPECT_FALSE(doc.FindBand("ChildBand2")->Enabled);
    EXPECT_EQ(doc.Find("GroupQRLabel")->Text, "3");
    for (const char* optional : {"QRLabel20", "QRLabel19", "QRLabel21", "QRLabel22", "QRLabel3", "QRLabel9"})
        EXPECT_TRUE(Printed(doc, optional).empty()) << optional;
}

TEST_F(RowReportsTest, TheGroupHistoryPrintsTheGroupItsFourChartsAndTheViewsPeriods) {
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
    ctrl.ComputeHistory(kMonths);
    TGroupReportForm report(&ctrl, printer);
    const std::string text = Pdf(report, "group-months-imperial.pdf");
    for (const char* want : {"Monat / Jahr", "lbs"}) EXPECT_TRUE(Has(text, want)) << want;
    EXPECT_EQ(report.Document().Find("QRLabel31")->Text, "Monat / Jahr");
    EXPECT_EQ(report.Document().Find("Unit3QRLabel")->Text, "lbs");
}

}  // namespace
