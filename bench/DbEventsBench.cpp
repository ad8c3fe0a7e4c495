// Two measurements of the data manager's side of the database, each against a
// baseline in the same run:
// 1. The change-log poll after attach on a file holding 1,000 and one holding
//    100,000 change rows: its cost must not grow with the log (goal: ratio at
//    most 1.2).
// 2. Loading all groups and persons plus the tests of 1,000 persons through
//    the data manager, against a bare prepared-statement read of the same rows
//    (goal: ratio at most 1.5).
// The program fails when a ratio is above its goal.
#include "BenchRegister.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/Sql.h"
#include "model/Settings.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPollGoal = 1.2;  // large / small log
constexpr double kLoadGoal = 1.5;  // data manager / bare read

std::vector<std::uint8_t> StandardKey() {
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    return key;
}

std::unique_ptr<CKyrDatabase_BDE> OpenFile(const std::string& file) {
    auto db = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    const auto key = StandardKey();
    db->SetKey(key.data(), static_cast<int>(key.size()));
    if (!db->Open(file) || !db->IsReadable()) std::exit(1);
    return db;
}

struct CountingListener : DatabaseEventListener {
    void HandleEvent(const DatabaseChange&) override { ++events; }
    long events = 0;
};

// A file whose change log holds `logRows` rows. The log is filled before its
// triggers exist, as a log grows over a day of use.
std::unique_ptr<CKyrDatabase_BDE> LogFile(const std::filesystem::path& dir, int logRows) {
    auto db = OpenFile((dir / ("log" + std::to_string(logRows) + ".s3db")).string());
    db::ExecSql(db->GetHandle(),
                "CREATE TABLE Persons (ID integer primary key not null, LastName text);"
                "CREATE TABLE Change_Log(ID INTEGER PRIMARY KEY, TableName TEXT, TableID INTEGER, Event "
                "TEXT, TimeStamp REAL);"
                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                    std::to_string(logRows) +
                    ") INSERT INTO Change_Log (TableName, TableID, Event, TimeStamp) "
                    "SELECT 'Persons', i, 'U', julianday('now') FROM c;");
    return db;
}

// One block of rounds on an attached file: each round writes one person and
// polls twice, the second poll finding nothing new. Only the polls are timed.
double PollBlock(CKyrDatabase_BDE& db, int& nextId) {
    auto& hub = DatabaseEvents::GetInstance();
    hub.Attach(&db);
    double polling = 0;
    for (int i = 0; i < 200; ++i) {
        db::ExecSql(db.GetHandle(), "INSERT INTO Persons VALUES (" + std::to_string(nextId++) + ", 'P')");
        const auto start = Clock::now();
        hub.Poll();
        hub.Poll();
        polling += bench::Seconds(start);
    }
    hub.Detach(&db);
    return polling;
}

void FillRegister(const std::string& file) {
    auto db = OpenFile(file);
    CKyrBDataManager manager(nullptr, std::move(db));
    db::SqlTransaction tx(manager.GetDatabase()->GetHandle());
    for (int g = 0; g < 50; ++g) {
        CKyrGroup group;
        group.SetName("Gruppe " + std::to_string(g));
        CKyrGroup* stored = manager.AddGroup(group);
        for (int p = 0; p < 100; ++p) {
            CKyrPerson person(stored);
            person.SetLastName("Müller " + std::to_string(p));
            person.SetSex("F");
            CKyrPerson* member = manager.AddPerson(person);
            for (int t = 0; t < 10; ++t) {
                CKyrCompleteVavovuTest test(member);
                test.SetName("Test " + std::to_string(t));
                manager.AddTest(test);
            }
        }
    }
    tx.Commit();
    DatabaseEvents::GetInstance().Detach(manager.GetDatabase());
}

std::size_t LoadThroughManager(const std::string& file) {
    CKyrBDataManager manager(nullptr, OpenFile(file));
    std::size_t rows = 0;
    int persons = 0;
    for (CKyrGroup* g = manager.FirstGroup(); g; g = manager.NextGroup()) {
        ++rows;
        for (auto& p : g->Persons) {
            ++rows;
            if (persons++ >= 1000) continue;
            for (auto* t = manager.FirstTest(&p); t; t = manager.NextTest()) ++rows;
        }
    }
    return rows;
}

std::size_t LoadBare(const std::string& file) {
    auto db = OpenFile(file);
    std::size_t rows = 0;
    int persons = 0;
    db::SqlStatement groups(db->GetHandle(), "Select * FROM GROUPS ORDER BY Name ASC");
    db::SqlStatement members(db->GetHandle(), "SELECT * FROM PERSONS WHERE (GroupID = ?) ORDER BY LastName ASC");
    db::SqlStatement tests(db->GetHandle(), "SELECT * FROM VavovuTests WHERE PersonID = ?");
    while (groups.Step() == SQLITE_ROW) {
        ++rows;
        std::string name = groups.ColumnText(1);
        members.Reset();
        members.BindInt(1, groups.ColumnInt(0));
        while (members.Step() == SQLITE_ROW) {
            ++rows;
            std::string last = members.ColumnText(1), first = members.ColumnText(2);
            if (persons++ >= 1000) continue;
            tests.Reset();
            tests.BindInt(1, members.ColumnInt(0));
            while (tests.Step() == SQLITE_ROW) {
                ++rows;
                std::string testName = tests.ColumnText(5);
                double sum = 0;
                for (int c = 9; c < 45; ++c) sum += tests.ColumnDouble(c);
                (void)sum;
            }
        }
    }
    return rows;
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-events-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);

    // Blocks on the two files alternate, and the fastest block of each counts,
    // so that other work on the machine weighs on both alike.
    auto smallLog = LogFile(dir, 1000), largeLog = LogFile(dir, 100000);
    CountingListener listener;
    for (const CKyrDatabase_BDE* log : {smallLog.get(), largeLog.get()})
        DatabaseEvents::GetInstance().AddListener(log, 0x0100, &listener);
    double small = 1e9, large = 1e9;
    int smallId = 1, largeId = 1;
    for (int block = 0; block < 10; ++block) {
        small = std::min(small, PollBlock(*smallLog, smallId));
        large = std::min(large, PollBlock(*largeLog, largeId));
    }
    DatabaseEvents::GetInstance().RemoveListener(&listener);
    if (listener.events != 4000) std::printf("(delivered %ld of 4000 events)\n", listener.events);
    std::printf("poll with 1,000 log rows:   %.5f s per 200 rounds\n", small);
    std::printf("poll with 100,000 log rows: %.5f s per 200 rounds\n", large);
    std::printf("ratio large / small log: %.2f (goal: at most %.1f)\n", large / small, kPollGoal);

    const std::string file = (dir / "register.s3db").string();
    FillRegister(file);
    double manager = 1e9, bare = 1e9;
    std::size_t rowsManager = 0, rowsBare = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        rowsBare = LoadBare(file);
        bare = std::min(bare, bench::Seconds(start));
        start = Clock::now();
        rowsManager = LoadThroughManager(file);
        manager = std::min(manager, bench::Seconds(start));
    }
    std::printf("data manager: %.4f s for %zu rows\n", manager, rowsManager);
    std::printf("bare read:    %.4f s for %zu rows\n", bare, rowsBare);
    std::printf("ratio data manager / bare read: %.2f (goal: at most %.1f)\n", manager / bare, kLoadGoal);
    std::filesystem::remove_all(dir);
    if (rowsManager != rowsBare) return 2;
    return large / small <= kPollGoal && manager / bare <= kLoadGoal ? 0 : 3;
}
