// The export command of every analysis view, with a scripted save dialog:
// the chosen layout reaches the file whole, and failures are shown.
#include "AnalysisFixture.h"
#include "HistoryFixture.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CBaseWithFormCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/HistoryPages.h"
#include "analysis/TGroupHistoryForm.h"
#include "analysis/TViewAllForm.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QLocale>
#include "analysis/PageTabs.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// The controller with a save dialog that answers `name` and `filter`
// (1 Normal .xls, 2 SPSS .xls, 3 Normal .txt).
template <class Ctrl>
class Scripted : public Ctrl {
public:
    using Ctrl::Ctrl;
    // Path the scripted dialog writes back as the chosen file.
    std::string name;
    // Filter index the dialog answers with, 1 by default.
    int filter = 1;
    // False plays a cancelled dialog.
    bool answer = true;
    std::string proposed;  // the name the dialog was opened with

protected:
    // Replaces the real save dialog: it records the proposed name, hands back name and filter, and
    // returns answer as the user's confirm or cancel.
    bool RunSaveDialog(const std::string&, const std::string&, std::string& fileName, int& filterIndex) override {
        proposed = fileName;
        fileName = name;
        filterIndex = filter;
        return answer;
    }
};

// With no CR LF, find returns npos and substr keeps the whole string.
std::string FirstLine(const std::string& bytes) { return bytes.substr(0, bytes.find("\r\n")); }
std::size_t LineEnds(const std::string& bytes) {
    std::size_t n = 0;
    // The search steps past both bytes of each pair, so each CR LF is counted once.
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
}

class ExportViewTest : public ::testing::Test {
protected:
    // SIPreferredFlag is global state and one test clears it, so it is set back after every test.
    void TearDown() override { DBTools::SIPreferredFlag = true; }

    // Runs the export and returns the file's bytes; expects the success message.
    template <class Ctrl>
    std::string Run(Ctrl& ctrl, int filter, const std::string& name = "daten") {
        ctrl.name = (dir / name).string();
        ctrl.filter = filter;
        // The count is taken first, so exactly one new message, the success text, must appear.
        const std::size_t shown = box.recorder->texts.size();
        EXPECT_TRUE(ctrl.Export());
        EXPECT_EQ(box.recorder->texts.size(), shown + 1);
        EXPECT_EQ(box.recorder->texts.back(), "Daten erfolgreich exportiert!");
        // ExportFileName is the name the controller really wrote, including any suffix it
        // appended.
        return TempDir::Read(ctrl.ExportFileName);
    }

    TempDir dir;
    ScopedMessageBox box;
};

TEST_F(ExportViewTest, SingleTestByTheChosenLayout) {
    AnalysisFixture f;
    f.AddSegments();
    Scripted<CAnalyzeCtrl> ctrl(std::make_unique<CKyrCompleteVavovuTest>(*f.test), nullptr);
    // Filter 3 is the normal text layout, so ".txt" is appended to "daten".
    const std::string normal = Run(ctrl, 3);
    EXPECT_EQ(ctrl.proposed, f.test->Name);
    EXPECT_EQ(ctrl.ExportFileName, (dir / "daten.txt").string());
    EXPECT_EQ(normal.rfind("Testname:\t", 0), 0u);
    EXPECT_NE(normal.find("\r\nTestergebnisse:\r\n"), std::string::npos);
    // The first LF must sit right after the first CR, which checks the CR LF line ends.
    EXPECT_EQ(normal.find('\n', 0) - 1, normal.find('\r'));  // CR LF line ends

    // With the flag cleared, the SPSS header names masses in pounds, as the "[lbs]" check below
    // expects.
    DBTools::SIPreferredFlag = false;
    const std::string spss = Run(ctrl, 2, "spss");
    EXPECT_EQ(LineEnds(spss), 1u);
    EXPECT_EQ(FirstLine(spss).rfind("Testname\tPersonenname\tGruppenname\t", 0), 0u);
    EXPECT_NE(FirstLine(spss).find("Rumpf Fettmasse[lbs]"), std::string::npos);
}

TEST_F(ExportViewTest, HistoryNormalBringsUpTheSegmentalPage) {
    HistoryFixture h;
    h.AddTests(3, true);
    Scripted<CAnalyzeCtrl> ctrl(h.tests, &h.f.person, nullptr);
    TViewAllForm* form = ctrl.AllForm;
    form->ViewPC->setCurrentIndex(kHistWeightPage);
    // The muscle-mass item chosen here must reach the normal layout's segment block.
    form->analysisComboBox->setCurrentIndex(3);  // muscle mass

    const std::string spss = Run(ctrl, 2);
    EXPECT_EQ(ctrl.proposed, h.f.person.FirstName + " " + h.f.person.LastName);
    EXPECT_EQ(LineEnds(spss), 4u);
    EXPECT_NE(FirstLine(spss).find("\tTrunk Impedance\t"), std::string::npos);
    // The SPSS export leaves the page as it was; the normal export below switches the view to the
    // segmental page.
    EXPECT_EQ(form->ViewPC->currentIndex(), int(kHistWeightPage));

    const std::string normal = Run(ctrl, 1, "normal");
    EXPECT_EQ(normal.rfind("Personenname:\t", 0), 0u);
    EXPECT_NE(normal.find("\r\nVergangenheitsdaten der Tests:\r\n#\tTestdatum\t"), std::string::npos);
    // Three tests, each a number row and five segment rows.
    const std::string segments = normal.substr(normal.find("\r\nSegments:"));
    // The substring starts with the CR LF before "Segments:", which counts as 1, and three tests
    // of six rows each add 18.
    EXPECT_EQ(LineEnds(segments), 1u + 18);
    EXPECT_NE(segments.find("\tRumpf\t"), std::string::npos);
    EXPECT_EQ(form->ViewPC->currentIndex(), int(kHistSegmentalPage));
    EXPECT_EQ(segments.substr(segments.size() - 3), " kg");  // the muscle mass chosen there
}

// The segment block was the view's grid, dated in the view's German form
// beside table lines dated by the regional settings: each test's row there
// carries the date of its table line, under whatever locale the run has.
TEST_F(ExportViewTest, HistoryNormalHasOneDateForm) {
    HistoryFixture h;
    h.AddTests(3, true);
    Scripted<CAnalyzeCtrl> ctrl(h.tests, &h.f.person, nullptr);
    std::string normal = Run(ctrl, 1);
    // Every CR LF becomes a LF, so a "\n" search finds each line start.
    for (std::size_t at = 0; (at = normal.find("\r\n", at)) != std::string::npos;) normal.replace(at, 2, "\n");
    // table is the first table row, numbered 1; segments is the start of the segment block.
    const std::size_t table = normal.find("\n1\t"), segments = normal.find("\nSegments:");
    ASSERT_NE(segments, std::string::npos);
    for (int n = 1; n <= 3; ++n) {
        const std::string number = "\n" + std::to_string(n) + "\t";
        // line is test n's row in the table, and row is its number row in the segment block.
        const std::size_t line = normal.find(number, table), row = normal.find(number, segments);
        ASSERT_NE(row, std::string::npos) << n;
        // Reads the field right after the test number, up to the next tab: the date.
        const auto dateAt = [&](std::size_t at) {
            at += number.size();
            return normal.substr(at, normal.find('\t', at) - at);
        };
        EXPECT_FALSE(dateAt(line).empty());
        EXPECT_EQ(dateAt(row), dateAt(line)) << "test " << n;
    }
}

TEST_F(ExportViewTest, ComparisonTitleOnlyInTheNormalLayout) {
    HistoryFixture h;
    h.AddTests(2);
    Scripted<CComparisonCtrl> ctrl(h.tests, nullptr, "Sammeltopf");
    const std::string normal = Run(ctrl, 1);
    EXPECT_EQ(ctrl.proposed, "Sammeltopf");
    EXPECT_EQ(FirstLine(normal), "Sammeltopf Vergleich:");
    EXPECT_EQ(LineEnds(normal), 3u);
    const std::string spss = Run(ctrl, 2, "spss");
    // The SPSS layout equals the normal one without its title line.
    EXPECT_EQ(spss, normal.substr(normal.find("\r\n") + 2));
}

TEST_F(ExportViewTest, GroupHistoryWritesThePeriodsTheViewShows) {
    HistoryFixture h;
    h.AddTests(4);
    CKyrGroup group;
    group.SetName("Kurs A");
    group.AddPerson(h.f.person);
    Scripted<CGroupAnalyzeCtrl> ctrl(group, nullptr, h.tests);
    // The SPSS layout must end exactly as many lines as the form's grid has rows, so it writes the
    // periods the view shows.
    const std::size_t rows = ctrl.Form->Grid.size();
    ASSERT_GE(rows, 2u);
    const std::string spss = Run(ctrl, 2);
    EXPECT_EQ(ctrl.proposed, "Kurs A");
    EXPECT_EQ(LineEnds(spss), rows);
    EXPECT_EQ(FirstLine(spss).rfind("Gruppenname\tKontaktname\t", 0), 0u);
    const std::string normal = Run(ctrl, 1, "normal");
    EXPECT_EQ(normal.rfind("Gruppenname:\tKurs A\r\n", 0), 0u);
    EXPECT_EQ(LineEnds(normal), 8 + rows - 1);
}

// A comparison exported onto an existing file.
class FailedExportTest : public ExportViewTest {
protected:
    // An existing file with known content is the dialog's answer, so each failure test can check
    // that it survives.
    void SetUp() override {
        h.AddTests(2);
        ctrl = std::make_unique<Scripted<CComparisonCtrl>>(h.tests, nullptr, "Suche");
        TempDir::Write(file, "alter Inhalt");
        ctrl->name = file.string();
    }

    HistoryFixture h;
    std::unique_ptr<Scripted<CComparisonCtrl>> ctrl;
    // dir belongs to the base class and is constructed before this member, so the path is built
    // from an existing directory.
    const std::filesystem::path file = dir / "alt.xls";
};

TEST_F(FailedExportTest, CancelledOrMissingFolderKeepsEveryFile) {
    // A cancelled dialog makes Export return false and show nothing.
    ctrl->answer = false;
    EXPECT_FALSE(ctrl->Export());
    EXPECT_TRUE(box.recorder->texts.empty());

    // The reason is shown, and nothing is left behind.
    ctrl->answer = true;
    // The dialog is answered, so Export returns true, but a folder that does not exist gives a
    // failure message and is not created.
    ctrl->name = (dir / "fehlt" / "neu.xls").string();
    EXPECT_TRUE(ctrl->Export());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("Die Daten wurden nicht exportiert"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "fehlt"));
    EXPECT_EQ(TempDir::Read(file), "alter Inhalt");
}

TEST_F(FailedExportTest, AReadOnlyFolderKeepsTheOldFile) {
    // root ignores folder permissions, so the failure could not happen.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_TRUE(ctrl->Export());
    // Write permission is restored before any assertion, so an early ASSERT cannot leave the
    // temporary folder unwritable.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // The old file exists, so an overwrite question comes before the failure message.
    ASSERT_EQ(box.recorder->texts.size(), 2u);  // overwrite question, then the failure
    EXPECT_NE(box.recorder->texts[1].find("Die Daten wurden nicht exportiert"), std::string::npos);
    EXPECT_EQ(TempDir::Read(file), "alter Inhalt");
}

// A layout that fails while it is built.
class ThrowingExport : public Scripted<CBaseWithFormCtrl> {
public:
    QWidget* GetForm() override { return nullptr; }
    bool Export() override {
        // The builder throws; ExportWith is expected to show the exception's text and write no
        // file.
        return ExportWith([](bool, ExportFormat) -> ExportText { throw std::runtime_error("Speicher voll"); });
    }
};

TEST_F(ExportViewTest, AFailedBuildIsShownAndWritesNothing) {
    ThrowingExport ctrl;
    // The name has no suffix, and filter 1 would append ".xls", which is the file checked to be
    // absent.
    ctrl.name = (dir / "neu").string();
    EXPECT_TRUE(ctrl.Export());
    EXPECT_EQ(box.recorder->texts, std::vector<std::string> {"Speicher voll"});
    EXPECT_FALSE(std::filesystem::exists(dir / "neu.xls"));
}

}  // namespace

namespace {

// The analysis exports take numbers and dates from one set of regional
// settings: a point-decimal locale writes its own order of day and month.
TEST(RegionalExportFormat, NumbersAndDatesFromTheSameLocale) {
    struct Case {
        QLocale locale;
        char separator;
        const char *date, *time;
    };
    // The German locale gives a comma and day-first dates, US English gives month-first dates
    // without padding, and the C locale gives year-first dates.
    for (const Case& c : {Case {QLocale(QLocale::German, QLocale::Germany), ',', "dd.mm.yyyy", "hh:nn:ss"},
                          Case {QLocale(QLocale::English, QLocale::UnitedStates), '.', "m/d/yyyy", "h:nn:ss"},
                          Case {QLocale::c(), '.', "yyyy-mm-dd", "hh:nn:ss"}}) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The false argument is expected to come back as a non-metric format.
        const ExportFormat format = CBaseWithFormCtrl::RegionalFormat(c.locale, false);
        EXPECT_EQ(format.DecimalSeparator, c.separator);
        EXPECT_EQ(format.DatePicture, c.date);
        EXPECT_EQ(format.TimePicture, c.time);
        EXPECT_FALSE(format.Metric);
    }
}

}  // namespace
