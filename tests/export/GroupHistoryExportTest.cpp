/*
 * Tests the group history export in both styles, picked by the last argument: SPSS when true,
 * normal when false. It checks the output against golden files and by counting line ends and tabs.
 * MonthsView builds a three-month grid of 16 columns, of which only the first ten have titles.
 * Count tallies one character so the shape can be checked without spelling out every cell.
 */
#include "export/GroupHistoryExport.h"

#include "model/CKyrGroup.h"

#include "ExportFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const ExportFormat kGermanMetric {',', true};

// A view of three months, the shown columns titled and the six others not.
GroupHistoryViewTexts MonthsView() {
    GroupHistoryViewTexts view {"Studio Süd", "05.03.2021 14:07:00", "01.09.2021 08:30:00", "2", "4", {}};
    std::vector<std::string> titles {"Monat / Jahr", "Testzählung"};
    for (const char* q : {"Gewicht", "Fett %", "Fettmasse", "Fettfreie Masse"}) {
        titles.push_back(std::string("Durchschnitt ") + q);
        titles.push_back("Wechsle");
    }
    // Two titles plus four pairs make ten. Resizing to 16 adds the six empty titles the comment
    // mentions.
    titles.resize(16);
    view.Grid.push_back(titles);
    view.Grid.push_back({"3 / 2021", "1", "70,0", "+0,0", "27,1", "+0,0", "18,9", "+0,0", "51,1", "+0,0", "3,0",
                         "+0,0", "-1,0", "+0,0", "0,0", "+0,0"});
    view.Grid.push_back({"6 / 2021", "2", "71,2", "+1,2", "22,7", "-4,4", "16,1", "-2,8", "55,2", "+4,1", "3,0",
                         "+0,0", "-1,0", "+0,0", "0,0", "+0,0"});
    view.Grid.push_back({"9 / 2021", "1", "72,5", "+1,3", "18,3", "-4,4", "13,3", "-2,8", "59,2", "+4,0", "1,0",
                         "-2,0", "0,0", "+1,0", "0,0", "+0,0"});
    return view;
}

std::size_t Count(const std::string& text, char c) { return std::size_t(std::count(text.begin(), text.end(), c)); }

}  // namespace

TEST(GroupHistoryExport, GoldenFiles) {
    ExportFixtures f;
    f.Group.SetContactLastName("Berger");
    f.Group.SetContactFirstName("Anna");
    f.Group.SetContactPhone("0711 123456");
    f.Group.SetContactEmail("anna@studio-sued.de");
    const GroupHistoryViewTexts view = MonthsView();
    ExpectGolden(GroupHistoryExport(view, f.Group, kGermanMetric, true).Bytes(), "group_history_spss.xls");
    ExpectGolden(GroupHistoryExport(view, f.Group, kGermanMetric, false).Bytes(), "group_history_normal.xls");
}

TEST(GroupHistoryExport, LinesAndCellsOfBothStyles) {
    // The contact setters are not called here, so the contact name is built from two empty names.
    ExportFixtures f;  // the group has no contact person
    const GroupHistoryViewTexts view = MonthsView();
    const std::string spss = GroupHistoryExport(view, f.Group, kGermanMetric, true).Utf8();
    // SPSS gives one header line and three month lines, each ending in a line end. Each has 24
    // tabs: eight identity cells plus 16 grid cells, every cell ended by a tab.
    EXPECT_EQ(Count(spss, '\n'), 4u);
    EXPECT_EQ(Count(spss, '\t'), 4u * 24);
    EXPECT_NE(spss.find("\tWechsle\t\t\t\t\t\t\t\n"), std::string::npos);
    // The contact cell is a lone space, the join of two empty names. Phone and e-mail are empty,
    // and the identity cells precede the month's own cells on the data line.
    EXPECT_NE(spss.find("\nStudio Süd\t \t\t\t05.03.2021 14:07:00\t01.09.2021 08:30:00\t2\t4\t3 / 2021\t1\t70,0\t+0,0\t"),
              std::string::npos)
        << spss;

    const std::string normal = GroupHistoryExport(view, f.Group, kGermanMetric, false).Utf8();
    // The normal style has head lines of "Label:\tvalue", then the table, and no line end after
    // the last line.
    EXPECT_EQ(Count(normal, '\n'), 11u);
    EXPECT_NE(normal.back(), '\n');
    EXPECT_EQ(normal.rfind("Gruppenname:\tStudio Süd\nKontaktname:\t \n", 0), 0u) << normal;
    EXPECT_NE(normal.find("Testzählung:\t4\nMonat / Jahr\tTestzählung\t"), std::string::npos);
    // The untitled columns 10 to 15 too, and a change's sign as the view wrote it.
    EXPECT_NE(normal.find("\n9 / 2021\t1\t72,5\t+1,3\t18,3\t-4,4\t13,3\t-2,8\t59,2\t+4,0\t1,0\t-2,0\t0,0\t+1,0\t0,0\t+0,0"),
              std::string::npos);
}

TEST(GroupHistoryExport, ShortRowsAndAnEmptyGridKeepTheColumns) {
    ExportFixtures f;
    GroupHistoryViewTexts view = MonthsView();
    // A row cut to ten cells still gives 24 tabs per line, so the missing grid cells are written
    // empty.
    view.Grid[1].resize(10);
    const std::string spss = GroupHistoryExport(view, f.Group, kGermanMetric, true).Utf8();
    EXPECT_EQ(Count(spss, '\t'), 4u * 24);
    view.Grid.clear();
    // With no rows, only the header line remains: eight titles, then 16 tab-ended cells whose
    // titles are not written, then the line end.
    EXPECT_EQ(GroupHistoryExport(view, f.Group, kGermanMetric, true).Utf8(),
              "Gruppenname\tKontaktname\tKontakttelefon\tKontakt E-Mail\tÄltester Test\tLetzter Test\tPersonenzahl\t"
              "Testzählung\t" + std::string(16, '\t') + "\n");
}
