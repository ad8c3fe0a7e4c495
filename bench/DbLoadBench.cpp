// Loading 10,000 persons and 100,000 tests from an enciphered file through the
// table controllers, against a bare prepared-statement loop over the same rows
// in the same run. Prints both times and their ratio beside the goal and fails
// above it.
#include "BenchRegister.h"
#include "db/CGroupKyrDataCtrl.h"
#include "db/CKyrBTestDataCtrl.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/CPersonKyrDataCtrl.h"
#include "db/Sql.h"
#include "model/Settings.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 100;
constexpr int kPersons = 10000;
constexpr int kTests = 100000;
constexpr double kGoal = 1.2;  // table classes / bare loop
constexpr int kRounds = 5;

// What the table classes load, read row by row with one statement per table.
struct BareRow {
    int id;
    std::string texts[8];
    double values[40];
};

std::size_t LoadBare(sqlite3* handle) {
    std::size_t rows = 0;
    std::vector<int> groupIds, personIds;
    {
        db::SqlStatement st(handle, "Select * FROM GROUPS ORDER BY Name ASC");
        while (st.Step() == SQLITE_ROW) groupIds.push_back(st.ColumnInt(0)), ++rows;
    }
    db::SqlStatement persons(handle, "SELECT * FROM PERSONS WHERE (GroupID = ?) ORDER BY LastName ASC");
    for (int g : groupIds) {
        persons.Reset();
        persons.BindInt(1, g);
        while (persons.Step() == SQLITE_ROW) {
            BareRow r{};
            r.id = persons.ColumnInt(0);
            for (int c = 1; c <= 8; ++c) r.texts[c - 1] = persons.ColumnText(c);
            for (int c = 9; c < 16; ++c) r.values[c - 9] = persons.ColumnDouble(c);
            personIds.push_back(r.id);
            ++rows;
        }
    }
    db::SqlStatement tests(handle, "SELECT * FROM VavovuTests WHERE PersonID = ?");
    std::vector<BareRow> list;
    for (int p : personIds) {
        tests.Reset();
        tests.BindInt(1, p);
        list.clear();
        while (tests.Step() == SQLITE_ROW) {
            BareRow r{};
            r.id = tests.ColumnInt(0);
            const int textCols[] = {2, 3, 5, 6, 8};
            for (int i = 0; i < 5; ++i) r.texts[i] = tests.ColumnText(textCols[i]);
            for (int c = 9; c < 45; ++c) r.values[c - 9] = tests.ColumnDouble(c);
            list.push_back(std::move(r));
            ++rows;
        }
    }
    return rows;
}

std::size_t LoadThroughTables(CaKyrDatabase& db) {
    CGroupKyrDataCtrl groupTable(&db);
    CPersonKyrDataCtrl personTable(&db);
    CKyrBTestDataCtrl testTable(&db);
    std::list<CKyrGroup> groups;
    groupTable.LoadGroups(groups);
    std::size_t rows = groups.size();
    // A person's tests are kept until the next person's, as the bare loop
    // keeps its rows: holding all 100,000 would time the memory the system
    // hands out for them (given back between rounds) rather than the reading.
    for (auto& g : groups) {
        personTable.LoadPersons(g);
        rows += g.Persons.size();
        for (auto& p : g.Persons) {
            TestList tests;
            testTable.LoadPersonTests(&p, tests);
            rows += tests.size();
        }
    }
    return rows;
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-db-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);
    const std::string file = (dir / "kyr.s3db").string();
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);

    CKyrDatabase_BDE db("Kyr Database v.2.0");
    db.SetKey(key.data(), static_cast<int>(key.size()));
    if (!db.Open(file) || !db.IsReadable()) return 1;
    auto start = std::chrono::steady_clock::now();
    bench::FillRegister(db, kGroups, kPersons, kTests / kPersons);
    std::printf("stored %d persons and %d tests in %.2f s (%ju bytes)\n", kPersons, kTests,
                bench::Seconds(start), static_cast<std::uintmax_t>(std::filesystem::file_size(file)));

    // Each side runs several times and its fastest run counts, so that neither
    // pays for a cold file cache or a busy machine alone.
    double tables = 1e9, bare = 1e9;
    std::size_t rowsTables = 0, rowsBare = 0;
    for (int round = 0; round < kRounds; ++round) {
        start = std::chrono::steady_clock::now();
        rowsBare = LoadBare(db.GetHandle());
        bare = std::min(bare, bench::Seconds(start));
        start = std::chrono::steady_clock::now();
        rowsTables = LoadThroughTables(db);
        tables = std::min(tables, bench::Seconds(start));
    }
    std::printf("table classes: %.3f s for %zu rows\n", tables, rowsTables);
    std::printf("bare loop:     %.3f s for %zu rows\n", bare, rowsBare);
    std::printf("ratio table classes / bare loop: %.2f (goal: <= %.1f)\n", tables / bare, kGoal);
    db.Close();
    std::filesystem::remove_all(dir);
    if (rowsTables != rowsBare) return 2;
    return tables / bare <= kGoal ? 0 : 3;
}
