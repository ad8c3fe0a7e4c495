// Texts and dates as they cross the database file: names outside
// Windows-1252 survive closing and reopening while names inside it stay the
// bytes the older programs read, and dates no calendar holds, as another
// program may leave them, load as the empty date.
#include "DbTestSupport.h"

#include "db/CGroupKyrDataCtrl.h"
#include "db/CKyrBTestDataCtrl.h"
#include "db/CKyrTestrefDataCtrl.h"
#include "db/CPersonKyrDataCtrl.h"

#include <map>

namespace {

class StoredTextAndDatesTest : public DbTest {
protected:
    void SetUp() override {
        key = StandardKey();
        ASSERT_TRUE(OpenWithKey(db, File(), key));
    }
    // The bytes of a column as the file holds them, read by another program.
    std::string RawBytes(const std::string& sql) {
        OtherProgram peer(File(), &key);
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(peer.db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

    std::vector<std::uint8_t> key;
    CKyrDatabase_BDE db{"Kyr Database v.2.0"};
};

}  // namespace

TEST_F(StoredTextAndDatesTest, NamesOutsideWindows1252SurviveReopening) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Łukasz", "Yıldız"}, {"Ayşe", "Öztürk"}, {"太郎", "日本"}, {"Jörg", "Müller"},
        {"Ã¼", "Ã©"},  // Windows-1252 whose bytes would spell UTF-8
        {"", "O'Brien"}};
    {
        CGroupKyrDataCtrl groups(&db);
        CPersonKyrDataCtrl persons(&db);
        CKyrGroup group;
        group.SetName("Łódź 日本");
        ASSERT_TRUE(groups.Insert(group));
        for (const auto& [first, last] : names) {
            CKyrPerson person(&group);
            person.SetFirstName(first);
            person.SetLastName(last);
            person.SetTown("Kraków");
            ASSERT_TRUE(persons.Insert(person));
        }
    }
    db.Close();

    CKyrDatabase_BDE reopened{"Kyr Database v.2.0"};
    ASSERT_TRUE(OpenWithKey(reopened, File(), key));
    CGroupKyrDataCtrl groups(&reopened);
    CPersonKyrDataCtrl persons(&reopened);
    std::list<CKyrGroup> loaded;
    ASSERT_TRUE(groups.LoadGroups(loaded));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.front().Name, "Łódź 日本");
    ASSERT_TRUE(persons.LoadPersons(loaded.front()));
    std::map<std::string, std::string> firstByLast;
    for (const CKyrPerson& p : loaded.front().Persons) {
        firstByLast[p.LastName] = p.FirstName;
        EXPECT_EQ(p.Town, "Kraków");
    }
    for (const auto& [first, last] : names) EXPECT_EQ(firstByLast[last], first) << last;
    EXPECT_EQ(persons.LoadPerson(1)->LastName, "Yıldız");

    // On disk: Windows-1252 where it fits, else UTF-8.
    EXPECT_EQ(RawBytes("SELECT CAST(LastName AS BLOB) FROM Persons WHERE ID = 4"), "M\xFCller");
    EXPECT_EQ(RawBytes("SELECT CAST(FirstName AS BLOB) FROM Persons WHERE ID = 4"), "J\xF6rg");
    EXPECT_EQ(RawBytes("SELECT CAST(Town AS BLOB) FROM Persons WHERE ID = 4"), "Krak\xF3w");
    EXPECT_EQ(RawBytes("SELECT CAST(LastName AS BLOB) FROM Persons WHERE ID = 1"), "Yıldız");
    EXPECT_EQ(RawBytes("SELECT CAST(LastName AS BLOB) FROM Persons WHERE ID = 5"), "Ã©");
    EXPECT_EQ(RawBytes("SELECT CAST(Name AS BLOB) FROM Groups"), "Łódź 日本");
}

// What another program of the family wrote is read as it meant it, and what
// this program changes of such a row is stored back the same way.
TEST_F(StoredTextAndDatesTest, TextsOfOtherProgramsReadAsWritten) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    OtherProgram peer(File(), &key);
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (1, CAST(X'4DFC6C6C6572' AS TEXT));"
                          "INSERT INTO Persons (ID, LastName, FirstName, GroupID) VALUES "
                          "(1, CAST(X'C5816F6D6EC3BD' AS TEXT), CAST(X'53E9E0' AS TEXT), 1)"))
        << peer.error;
    auto group = groups.LoadGroup(1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Name, "Müller");
    auto person = persons.LoadPerson(1);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->LastName, "Łomný");  // UTF-8 of a newer program
    EXPECT_EQ(person->FirstName, "Séà");   // Windows-1252
    person->Group = group.get();
    ASSERT_TRUE(persons.Update(*person));
    EXPECT_EQ(peer.Query("SELECT hex(LastName) || ' ' || hex(FirstName) FROM Persons"),
              "C5816F6D6EC3BD 53E9E0");
}

// Another program's test table is found under its name whichever way that
// name is spelled in the file.
TEST_F(StoredTextAndDatesTest, TestTablesOfOtherProgramsAreFoundByName) {
    CKyrTestrefDataCtrl refs(&db);
    OtherProgram peer(File(), &key);
    ASSERT_TRUE(peer.Exec("CREATE TABLE \"Łódź Tests\" (ID integer, PersonID integer);"
                          "INSERT INTO \"Łódź Tests\" VALUES (1, 5);"
                          "CREATE TABLE \"T\xEBst\" (ID integer, PersonID integer);"
                          "INSERT INTO \"T\xEBst\" VALUES (1, 5);"
                          "INSERT INTO TestReferences (ID, TableName) VALUES (1, 'Łódź Tests'), "
                          "(2, CAST(X'54EB7374' AS TEXT));"))
        << peer.error;
    std::vector<CKyrTestref> all;
    ASSERT_TRUE(refs.LoadAll(all));
    ASSERT_TRUE(refs.PruneReferences(all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].TableName, "Łódź Tests");
    EXPECT_EQ(all[1].TableName, "Tëst");
    CKyrPerson five;
    five.SetID(5);
    for (const CKyrTestref& ref : all)
        EXPECT_EQ(refs.PersonHasTests(ref, five), std::optional<bool>(true)) << ref.TableName;
}

// Creation times and birth dates that no calendar day has (as another program
// may leave them) load as 0, the empty date, and format without harm; dates
// on the calendar's first and last day stay.
TEST_F(StoredTextAndDatesTest, DatesOutsideTheCalendarLoadAsEmpty) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrBTestDataCtrl tests(&db);
    tests.CreateTable();  // when the fixture has not made it yet
    const struct { const char* sql; double loaded; } cases[] = {
        {"1e20", 0.0},         {"-1e20", 0.0},       {"1e999", 0.0},  // infinity
        {"-1e999", 0.0},       {"'1e999'", 0.0},     {"'NaN'", 0.0},
        {"'inf'", 0.0},        {"NULL", 0.0},        {"-693594.0", 0.0},  // 31.12.0000
        {"2958466.0", 0.0},    {"9.3e18", 0.0},      {"45351.75", 45351.75},
        {"-693593.5", -693593.5},  // 01.01.0001 12:00
        {"2958465.5", 2958465.5},  // 31.12.9999 12:00
    };
    OtherProgram peer(File(), &key);
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        const std::string n = std::to_string(id);
        ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name, Created) VALUES (" + n + ", 'G" + n +
                              "', " + c.sql + ");" +
                              "INSERT INTO Persons (ID, LastName, GroupID, DateOfBirth, Created) "
                              "VALUES (" + n + ", 'P" + n + "', " + n + ", " + c.sql + ", " + c.sql +
                              ");" + "INSERT INTO VavovuTests (ID, PersonID, Created) VALUES (" + n +
                              ", " + n + ", " + c.sql + ")"))
            << peer.error;
    }
    std::list<CKyrGroup> loaded;
    ASSERT_TRUE(groups.LoadGroups(loaded));
    ASSERT_EQ(loaded.size(), std::size(cases));
    for (CKyrGroup& g : loaded) {
        const auto& c = cases[g.ID - 1];
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(g.Created, c.loaded);
        EXPECT_EQ(groups.LoadGroup(g.ID)->Created, c.loaded);
        ASSERT_TRUE(persons.LoadPersons(g));
        ASSERT_EQ(g.Persons.size(), 1u);
        const CKyrPerson& p = g.Persons.front();
        EXPECT_EQ(p.DateOfBirth, c.loaded);
        EXPECT_EQ(p.Created, c.loaded);
        const auto single = persons.LoadPerson(g.ID);
        EXPECT_EQ(single->DateOfBirth, c.loaded);
        EXPECT_EQ(single->Created, c.loaded);
        const auto test = tests.LoadTest(g.ID);
        ASSERT_TRUE(test);
        EXPECT_EQ(test->Created, c.loaded);
        EXPECT_EQ(platform::DateToStr(p.DateOfBirth).size(), 10u);
        EXPECT_EQ(platform::DateTimeToStr(p.Created).size(), 19u);
    }
    EXPECT_EQ(platform::DateTimeToStr(persons.LoadPerson(1)->Created), "30.12.1899 00:00:00");
}
