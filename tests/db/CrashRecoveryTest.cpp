// A save cut off by a crash leaves a rollback journal beside the file. The next
// start must bring the file back whole: every test whose store had returned is
// there with its segments, and nothing half-written stays.
#include "DbTestSupport.h"

#include "db/CKyrBDataManager.h"
#include "db/DatabaseOpener.h"
#include "db/Sql.h"
#include "support/KilledWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <set>

namespace {

// The start's way into the file, as the main controller runs it.
std::unique_ptr<CKyrDatabase_BDE> StartPath(const std::string& path) {
    DatabaseOpener opener("Kyr Database v.2.0", StandardKey(), nullptr);
    auto db = opener.Open(path);
    if (!db) ADD_FAILURE() << opener.ErrorText();
    return db;
}

CKyrCompleteVavovuTest SegmentalTest(CKyrPerson* person, int number) {
    CKyrCompleteVavovuTest t(person);
    t.SetName("Test " + std::to_string(number));
    t.SetModel("VM-890");
    t.SetCreated(45000.5 + number / 1000.0);
    t.SetWeight(70.0 + number % 10);
    for (int type = 0; type < 6; ++type) {
        auto s = std::make_shared<CKyrSegmentVavovuTest>(&t);
        s->SetType(type);
        s->SetFatPercent(10.5f + type);
        s->SetResistance(std::make_shared<CKyrResistance>(s.get(), 1.f + type, 5, 50, 250, 500, 1000, -1, -5, -50,
                                                          -250, -500, -1000.f - type));
        s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 6.5f + type));
        t.SetSegmentOfType(type, s);
    }
    return t;
}

// The child's work: stores tests of the file's one person in a loop and
// reports the number of each test whose store returned success; a failed
// store ends it. A small page
// cache (as on a machine short of memory) writes pages into the file before
// the commit.
[[noreturn]] void StoreTestsUntilKilled(const std::string& path, int first, bool smallCache, int out) {
    const auto key = StandardKey();
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    database->SetKey(key.data(), 16);
    if (!database->Open(path) || !database->IsReadable()) _exit(3);
    CKyrBDataManager data(nullptr, std::move(database));
    if (smallCache) db::ExecSql(data.GetDatabase()->GetHandle(), "PRAGMA cache_size = 1");
    CKyrPerson* person = &data.FirstGroup()->Persons.front();
    for (int number = first;; ++number) {
        CKyrCompleteVavovuTest test = SegmentalTest(person, number);
        if (!data.AddTest(test)) _exit(4);
        killed::Child::Report(out, number);
    }
}

// The tests stored whole: the number of each test with six segments, six
// resistances and six phase angles.
std::set<int> WholeTests(sqlite3* handle) {
    db::SqlStatement st(handle,
                        "SELECT t.Name FROM VavovuTests t WHERE "
                        "(SELECT COUNT(*) FROM VavovuTestSegments s WHERE s.TestID = t.ID) = 6 AND "
                        "(SELECT COUNT(*) FROM VavovuTestResistances r WHERE r.TestID = t.ID) = 6 AND "
                        "(SELECT COUNT(*) FROM VavovuTestPhaseAngles p WHERE p.TestID = t.ID) = 6");
    std::set<int> numbers;
    while (st.Step() == SQLITE_ROW) numbers.insert(std::stoi(st.ColumnText(0).substr(5)));
    return numbers;
}

std::string IntegrityCheck(sqlite3* handle) {
    db::SqlStatement st(handle, "PRAGMA integrity_check");
    std::string out;
    while (st.Step() == SQLITE_ROW) out += st.ColumnText(0);
    return st.Prepared() ? out : st.ErrorText();
}

}  // namespace

class CrashRecoveryTest : public DbTest {};

// Kills land at random points of the store loop: in the middle of a test's
// rows, while the journal is written, and while the pages go into the file.
TEST_F(CrashRecoveryTest, StartAfterAKilledSaveFindsEveryStoredTestWhole) {
    const std::string path = File();
    {
        auto database = StartPath(path);  // a new file, enciphered with the standard key
        ASSERT_NE(database, nullptr);
        CKyrBDataManager data(nullptr, std::move(database));
        CKyrGroup group;
        group.SetName("Kraftraum");
        CKyrPerson person(data.AddGroup(group));
        person.SetLastName("Lang");
        person.SetFirstName("Lena");
        person.SetSex("F");
        ASSERT_NE(data.AddPerson(person), nullptr);
    }
    std::mt19937 random(20261212);
    std::set<int> stored;
    int kills = 0, journals = 0, pagesInFile = 0, openedWhole = 0, next = 1;
    for (; kills < 40; ++kills) {
        SCOPED_TRACE("kill " + std::to_string(kills + 1));
        {
            const bool smallCache = kills % 2 == 1;
            killed::Child child([&](int out) { StoreTestsUntilKilled(path, next, smallCache, out); });
            ASSERT_TRUE(child.Started());
            const int reports = std::uniform_int_distribution<int>(1, 3)(random);
            std::int32_t number = 0;
            for (int i = 0; i < reports && child.Next(number); ++i) stored.insert(number);
            usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
            child.Kill();
            while (child.Next(number)) stored.insert(number);
            next = number + 100;  // the next names stay apart from a test cut off unreported
        }
        journals += std::filesystem::exists(killed::Journal(path));
        pagesInFile += killed::PagesReachedFile(path, StandardKey());

        auto database = StartPath(path);
        ASSERT_NE(database, nullptr);
        CKyrBDataManager data(nullptr, std::move(database));
        const std::string integrity = IntegrityCheck(data.GetDatabase()->GetHandle());
        const std::set<int> whole = WholeTests(data.GetDatabase()->GetHandle());
        const auto missing = std::count_if(stored.begin(), stored.end(), [&](int n) { return !whole.contains(n); });
        EXPECT_EQ(integrity, "ok");
        EXPECT_EQ(missing, 0) << "stored tests missing or incomplete";
        openedWhole += integrity == "ok" && missing == 0;
    }
    std::printf("kills %d, journals left %d, with pages in the file %d, opened whole %d, tests stored %zu\n",
                kills, journals, pagesInFile, openedWhole, stored.size());
    EXPECT_GT(pagesInFile, 0);
    EXPECT_EQ(openedWhole, kills);
}
