/*
 * Checks the plain helpers behind the analysis controllers without any window. These are the date
 * sorting of tests, the file name and layout chosen from the save dialog's filter, and the texts
 * of the single-test header. They also cover TestCopies, which keeps deep copies of tests and of
 * the persons they name, so that the copies can still be read after the originals are destroyed.
 */
#include "AnalysisFixture.h"
#include "analysis/ExportFileChoice.h"
#include "analysis/SingleTestHeader.h"
#include "analysis/TestCopies.h"
#include "analysis/TestSorting.h"

#include <gtest/gtest.h>

namespace {

// With equal times, SortTestsByDate puts second before first, while the stable variant keeps their
// input order.
TEST(TestSorting, EqualTimesByEachControllersOrder) {
    CKyrCompleteVavovuTest first, second, third;
    first.SetCreated(2);
    second.SetCreated(2);
    third.SetCreated(1);
    std::vector<CKyrCompleteVavovuTest*> tests{&first, &second, &third};
    SortTestsByDate(tests);
    EXPECT_EQ(tests, (std::vector<CKyrCompleteVavovuTest*>{&third, &second, &first}));
    tests = {&first, &second, &third};
    SortTestsByDateStable(tests);
    EXPECT_EQ(tests, (std::vector<CKyrCompleteVavovuTest*>{&third, &first, &second}));
    // Far beyond the year 2036 too.
    CKyrCompleteVavovuTest late;
    // A creation time far above the others must still sort after the earlier one in the stable
    // sort.
    late.SetCreated(60000);
    tests = {&late, &third};
    SortTestsByDateStable(tests);
    EXPECT_EQ(tests.front(), &third);
}

TEST(ExportFileChoice, TheFileNamesOwnSuffixDecides) {
    const struct {
        const char* typed;
        int filter;
        const char* stored;
        const char* style;
    } cases[] = {
        {"/home/kurs/Export/daten", 3, "/home/kurs/Export/daten.txt", "Normal"},
        {"/home/kurs/Export/daten", 2, "/home/kurs/Export/daten.xls", "SPSS"},
        {"/home/kurs/Export/daten", 1, "/home/kurs/Export/daten.xls", "Normal"},
        // A dot in a folder's name is no suffix of the file.
        {"/home/kurs/Messung.alt/daten", 1, "/home/kurs/Messung.alt/daten.xls", "Normal"},
        {"/home/kurs/Export/bericht.csv", 2, "/home/kurs/Export/bericht.csv", "SPSS"},
    };
    // Filters 1 and 2 append ".xls" and filter 3 appends ".txt", and only filter 2 gives the SPSS
    // style; a suffix already on the file name is kept, as "bericht.csv" shows.
    for (const auto& c : cases) {
        EXPECT_EQ(ExportFileNameWithExtension(c.typed, c.filter), c.stored) << c.typed;
        EXPECT_EQ(ExportStyleOfFilter(c.filter), c.style) << c.filter;
    }
    // The filter string holds three description and pattern pairs separated by "|", in the order
    // of filter indices 1 to 3.
    EXPECT_EQ(ExportFilter(),
              "Excel Dateien, üblicher Stiel (*.xls)|*.XLS|Excel Dateien, SPSS Stiel (*.xls)|*.XLS|"
              "Txt Dateien, üblicher Stiel (*.txt)|*.TXT");
}

TEST(SingleTestHeader, TextsOfTheHeader) {
    AnalysisFixture f;
    const SingleTestHeader h = MakeSingleTestHeader(*f.test);
    EXPECT_EQ(h.TestName, "AB 12.12.2024 - 1");
    EXPECT_EQ(h.Date, "12.12.2024 09:30:00");
    EXPECT_EQ(h.PersonTested, "Berger Anna");
    EXPECT_EQ(h.DateBirth, "17.05.1994");
    EXPECT_EQ(h.Sex, "Mann");
    EXPECT_EQ(h.Supervisor, "Jens");
    EXPECT_EQ(h.Info, "nach dem Training\n");
    EXPECT_EQ(h.Caption, "Viewing Single Test - 12.12.2024 09:30:00");
    // A creation time without a time of day makes the date text drop its time part; gender "F"
    // turns the sex text into "Frau".
    f.test->SetCreated(platform::EncodeDate(2024, 12, 12));
    f.test->SetGender("F");
    EXPECT_EQ(MakeSingleTestHeader(*f.test).Date, "12.12.2024");
    EXPECT_EQ(MakeSingleTestHeader(*f.test).Sex, "Frau");
}

// The data manager may drop its records while a view is docked: the copies and
// the person they name outlive them.
TEST(TestCopies, OutliveTheTestsAndPersonsTheyWereMadeFrom) {
    // The fixture lives on the heap so it can be destroyed halfway through, while the copies are
    // kept.
    auto fixture = std::make_unique<AnalysisFixture>();
    fixture->AddSegments();
    auto other = std::make_unique<CKyrCompleteVavovuTest>(*fixture->test);
    other->SetCreated(1);
    // Both tests name the fixture's single person, so CopyOf finds one shared copy for both.
    TestCopies copies({fixture->test.get(), other.get()});
    const CKyrPerson* original = &fixture->person;
    ASSERT_EQ(copies.Tests().size(), size_t(2));
    CKyrPerson* person = copies.CopyOf(original);
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(copies.Tests()[0]->Person, person);
    EXPECT_EQ(copies.Tests()[1]->Person, person);  // one copy per person
    // From here on the originals are gone, and every read goes through the copies alone.
    fixture.reset();
    other.reset();
    EXPECT_EQ(copies.Tests()[0]->Person->LastName, "Berger");
    EXPECT_EQ(copies.Tests()[0]->TrunkSegment->Impedance, 27);
    EXPECT_EQ(copies.Tests()[1]->Created, 1);
}

TEST(TestCopies, AdoptRelinksAnOwnedTestToItsPersonsCopy) {
    AnalysisFixture f;
    TestCopies copies;
    // Adopt takes ownership of the test and points its Person at a copy, so later changes to the
    // original person do not show through it.
    CKyrCompleteVavovuTest* test = copies.Adopt(std::make_unique<CKyrCompleteVavovuTest>(*f.test));
    EXPECT_NE(test->Person, &f.person);
    f.person.SetLastName("Changed");
    EXPECT_EQ(test->Person->LastName, "Berger");
}

}  // namespace
