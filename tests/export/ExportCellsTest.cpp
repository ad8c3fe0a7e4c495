// Cells a spreadsheet reads right, from the records and the view data the
// exports really get: no birth date where none was entered, no segment rows
// for tests without segments, no mean where no test has the value, and dates
// in the form of the regional settings that give the decimal separator.
#include "export/BrowserTestsExport.h"
#include "export/GroupHistoryExport.h"
#include "export/HistoryExport.h"

#include "analysis/GroupHistoryData.h"
#include "analysis/HistoryGrid.h"
#include "analysis/HistoryPages.h"
#include "analysis/PeriodStatistics.h"
#include "model/NoValue.h"

#include "ExportFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The regional settings as Qt gives them for de_DE, en_US and the C locale.
const ExportFormat kGerman = RegionalExportFormat(',', "dd.MM.yy", "HH:mm:ss t", true);
const ExportFormat kAmerican = RegionalExportFormat('.', "M/d/yy", "h:mm:ss AP t", true);
const ExportFormat kPlainC = RegionalExportFormat('.', "d MMM yyyy", "HH:mm:ss t", true);

bool HasLineOfBareTabs(const std::string& text) {
    for (const std::string& line : Lines(text))
        if (!line.empty() && line.find_first_not_of('\t') == std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ExportCells, ABirthDateNobodyEnteredIsAnEmptyCell) {
    ExportFixtures f;
    f.Max->SetDateOfBirth(0);
    const std::string text = BrowserTestsExport({&f.Simple, &f.Segmental}, true).Utf8();
    EXPECT_EQ(text.find("30.12.1899"), std::string::npos);
    EXPECT_NE(text.find("\tMüller Max\tStudio Süd\t\t41,0\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\t03.11.1991 00:00\t"), std::string::npos);
    ExpectGolden(BrowserTestsExport({&f.Simple, &f.Segmental}, true).Bytes(), "browser_no_birth_date.xls");
}

// The segmental page's grid keeps six rows for every test; the export writes
// the rows of the tests that have segments, not the empty ones.
TEST(ExportCells, SegmentRowsOnlyForTestsWithSegments) {
    ExportFixtures f;
    CKyrCompleteVavovuTest later = f.Segmental, last = f.Simple;
    later.SetPerson(f.Max);
    later.SetCreated(platform::EncodeDateTime(2021, 9, 1, 8, 30, 0));
    last.SetCreated(platform::EncodeDateTime(2021, 12, 1, 9, 0, 0));
    const std::vector<CKyrCompleteVavovuTest*> tests {&f.Simple, &later, &last};
    HistoryViewTexts view {"Müller Max", "3", "12.05.1980", "Mann", true, {}};
    view.SegmentRows = FilledRows(FillHistoryGrid(tests, kHistSegmentalPage, 0, true));
    ASSERT_EQ(view.SegmentRows.size(), 6u);
    EXPECT_EQ(view.SegmentRows[0].Cells[0], "2");
    const std::string text = HistoryNormalExport(view, tests, kGerman).Utf8();
    EXPECT_FALSE(HasLineOfBareTabs(text)) << text;
    EXPECT_EQ(Lines(text).back().rfind("\tRumpf\t", 0), 0u);
    ExpectGolden(HistoryNormalExport(view, tests, kGerman).Bytes(), "history_normal_some_segments.xls");
}

// The segment block under the table is the view's grid, whose dates are the
// view's own German ones; under any other locale the file held two date
// forms. Each test's row of the block carries the date of its table line.
TEST(ExportCells, SegmentRowsDateTheirTestsAsTheTableDoes) {
    ExportFixtures f;
    CKyrCompleteVavovuTest first = f.Segmental, second = f.Segmental;
    first.SetPerson(f.Max);
    second.SetPerson(f.Max);
    first.SetCreated(platform::EncodeDateTime(2007, 3, 15, 9, 45, 0));
    second.SetCreated(platform::EncodeDateTime(2007, 4, 2, 0, 0, 0));  // midnight: the date alone
    const std::vector<CKyrCompleteVavovuTest*> tests {&first, &second};
    HistoryViewTexts view {"Müller Max", "2", "12.05.1980", "Mann", true, {}};
    view.SegmentRows = FilledRows(FillHistoryGrid(tests, kHistSegmentalPage, 0, true));
    struct Case {
        const char* locale;
        ExportFormat format;
        const char *firstDate, *secondDate;
    };
    for (const Case& c : {Case {"C", kPlainC, "2007-03-15 09:45:00", "2007-04-02"},
                          Case {"de_DE", kGerman, "15.03.2007 09:45:00", "02.04.2007"},
                          Case {"en_US", kAmerican, "3/15/2007 9:45:00", "4/2/2007"}}) {
        SCOPED_TRACE(c.locale);
        const auto lines = Lines(HistoryNormalExport(view, tests, c.format).Utf8());
        ASSERT_EQ(lines.size(), 6u + 1 + 2 + 1 + 12);
        // Table lines, then each test's row heading its five segment rows.
        EXPECT_EQ(lines[7].rfind(std::string("1\t") + c.firstDate + "\t", 0), 0u) << lines[7];
        EXPECT_EQ(lines[8].rfind(std::string("2\t") + c.secondDate + "\t", 0), 0u) << lines[8];
        EXPECT_EQ(lines[9], "Segments:");
        EXPECT_EQ(lines[10], std::string("1\t") + c.firstDate + "\t");
        EXPECT_EQ(lines[16], std::string("2\t") + c.secondDate + "\t");
        EXPECT_EQ(lines[11].rfind("\tRechtes Bein\t", 0), 0u);
    }
}

// Three months; the leg-muscle score only in the first and the last, the
// balances never: their cells stay empty, the change spans the gap.
TEST(ExportCells, AMeanNoTestHasIsNeitherAveragedNorWritten) {
    ExportFixtures f;
    std::vector<CKyrCompleteVavovuTest> owned(3, f.Simple);
    const double days[] = {platform::EncodeDate(2021, 3, 5), platform::EncodeDate(2021, 4, 6),
                           platform::EncodeDate(2021, 5, 7)};
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        owned[i].SetCreated(days[i] + 0.5);
        owned[i].SetLegMuscleScore(i == 1 ? kNoValue : 5 + int(i));
        tests.push_back(&owned[i]);
    }
    const platform::TDateTime today = platform::EncodeDate(2021, 5, 20);
    const PeriodStatistics stats = ComputeHistory(tests, kMonths, today, true);
    const GroupHistoryViewTexts view {"Studio Süd", "05.03.2021 12:00:00", "07.05.2021 12:00:00", "2", "3",
                                      FillGroupGrid(stats, kMonths, today)};
    const std::string text = GroupHistoryExport(view, f.Group, kGerman, false).Utf8();
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 8u + 1 + 3);
    EXPECT_EQ(lines[9], "3 / 2021\t1\t72.5\t+0.0\t18.3\t+0.0\t13.3\t+0.0\t59.2\t+0.0\t5.0\t+0.0\t\t\t\t");
    EXPECT_EQ(lines[10], "4 / 2021\t1\t72.5\t+0.0\t18.3\t+0.0\t13.3\t+0.0\t59.2\t+0.0\t\t\t\t\t\t");
    EXPECT_EQ(lines[11], "5 / 2021\t1\t72.5\t+0.0\t18.3\t+0.0\t13.3\t+0.0\t59.2\t+0.0\t7.0\t+2.0\t\t\t\t");
    ExpectGolden(GroupHistoryExport(view, f.Group, kGerman, true).Bytes(), "group_history_no_value_spss.xls");
    ExpectGolden(GroupHistoryExport(view, f.Group, kGerman, false).Bytes(), "group_history_no_value_normal.xls");
}

// Gnumeric under a point-decimal locale read 10.01.2024 as 1 October: the
// dates take the form of the regional settings the decimal separator comes from.
TEST(ExportCells, DatesFollowTheRegionalSettingsOfTheDecimalSeparator) {
    EXPECT_EQ(kGerman.DatePicture, "dd.mm.yyyy");
    EXPECT_EQ(kGerman.TimePicture, "hh:nn:ss");
    EXPECT_EQ(kAmerican.DatePicture, "m/d/yyyy");
    EXPECT_EQ(kAmerican.TimePicture, "h:nn:ss");
    struct Case {
        const char *date, *time, *written;
    };
    const platform::TDateTime when = platform::EncodeDateTime(2024, 1, 10, 14, 3, 22);
    for (const Case& c : {Case {"dd/MM/yyyy", "HH:mm:ss t", "10/01/2024 14:03:22"},  // en_GB, fr_FR
                          Case {"d MMM yyyy", "HH:mm:ss t", "2024-01-10 14:03:22"},  // the C locale: names
                          Case {"'le' d/M/yy", "HH:mm", "10/1/2024 14:03"},  // quoted text left out
                          Case {"", "", "2024-01-10 14:03:22"}}) {
        SCOPED_TRACE(c.date);
        const ExportFormat format = RegionalExportFormat('.', c.date, c.time, true);
        EXPECT_EQ(platform::DateTimeText(when, format.DatePicture, format.TimePicture), c.written);
    }

    ExportFixtures f;
    CKyrCompleteVavovuTest january = f.Simple;
    january.SetCreated(when);
    const std::vector<CKyrCompleteVavovuTest*> tests {&january};
    const HistoryViewTexts view {"Müller Max", "1", "5/12/1980", "Mann", false, {}};
    const auto line = Lines(HistorySpssExport(view, tests, kAmerican).Utf8()).at(1);
    EXPECT_NE(line.find("\t1/10/2024 14:03:22\t18.3\t"), std::string::npos) << line;
    ExpectGolden(HistorySpssExport(view, tests, kAmerican).Bytes(), "history_spss_point_decimal.xls");
    const auto german = Lines(HistorySpssExport(view, tests, kGerman).Utf8()).at(1);
    EXPECT_NE(german.find("\t10.01.2024 14:03:22\t18,3\t"), std::string::npos) << german;
}
