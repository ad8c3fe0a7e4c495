// The single-test report: the chooser first, then the values, the segmental
// table and the chosen charts, for a segmental multi-frequency test and a
// simple one, in metric and imperial units, read back from the PDF.
#include "ReportFixtures.h"
#include "analysis/CAnalyzeCtrl.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "reports/ReportPainter.h"
#include "reports/TSingleReportForm.h"
#include "support/TempDir.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// True when part occurs anywhere in text; an empty part always matches, so each wanted string only
// proves something when it is non-empty.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The file's bytes; empty when there is none.
std::string FileText(const fs::path& file) {
    // Opened in binary so the bytes compare exactly; a missing file leaves the stream failed and
    // the iterator range empty, so the cancelled-chooser test can compare before and after even if
    // no settings file exists yet.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test changes the process-wide Settings instance and the unit flag, so SetUp copies the
// settings and TearDown puts both back, keeping one test's choices out of the next.
class SingleReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings& s = Settings::GetInstance();
        // The copy is taken before the changes below, so TearDown restores the state the test
        // started from.
        saved = s;
        s.SetCompanyName("Fitness Nord");
        // Segmental printing is on for every test; the simple test relies on the report dropping
        // the segment table by itself when the test has no segments.
        s.PrintSegmentals = true;
    }
    void TearDown() override {
        Settings::GetInstance() = saved;
        // Reset to metric rather than to a saved value; the tests here only ever switch it to
        // false.
        DBTools::SIPreferredFlag = true;
    }
    // Saves the report as a PDF in the picture folder, keeps its page pictures and returns the
    // text read back from that PDF; a failed save is recorded but the test still reads whatever
    // file is there.
    std::string Pdf(const TSingleReportForm& report, const std::string& name) {
        const fs::path path = PictureDir() / name;
        std::string error;
        EXPECT_TRUE(SaveReportPdf(report.Document(), path.string(), error)) << error;
        KeepPagePictures(path);
        return PdfText(path);
    }
    // True if an item with this name sits on any page of the laid-out document; only items placed
    // on a page count.
    static bool Printed(const ReportDocument& doc, const std::string& name) {
        for (const ReportPage& page : doc.Pages())
            for (const ReportItem& item : page.Items)
                if (item.Name == name) return true;
        return false;
    }

    PointNumbers points;  // the numbers it checks are written with "."
    TempDir dir;  // the settings file of this process
    QPrinter printer;
    // Built empty here and overwritten in SetUp before any test body runs.
    Settings saved{"", nullptr};
};

TEST_F(SingleReportTest, ASegmentalMultiFrequencyTestPrintsItsValuesSegmentsAndChosenCharts) {
    VM810Fixture f;
    // Set before the copy on the next line, because the controller works on its own copy of the
    // fixture's test.
    f.test->SetRohrer(14);
    CAnalyzeCtrl ctrl(std::make_unique<CKyrCompleteVavovuTest>(*f.test), nullptr);
    // The scripted answer must exist before the form is built, since the form opens its chooser
    // inside its constructor.
    ChooserAnswer answer({"Fett %", "FM / FFM", "BMI", "Segmentale Analyse: Fett %", "ECW / ICW"});
    TSingleReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    EXPECT_FALSE(answer.Limited);
    const std::string text = Pdf(report, "single-segmental-metric.pdf");
    for (const char* want : {"Körperzusammensetzungsbericht", "Keller Maria", "Frau", "170 cm", "MK 12.12.2024 - 1",
                             "Vavovu VM-810MF", "Fitness Nord", "Gewicht:", "70.0 kg", "30.2 %", "21.1 kg",
                             "1673.0 kcal", "ECW:", "14.0", "ICW:", "21.0", "Rohrer's Index:", "Rechtes Bein",
                             "31.0", "22.3", "Bericht gedruckt", "ECW/TBW [%]:", "40.0"})
        EXPECT_TRUE(Has(text, want)) << want;
    // No whole-body impedance, and the VM-810 has no segmental impedance column.
    EXPECT_FALSE(Has(text, "Impedanz:"));
    EXPECT_FALSE(Printed(report.Document(), "QRLabel32"));
    // Five items were ticked, so chart slots 1 to 5 are printed and slot 6 is not.
    for (int slot = 1; slot <= 5; ++slot) EXPECT_TRUE(Printed(report.Document(), "QRChart" + std::to_string(slot)));
    EXPECT_FALSE(Printed(report.Document(), "QRChart6"));
    EXPECT_EQ(report.Document().Pages().size(), 1u);
    // The choice is remembered in "settings.ini".
    Settings reread(Settings::GetInstance().File(), nullptr);
    reread.LoadReportItems("Single Report");
    EXPECT_TRUE(reread.ReportFat && reread.ReportFMFFM && reread.ReportBMI && reread.ReportSegmentalFat &&
                reread.ReportECWICW);
    // Unticked items come back false, so the stored choice replaces the earlier one instead of
    // adding to it.
    EXPECT_FALSE(reread.ReportSegmentalMuscle || reread.ReportMuscleMass || reread.ReportBodyWater);
}

TEST_F(SingleReportTest, ASimpleTestInImperialUnitsPrintsPoundsFeetAndDashes) {
    // TearDown sets the flag back to metric.
    DBTools::SIPreferredFlag = false;
    CKyrPerson person;
    person.SetLastName("Brandt");
    person.SetFirstName("Jonas");
    person.SetSex("M");
    CAnalyzeCtrl ctrl(SimpleTest(person), nullptr);
    ChooserAnswer answer({"Impedanz", "Fett %", "FM / FFM", "Körperwasser", "BMI", "BMR", "Wassereinlagerung"});
    TSingleReportForm report(&ctrl, printer);
    ASSERT_TRUE(report.Accepted());
    const std::string text = Pdf(report, "single-simple-imperial.pdf");
    for (const char* want : {"Brandt Jonas", "Mann", "5' 11\"", "181.5 lbs", "39.0 lbs", "512.0 Ohm",
                             "1800.0 kcal", "Muskelmasse:", "Vavovu VB-620"})
        EXPECT_TRUE(Has(text, want)) << want;
    // The VB-620 always shows its muscle mass, here missing; so is the group.
    EXPECT_EQ(report.Document().Find("MuscleMassQRLabel")->Text, "- - -");
    EXPECT_EQ(report.Document().Find("GroupQRLabel")->Text, "- - -");
    // No segments: no table of dashes, the charts stay on the first page.
    EXPECT_FALSE(Printed(report.Document(), "RLFatQRLabel"));
    EXPECT_EQ(report.Document().Pages().size(), 1u);
    EXPECT_FALSE(Has(text, "-999"));
    EXPECT_FALSE(Has(text, "Viszerales Fett:"));
    // Without segments two more charts go on the summary band, below the others.
    ReportDocument doc = report.Document();
    const ReportItem* seventh = doc.Find("QRChart7");
    ASSERT_NE(seventh, nullptr);
    // The expected top is 374 + 149 + 8 = 531, within 0.01.
    EXPECT_NEAR(seventh->Rect.top(), 374 + 149 + 8, 0.01);
    // Seven charts fit on the summary band of a test without segments, so the extra band stays
    // off; the ten-chart test below needs it.
    EXPECT_FALSE(doc.FindBand("MoreChartsChildBand")->Enabled);
    EXPECT_TRUE(Printed(doc, "QRChart7"));
}

TEST_F(SingleReportTest, ACancelledChooserLeavesTheReportEmptyAndTheSettingsAlone) {
    VM810Fixture f;
    CAnalyzeCtrl ctrl(std::make_unique<CKyrCompleteVavovuTest>(*f.test), nullptr);
    // Set beforehand so the test can see that cancelling does not overwrite it.
    Settings::GetInstance().ReportWeight = true;
    const fs::path file = Settings::GetInstance().File();
    const std::string before = FileText(file);
    // The false makes the scripted chooser cancel instead of accepting.
    ChooserAnswer answer({"Fett %"}, false);
    TSingleReportForm report(&ctrl, printer);
    // The chooser is asked exactly once, during construction.
    EXPECT_EQ(answer.Calls, 1);
    EXPECT_FALSE(report.Accepted());
    EXPECT_TRUE(report.Document().Bands.empty());
    EXPECT_EQ(FileText(file), before);
    EXPECT_TRUE(Settings::GetInstance().ReportWeight);
}

TEST_F(SingleReportTest, MoreThanSixChartsOfASegmentalTestGoOnTheExtraBand) {
    VM810Fixture f;
    CAnalyzeCtrl ctrl(std::make_unique<CKyrCompleteVavovuTest>(*f.test), nullptr);
    ChooserAnswer answer({"Fett %", "FM / FFM", "Körperwasser", "BMI", "BMR", "Wassereinlagerung", "Viszeral",
                          "ECW / ICW", "Muskelmasse", "Segmentale Analyse: Muskelmasse"});
    TSingleReportForm report(&ctrl, printer);
    ReportDocument doc = report.Document();
    const ReportBand* more = doc.FindBand("MoreChartsChildBand");
    ASSERT_TRUE(more->Enabled);
    // Expected height is 40 + 2 * 172 = 384.
    EXPECT_EQ(more->Height, 40 + 2 * 172);
    EXPECT_NE(doc.Find("QRChart10"), nullptr);
    Pdf(report, "single-segmental-ten-charts.pdf");
    EXPECT_GE(doc.Pages().size(), 2u);
}

}  // namespace
