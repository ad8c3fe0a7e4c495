// Importing an old Paradox database of 10,000 tests (7 VX-250 and 3 VB-610
// tests for each of 1,000 persons in 20 groups) into a new enciphered file.
// Prints the tests per second, and beside it the same number of tests stored
// one by one through AddTest, as measurements are, in the same run; then the
// second import, which reads everything and adds nothing. Last, one
// person's tests all of one day, 16,000 and then 32,000 of them, imported and
// imported again: linear work takes twice as long for twice the rows.
#include "BenchRegister.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/OldTables.h"
#include "model/Settings.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The totals follow from these counts: kTests = 1,000 × (7 + 3) = 10,000.
constexpr int kGroups = 20;
constexpr int kPersons = 1000;
constexpr int kVX250PerPerson = 7;
constexpr int kVB610PerPerson = 3;
constexpr int kTests = kPersons * (kVX250PerPerson + kVB610PerPerson);

// Persons go to groups in turn (p % 20 + 1), so each group holds 50 persons, and group ids are
// 1-based strings that match the persons' group column. The VX-250 dates run from 02/01/2003 to
// 02/07/2003, and the VB-610 dates from 01/06/03 to 03/06/03.
void WriteOldDatabase(const std::filesystem::path& folder) {
    ParadoxWriter groups(folder / "GROUPS.DB", kOldGroups);
    for (int g = 0; g < kGroups; ++g)
        groups.Add({std::to_string(g + 1), W("Gruppe ") + std::to_string(g), "", "", "", "", "", ""});
    ParadoxWriter persons(folder / "PERSONS.DB", kOldPersons);
    ParadoxWriter bc(folder / "BCTest.DB", kOldBCTest);
    ParadoxWriter vb(folder / "VB610.DB", kOldVB610);
    for (int p = 0; p < kPersons; ++p) {
        const std::string id = std::to_string(p + 1);
        persons.Add({id, std::to_string(p % kGroups + 1), "Anna", W("Müller ") + id, "", "", "", "", "", "", "F",
                     "1970-05-17", "65000", "168", "", ""});
        for (int t = 0; t < kVX250PerPerson; ++t)
            bc.Add(VX250Row(id, "02/0" + std::to_string(t + 1) + "/2003 10:15:00 AM", W("Notiz für den Test")));
        for (int t = 0; t < kVB610PerPerson; ++t)
            vb.Add({id, VB610Memo("0" + std::to_string(t + 1) + "/06/03   14:30  "), "Sam", ""});
    }
}

// Returns nullptr if the file cannot be opened or is not readable with the key. Every file in the
// run uses the same key.
std::unique_ptr<CKyrBDataManager> OpenManager(const std::string& file, const std::vector<std::uint8_t>& key) {
    auto db = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    db->SetKey(key.data(), static_cast<int>(key.size()));
    if (!db->Open(file) || !db->IsReadable()) return nullptr;
    return std::make_unique<CKyrBDataManager>(nullptr, std::move(db));
}

// The imported tests stored again, each on its own, into another file.
double StoreOneByOne(CKyrBDataManager& from, CKyrBDataManager& to) {
    CKyrGroup g;
    g.SetName("Gruppe");
    CKyrGroup* group = to.AddGroup(g);
    CKyrPerson p(group);
    p.SetLastName("Muster");
    CKyrPerson* person = to.AddPerson(p);
    std::vector<CKyrCompleteVavovuTest> tests;
    for (CKyrGroup* fg = from.FirstGroup(); fg; fg = from.NextGroup())
        for (auto& member : fg->Persons)
            for (auto* t = from.FirstTest(&member); t; t = from.NextTest()) {
                // Details are loaded before the copy is taken, so the stored copy carries them
                // into AddTest.
                from.LoadTestDetails(*t);
                tests.push_back(*t);
            }
    const auto start = std::chrono::steady_clock::now();
    for (auto& t : tests) {
        // Moves the copy to the target file's person, since its own person belongs to the source
        // manager.
        t.SetPerson(person);
        to.AddTest(t);
    }
    return bench::Seconds(start);
}

// One person with `rows` VX-250 tests of one day.
void WriteOneDay(const std::filesystem::path& folder, int rows) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ParadoxWriter groups(folder / "GROUPS.DB", kOldGroups);
    groups.Add({"1", W("Gruppe")});
    ParadoxWriter persons(folder / "PERSONS.DB", kOldPersons);
    persons.Add({"1", "1", "Anna", W("Müller"), "", "", "", "", "", "", "F", "1970-05-17"});
    ParadoxWriter bc(folder / "BCTest.DB", kOldBCTest);
    char when[32];
    for (int r = 0; r < rows; ++r) {
        const int s = r % 43200;
        std::snprintf(when, sizeof when, "02/01/2003 %02d:%02d:%02d AM", s / 3600 == 0 ? 12 : s / 3600, s / 60 % 60,
                      s % 60);
        bc.Add(VX250Row("1", when));
    }
}

// Seconds of the first import and of the second one (which adds nothing).
std::pair<double, double> ImportOneDay(const std::filesystem::path& dir, int rows,
                                       const std::vector<std::uint8_t>& key) {
    WriteOneDay(dir / "OneDay", rows);
    // Deleting the target file makes the first import start from an empty database.
    std::filesystem::remove(dir / "one-day.s3db");
    auto manager = OpenManager((dir / "one-day.s3db").string(), key);
    if (!manager) return {-1, -1};
    OldImportResult result;
    // Appending an empty path leaves a trailing separator on the folder string.
    const std::string folder = (dir / "OneDay" / "").string();
    auto start = std::chrono::steady_clock::now();
    manager->ImportOldDatabase(folder, {}, true, result);
    const double first = result.Tests == rows ? bench::Seconds(start) : -1;
    manager->Reload();  // so that the person is found again
    manager->ReloadAll();
    start = std::chrono::steady_clock::now();
    manager->ImportOldDatabase(folder, {}, true, result);
    const double second = result.Tests == 0 ? bench::Seconds(start) : -1;
    return {first, second};
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-import-bench";
    std::filesystem::remove_all(dir);
    // The configuration folder is set before Settings is used, so the database key is read or
    // created inside the benchmark's folder.
    std::filesystem::create_directories(dir / "KyrDB20");
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);

    auto start = std::chrono::steady_clock::now();
    WriteOldDatabase(dir / "KyrDB20");
    std::printf("wrote the old database (%d persons, %d tests) in %.2f s\n", kPersons, kTests, bench::Seconds(start));

    auto manager = OpenManager((dir / "kyr.s3db").string(), key);
    if (!manager) return 1;
    OldImportResult result;
    const std::string folder = (dir / "KyrDB20" / "").string();
    start = std::chrono::steady_clock::now();
    const bool ok = manager->ImportOldDatabase(folder, {}, true, result);
    const double import = bench::Seconds(start);
    if (!ok || result.Tests != kTests) {
        std::printf("import failed after %d tests: %s\n", result.Tests, result.Error.c_str());
        return 2;
    }
    std::printf("import:        %.2f s for %d tests: %.0f tests per second\n", import, kTests, kTests / import);

    // The reloads make the imported groups, persons and tests visible before StoreOneByOne walks
    // them.
    manager->Reload();
    manager->ReloadAll();
    auto other = OpenManager((dir / "one-by-one.s3db").string(), key);
    if (!other) return 1;
    const double oneByOne = StoreOneByOne(*manager, *other);
    std::printf("one by one:    %.2f s for %d tests through AddTest: %.0f tests per second\n", oneByOne, kTests,
                kTests / oneByOne);
    std::printf("ratio import / one by one: %.2f\n", import / oneByOne);

    start = std::chrono::steady_clock::now();
    // The same folder is imported a second time into the same file; nothing should be added.
    manager->ImportOldDatabase(folder, {}, true, result);
    std::printf("second import: %.2f s, %d tests added\n", bench::Seconds(start), result.Tests);
    // The managers are closed before the one-day runs, and the second import's count is saved
    // first, because result is reused.
    manager.reset();
    other.reset();
    const int secondAdded = result.Tests;

    // Linear work gives a ratio near 2. For example, 1.0 s for 16,000 rows and 2.0 s for 32,000
    // rows print 2.00.
    const auto small = ImportOneDay(dir, 16000, key), large = ImportOneDay(dir, 32000, key);
    std::printf("one day, 16,000 tests: import %.2f s, again %.2f s\n", small.first, small.second);
    std::printf("one day, 32,000 tests: import %.2f s, again %.2f s\n", large.first, large.second);
    std::printf("ratio 32,000 / 16,000 rows: import %.2f, again %.2f (2 when linear)\n", large.first / small.first,
                large.second / small.second);
    std::filesystem::remove_all(dir);
    // Exit codes: 1 when a file cannot be opened, 2 when the main import fails, 4 when a one-day
    // stage fails, 3 when the second import added tests, and 0 otherwise. The folder is removed
    // before these checks.
    if (small.first < 0 || small.second < 0 || large.first < 0 || large.second < 0) return 4;
    return secondAdded == 0 ? 0 : 3;
}
