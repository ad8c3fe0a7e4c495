/*
 * Stores and reads the test rows of the VavovuTests table. The single column list kColumns drives
 * every part of the work: creating the table and adding columns, binding values on insert, and
 * reading rows back. ReadRow turns a selected row into a test linked to its person, and both the
 * one-person read and the batched read rely on it. The loaders read into local lists and hand them
 * to the caller only after every row has been read. The remaining queries return small answers:
 * counts, row IDs, and whether a name or a row exists.
 */
#include "db/CKyrBTestDataCtrl.h"

#include "db/ColumnTable.h"
#include "db/Sql.h"

#include <optional>
#include <unordered_map>

using db::SqlStatement;

namespace {

using T = CKyrCompleteVavovuTest;
using Columns = db::ColumnTable<T>;

// The columns in file order. ID and PersonID are keys given by the insert;
// PersonID is read only where the caller wants it (LoadTest).
const Columns kColumns("VavovuTests", {
    Columns::Key("ID", "integer primary key not null", &T::ID),
    Columns::Key("PersonID", "integer"),
    Columns::Text("Supervisor", "varchar(75)", &T::Supervisor),
    Columns::Text("AdditionalInfo", "text", &T::AdditionalInfo),
    Columns::Date("Created", "double", &T::Created),
    Columns::Text("Name", "varchar(75)", &T::Name),
    Columns::Text("Model", "varchar(75)", &T::Model),
    Columns::Int("BodyType", "integer", &T::BodyType),
    Columns::Text("Gender", "varchar(1)", &T::Gender),
    Columns::Int("AgeInTest", "integer", &T::AgeInTest),
    Columns::Double("ClothesWeight", "float", &T::ClothesWeight),
    Columns::Double("Height", "float", &T::Height),
    Columns::Double("Weight", "float", &T::Weight),
    Columns::Double("FatPercent", "float", &T::FatPercent),
    Columns::Double("FatMass", "float", &T::FatMass),
    Columns::Double("FFM", "float", &T::FFM),
    Columns::Double("TBW", "float", &T::TBW),
    Columns::Double("BMI", "float", &T::BMI),
    Columns::Double("BMR", "float", &T::BMR),
    Columns::IntAsDouble("Impedance", "integer", &T::Impedance),
    Columns::Flag("Hydration", "float", &T::Hydration),
    Columns::Double("MuscleMass", "float", &T::MuscleMass),
    Columns::Int("MuscleMassScore", "integer", &T::MuscleMassScore),
    Columns::Double("BoneMass", "float", &T::BoneMass),
    Columns::Double("ICW", "float", &T::ICW),
    Columns::Double("ECW", "float", &T::ECW),
    Columns::Double("Obesity", "float", &T::Obesity),
    Columns::Int("VisceralScore", "integer", &T::VisceralScore),
    Columns::Int("BasalMetabolism", "integer", &T::BasalMetabolism),
    Columns::IntAsDouble("Rohrer", "integer", &T::Rohrer),
    Columns::Double("WaistCircum", "float", &T::WaistCircum),
    Columns::Double("HipCircum", "float", &T::HipCircum),
    Columns::Int("MetabolicAge", "integer", &T::MetabolicAge),
    Columns::Float("TBWPercent", "float", &T::TBWPercent).Added("-999.0"),
    Columns::Float("ECWPercent", "float", &T::ECWPercent).Added("-999.0"),
    Columns::Float("StandardBodyWeight", "float", &T::StandardBodyWeight).Added("-999.0"),
    Columns::Int("LegMuscleScore", "integer", &T::LegMuscleScore).Added("-999"),
    Columns::Int("MuscleMassBalanceA", "integer", &T::MuscleMassBalanceA).Added("-999"),
    Columns::Int("MuscleMassBalanceL", "integer", &T::MuscleMassBalanceL).Added("-999"),
    Columns::Float("StandardFatPercent", "float", &T::StandardFatPercent).Added("-999"),
    Columns::Float("StandardMuscleMass", "float", &T::StandardMuscleMass).Added("-999"),
    Columns::Int("TargetBodyFatPercent", "integer", &T::TargetBodyFatPercent).Added("-999"),
    Columns::Float("PredictedWeight", "float", &T::PredictedWeight).Added("-999"),
    Columns::Float("PredictedFatMass", "float", &T::PredictedFatMass).Added("-999"),
    Columns::Float("FatLoseGain", "float", &T::FatLoseGain).Added("-999"),
});

// Steps through every result row and keeps the first column of the last one. The result is 0 when
// there is no row or the first step fails.
int CountOf(SqlStatement& st) {
    int count = 0;
    while (st.Step() == SQLITE_ROW) count = st.ColumnInt(0);
    return count;
}

// Appends the test of the statement's row, linked to the person.
void ReadRow(const SqlStatement& st, CKyrPerson* person, TestList& tests) {
    // The test is appended already linked to the person, then filled from the row in kColumns
    // order.
    CKyrCompleteVavovuTest& test = tests.emplace_back(person);
    kColumns.Read(st, test);
    // Cached tests hold Hydration as the flag a copy makes of it.
    test.Hydration = test.Hydration != 0.0 ? 1.0 : 0.0;
}

}  // namespace

CKyrBTestDataCtrl::CKyrBTestDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    // Counter triggers are installed only when CreateIfMissing reports false.
    if (!kColumns.CreateIfMissing(*Database)) Database->InstallCounterTriggers(kTable);
    // Reading a person's tests is what the program does most.
    kColumns.CreateIndex(Handle(), "PersonID");
}

bool CKyrBTestDataCtrl::CreateTable() { return kColumns.Create(Handle()); }

bool CKyrBTestDataCtrl::Insert(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), kColumns.InsertText());
    CKyrCompleteVavovuTest row;
    row = test;
    // The copy is what gets stamped with the current time, so the caller's test changes only after
    // the insert succeeds.
    if (row.Created == 0.0) row.Created = platform::Now();
    // A linked person takes precedence over the PersonID already held in the test.
    const int personId = test.Person ? test.Person->ID : test.PersonID;
    // InsertWithNextId picks the row ID and hands it to the binder, which fills the two key
    // columns with it and the person. A return of 0 means nothing was stored.
    const int id = db::InsertWithNextId(*Database, st, kTable,
                                        [&](int rowId) { return kColumns.Bind(st, row, {rowId, personId}); });
    if (!id) return false;
    test.AssignID(id);
    test.Created = row.Created;
    test.PersonID = personId;  // with ID and Created, what tells the row from another one under its ID
    return true;
}

// Only the ID is used to pick the row.
bool CKyrBTestDataCtrl::Delete(CKyrCompleteVavovuTest& test) { return kColumns.DeleteRows(Handle(), {test.ID}); }

bool CKyrBTestDataCtrl::LoadPersonTests(CKyrPerson* person, TestList& tests) {
    if (!person) return false;
    // The statement is marked for reuse because this read runs once per person.
    SqlStatement st(Handle(), "SELECT * FROM VavovuTests WHERE PersonID = ?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindInt(1, person->ID)) return false;
    TestList loaded;
    // Rows are collected into a local list, so the caller's list stays as it was when any step
    // fails.
    const bool read = db::ForEachRow(st, [&] { ReadRow(st, person, loaded); });
    if (!read) return false;
    tests.splice(tests.end(), loaded);
    return true;
}

namespace {

// "SELECT ... IN (?, ?, ...)" with one mark per person of a full batch; marks
// left unbound are NULL and match no row, so one kept statement serves every
// batch. Rows come by person, and within a person by ID, as the one-person
// read gives them.
std::string BatchReadText() {
    // The first mark is written bare and each later one with a leading comma. For example, a batch
    // size of 3 gives "?, ?, ?", and the batch size of 65 gives 65 marks.
    std::string marks;
    for (std::size_t i = 0; i < CKyrBTestDataCtrl::kBatchSize; ++i) marks += i ? ", ?" : "?";
    return "SELECT * FROM VavovuTests WHERE PersonID IN (" + marks + ") ORDER BY PersonID, ID";
}

}  // namespace

bool CKyrBTestDataCtrl::LoadTestsOf(const std::vector<CKyrPerson*>& persons, std::vector<TestList>& tests) {
    // More persons than the statement has marks for are refused before anything is bound.
    if (persons.size() > kBatchSize) return false;
    // The statement text is built once and then shared by every call.
    static const std::string kText = BatchReadText();
    SqlStatement st(Handle(), kText, SqlStatement::Reuse::Yes);
    if (!st.Prepared()) return false;
    std::unordered_map<int, std::size_t> slotOf;  // person ID -> first position
    for (std::size_t i = 0; i < persons.size(); ++i) {
        // A null person fails the whole call.
        if (!persons[i] || !st.BindInt(static_cast<int>(i) + 1, persons[i]->ID)) return false;
        // try_emplace keeps the first position of a repeated ID. For persons with IDs {7, 9, 7},
        // slotOf becomes {7→0, 9→1}, and position 2 keeps an empty list.
        slotOf.try_emplace(persons[i]->ID, i);
    }
    std::vector<TestList> loaded(persons.size());
    // It starts empty so that the first row always counts as the start of a new person.
    std::optional<int> personId;  // of the rows before
    std::size_t slot = 0;
    const bool read = db::ForEachRow(st, [&] {
        // Column 1 is PersonID, following the column order of kColumns.
        const int rowPerson = st.ColumnInt(1);
        if (rowPerson != personId) {  // the rows of the next person begin
            personId = rowPerson;
            const auto found = slotOf.find(rowPerson);
            // A person ID that was not asked for maps to persons.size(), and the check below skips
            // every one of its rows.
            slot = found == slotOf.end() ? persons.size() : found->second;
        }
        if (slot < persons.size()) ReadRow(st, persons[slot], loaded[slot]);
    });
    if (!read) return false;
    // The caller's vector is replaced only once the whole read has succeeded.
    tests = std::move(loaded);
    return true;
}

bool CKyrBTestDataCtrl::LoadPersonTestIds(int personId, std::vector<int>& ids) {
    SqlStatement st(Handle(), "SELECT ID FROM VavovuTests WHERE PersonID = ?");
    if (!st.Prepared() || !st.BindInt(1, personId)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) ids.push_back(st.ColumnInt(0));
    // True only when stepping reached the end of the rows. IDs are appended to whatever ids
    // already held.
    return rc == SQLITE_DONE;
}

int CKyrBTestDataCtrl::HasTestNamed(int personId, const std::string& name) {
    SqlStatement st(Handle(), "SELECT 1 FROM VavovuTests WHERE PersonID = ? AND Name = ?");
    if (!st.Prepared() || !st.BindInt(1, personId) || !st.BindText(2, name)) return -1;
    // One step is enough, since a single matching row answers the question.
    const int rc = st.Step();
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

// Compared as the readers see the row: every text reads back as the text
// stored, and a test read from the file holds its fields as read.
int CKyrBTestDataCtrl::HoldsTest(const CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), "SELECT Created, PersonID, Name FROM VavovuTests WHERE ID = ?");
    if (!st.Prepared() || !st.BindInt(1, test.ID)) return -1;
    const int rc = st.Step();
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return -1;
    // The stored date is compared exactly with Created, alongside the person and the name.
    return st.ColumnDate(0) == test.Created && st.ColumnInt(1) == test.PersonID && st.ColumnText(2) == test.Name ? 1 : 0;
}

std::unique_ptr<CKyrCompleteVavovuTest> CKyrBTestDataCtrl::LoadTest(int id) {
    SqlStatement st(Handle(), "SELECT * FROM VavovuTests WHERE ID = ?");
    if (!st.Prepared() || !st.BindInt(1, id) || st.Step() != SQLITE_ROW) return nullptr;
    auto test = std::make_unique<CKyrCompleteVavovuTest>();
    kColumns.Read(st, *test);
    // kColumns maps PersonID to no member, so it is read here from column 1.
    test->PersonID = st.ColumnInt(1);
    return test;
}

int CKyrBTestDataCtrl::CountPersonTests(const CKyrPerson* person) {
    SqlStatement st(Handle(), person ? "SELECT COUNT(ID) FROM VavovuTests WHERE PersonID = ?"
                                     : "SELECT COUNT(ID) FROM VavovuTests");
    // A preparation or binding failure returns 0, the same value as a person with no tests.
    if (!st.Prepared() || (person && !st.BindInt(1, person->ID))) return 0;
    return CountOf(st);
}

int CKyrBTestDataCtrl::CountGroupTests(const CKyrGroup& group) {
    // Counts the tests of every person whose GroupID is the group's, by joining tests to persons
    // on PersonID.
    SqlStatement st(Handle(),
                    "SELECT COUNT(VavovuTests.ID) FROM VavovuTests, Persons WHERE Persons.GroupID = ? "
                    "AND VavovuTests.PersonID = Persons.ID");
    if (!st.Prepared() || !st.BindInt(1, group.ID)) return 0;
    return CountOf(st);
}

int CKyrBTestDataCtrl::AddColumnIfMissing(const std::string& column, const std::string& type,
                                          const std::string& defaultValue) {
    // Delegates for this table and returns whatever the helper returns.
    return db::AddColumnIfMissing(Handle(), kTable, column, type, defaultValue);
}

// The defaults used are the ones each newer column declares through Added in kColumns.
int CKyrBTestDataCtrl::AddNewerColumns() { return kColumns.AddNewerColumns(Handle()); }
