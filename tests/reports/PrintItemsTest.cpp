// The chooser of printed charts: which pages it offers, how the settings
// pre-set it, the maximum, and its round trip through "settings.ini".
#include "ReportFixtures.h"
#include "analysis/HistoryPages.h"
#include "analysis/SingleTestPages.h"
#include "analysis/SingleTestStatus.h"
#include "model/Settings.h"
#include "reports/PrintItems.h"
#include "reports/TPrintItemsForm.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QGroupBox>
#include <gtest/gtest.h>

namespace {

// A segmental test with every value, so that every page of the view shows.
std::vector<PrintPage> SinglePages() {
    // Waist, hip, metabolic age and impedance are added to the fixture so the pages that need them
    // are visible; balance pages are marked as not offered.
    VM810Fixture f;
    f.test->SetWaistCircum(80);
    f.test->SetHipCircum(100);
    f.test->SetMetabolicAge(40);
    f.test->SetImpedance(540);
    std::vector<PrintPage> pages;
    for (const PageInfo& p : SingleTestPages(*f.test, ClassifyAll(*f.test)))
        pages.push_back({p.Caption, p.Visible && p.Caption.find("Balance") == std::string::npos});
    return pages;
}

std::vector<PrintPage> HistoryPagesOffered() {
    std::vector<PrintPage> pages;
    // Every history page is offered, including those the chooser then leaves out.
    for (int i = 0; i < kHistoryPageCount; ++i) pages.push_back({HistoryPageCaption(i), true});
    return pages;
}

std::vector<std::string> Captions(const std::vector<PrintItem>& items) {
    std::vector<std::string> c;
    for (const PrintItem& i : items) c.push_back(i.Caption);
    return c;
}

class PrintItemsTest : public ::testing::Test {
protected:
    TempDir dir;
    // The settings read and write settings.ini in the temporary folder, so the round-trip test can
    // reread the same file.
    Settings settings{dir / "settings.ini", nullptr};
};

TEST_F(PrintItemsTest, TheSingleTestChooserOffersTheViewsRealPagesAndTheTwoSegmentalCharts) {
    // Single-test pages with a maximum of 12: the expected list is the twelve offered view pages,
    // then the two segmental charts.
    PrintItems items(SinglePages(), true, 12, settings);
    const std::vector<std::string> expected = {
        "Impedanz", "Fett %", "FM / FFM", "Körperwasser", "BMI", "BMR", "Wassereinlagerung", "Viszeral",
        "Metabolisches Alter", "Brust-Hüft Verhältnis", "ECW / ICW", "Muskelmasse",
        "Segmentale Analyse: Muskelmasse", "Segmentale Analyse: Fett %"};
    EXPECT_EQ(Captions(items.Items), expected);
    // Every offered page of the single-test view is remembered by a flag.
    for (const PrintItem& item : items.Items) EXPECT_NE(item.Flag, nullptr) << item.Caption;
    // Both segmental charts carry kSegmentalPage as their tag and are told apart only by
    // SegmentalItem.
    EXPECT_EQ(items.Items[12].SegmentalItem, 3);
    EXPECT_EQ(items.Items[13].SegmentalItem, 0);
    EXPECT_EQ(items.Items[12].Tag, kSegmentalPage);
    EXPECT_EQ(items.Items[13].Tag, kSegmentalPage);
}

TEST_F(PrintItemsTest, CaptionsFindTheirFlagsAndLookAlikesDoNotTakeThem) {
    // Each caption maps to a pointer to a Settings member, or to null when no setting belongs to
    // it.
    struct Case { const char* caption; bool Settings::*flag; };
    const Case cases[] = {{"Gewicht", &Settings::ReportWeight},
                          {"Größe", &Settings::ReportHeight},
                          {"Fett %", &Settings::ReportFat},
                          {"Fettmasse", &Settings::ReportFM},
                          {"FM / FFM", &Settings::ReportFMFFM},
                          {"FFM", &Settings::ReportFFM},
                          {"Brust-Hüft Verhältnis", &Settings::ReportWHR},
                          {"Brust-Hüftverhältnis", &Settings::ReportWHR},
                          {"WHR", &Settings::ReportWHR},
                          {"ECW / ICW", &Settings::ReportECWICW},
                          {"Muskelmasse", &Settings::ReportMuscleMass},
                          {" Balance Muskelmasse Arme", nullptr},
                          {"Beinmuskel Auswertung", nullptr},
                          {"ECW / TBW", nullptr}};
    // Three spellings lead to ReportWHR, FFM and FM / FFM reach different flags, and the balance
    // caption gets null although it contains Muskelmasse, so the match is on the whole caption and
    // not on a word inside it.
    for (const Case& c : cases) EXPECT_EQ(ReportItemFlag(c.caption), c.flag) << c.caption;
}

TEST_F(PrintItemsTest, TheMaximumHoldsWhilePresettingAndWhenTicking) {
    // Ten flags are set against a maximum of 8, so presetting must stop after eight.
    settings.ReportHeight = settings.ReportWeight = settings.ReportImpedance = settings.ReportFat = true;
    settings.ReportFM = settings.ReportFFM = settings.ReportBodyWater = settings.ReportBMI = true;
    settings.ReportBMR = settings.ReportHydration = true;
    PrintItems items(HistoryPagesOffered(), false, 8, settings);
    EXPECT_EQ(items.CountChecked(), 8);
    // The first eight in tab order: height to BMI.
    EXPECT_EQ(Captions(items.Chosen()).front(), "Größe");
    EXPECT_EQ(Captions(items.Chosen()).back(), "BMI");
    // SetChecked refuses a ninth tick and returns false, leaving the item unticked; once another
    // item is unticked, the same call succeeds.
    EXPECT_FALSE(items.SetChecked(8, true));  // BMR: a ninth
    EXPECT_FALSE(items.Items[8].Checked);
    EXPECT_TRUE(items.SetChecked(0, false));
    EXPECT_TRUE(items.SetChecked(8, true));
    // The history's segmental page and the unknown pages.
    for (const PrintItem& item : items.Items) EXPECT_NE(item.Caption, "Segmentale Auswertung");
    // With the limit flag the caption names the maximum; without it the number is left out.
    EXPECT_EQ(PrintItemsCaption(true, 8), "Graphiken (8 Maximum)");
    EXPECT_EQ(PrintItemsCaption(false, 12), "Graphiken");
}

TEST_F(PrintItemsTest, TheBalancePagesAreNotTickedByTheMuscleMassChoice) {
    // Only the muscle-mass page is ticked; the balance pages, whose captions also contain
    // Muskelmasse, stay off.
    settings.ReportMuscleMass = true;
    PrintItems items(HistoryPagesOffered(), false, 8, settings);
    EXPECT_EQ(Captions(items.Chosen()), std::vector<std::string>{"Muskelmasse"});
}

TEST_F(PrintItemsTest, TheChoiceRoundTripsThroughTheSettingsFile) {
    {
        PrintItems items(SinglePages(), true, 12, settings);
        // Ticks three items in chooser order; Store copies them into the flags, which are saved
        // under the section Single Report.
        for (std::size_t i = 0; i < items.Items.size(); ++i) {
            const std::string& c = items.Items[i].Caption;
            if (c == "ECW / ICW" || c == "Segmentale Analyse: Fett %" || c == "FM / FFM") items.SetChecked(i, true);
        }
        items.Store(settings);
        ASSERT_TRUE(settings.SaveReportItems("Single Report"));
    }
    Settings reread(dir / "settings.ini", nullptr);
    reread.LoadReportItems("All Report");  // another section stays apart
    EXPECT_FALSE(reread.ReportECWICW);
    reread.LoadReportItems("Single Report");
    EXPECT_TRUE(reread.ReportECWICW);
    EXPECT_TRUE(reread.ReportSegmentalFat);
    EXPECT_TRUE(reread.ReportFMFFM);
    EXPECT_FALSE(reread.ReportSegmentalMuscle);
    // Flags that were not ticked stay false after the reload.
    EXPECT_FALSE(reread.ReportFat);
    // Rebuilt from the reread settings, the chosen items come back in chooser order, not in the
    // order the condition above names them.
    PrintItems again(SinglePages(), true, 12, reread);
    EXPECT_EQ(Captions(again.Chosen()),
              (std::vector<std::string>{"FM / FFM", "ECW / ICW", "Segmentale Analyse: Fett %"}));
}

TEST_F(PrintItemsTest, TheDialogTakesBackATickBeyondTheMaximum) {
    settings.ReportFat = settings.ReportBMI = true;
    // Fett % and BMI fill the maximum of 2 as soon as the form opens.
    PrintItems items(SinglePages(), true, 2, settings);
    TPrintItemsForm form(items, true);
    EXPECT_EQ(form.TopGroupBox->title().toStdString(), "Graphiken (2 Maximum)");
    // Boxes run parallel to items.Items, so index 1 is Fett % and index 4 is BMI.
    ASSERT_EQ(form.Boxes.size(), items.Items.size());
    EXPECT_TRUE(form.Boxes[1]->isChecked());  // "Fett %"
    EXPECT_TRUE(form.Boxes[4]->isChecked());  // "BMI"
    // A click beyond the maximum is undone both in the box and in the item.
    form.Boxes[0]->click();                   // a third
    EXPECT_FALSE(form.Boxes[0]->isChecked());
    EXPECT_FALSE(items.Items[0].Checked);
    form.Boxes[1]->click();  // untick one, then the other may be ticked
    form.Boxes[0]->click();
    EXPECT_TRUE(items.Items[0].Checked);
    form.grab().save(QString::fromStdString((PictureDir() / "print-items-chooser.png").string()));
    // OK sets Confirmed and accepts the dialog.
    form.OKButtonClick();
    EXPECT_TRUE(form.Confirmed);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

}  // namespace
