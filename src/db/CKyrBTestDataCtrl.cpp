#include "db/CKyrBTestDataCtrl.h"

#include "db/Sql.h"

using db::SqlStatement;

namespace {

const char* const kCreate =
    "CREATE TABLE VavovuTests ( ID integer primary key not null, PersonID integer, Supervisor "
    "varchar(75), AdditionalInfo text, Created double, Name varchar(75), Model varchar(75), "
    "BodyType integer, Gender varchar(1), AgeInTest integer, ClothesWeight float, Height float, "
    "Weight float, FatPercent float, FatMass float, FFM float, TBW float, BMI float, BMR float, "
    "Impedance integer, Hydration float, MuscleMass float, MuscleMassScore integer, BoneMass "
    "float, ICW float, ECW float, Obesity float, VisceralScore integer, BasalMetabolism integer, "
    "Rohrer integer, WaistCircum float, HipCircum float, MetabolicAge integer, TBWPercent float, "
    "ECWPercent float, StandardBodyWeight float, LegMuscleScore integer, MuscleMassBalanceA "
    "integer, MuscleMassBalanceL integer, StandardFatPercent float, StandardMuscleMass float, "
    "TargetBodyFatPercent integer, PredictedWeight float, PredictedFatMass float, FatLoseGain "
    "float);";

const char* const kInsert =
    "INSERT INTO VavovuTests (ID, PersonID, Supervisor, AdditionalInfo, Created, Name, Model, "
    "BodyType, Gender, AgeInTest, ClothesWeight, Height, Weight, FatPercent, FatMass, FFM, TBW, "
    "BMI, BMR, Impedance, Hydration, MuscleMass, MuscleMassScore, BoneMass, ICW, ECW, Obesity, "
    "VisceralScore, BasalMetabolism, Rohrer, WaistCircum, HipCircum, MetabolicAge, TBWPercent, "
    "ECWPercent, StandardBodyWeight, LegMuscleScore, MuscleMassBalanceA, MuscleMassBalanceL, "
    "StandardFatPercent, StandardMuscleMass, TargetBodyFatPercent, PredictedWeight, "
    "PredictedFatMass, FatLoseGain) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Reading a test's tests by person is what the program does most; without
// an index every person's first look would scan the whole table. An index is
// invisible to the programs that read the table by position.
const char* const kPersonIndex =
    "CREATE INDEX IF NOT EXISTS VavovuTests_PersonID ON VavovuTests(PersonID)";

bool BindTest(SqlStatement& st, const CKyrCompleteVavovuTest& t, int id, int personId,
              platform::TDateTime created) {
    int p = 1;
    auto i = [&](int v) { return st.BindInt(p++, v); };
    auto d = [&](double v) { return st.BindDouble(p++, v); };
    auto s = [&](const std::string& v) { return st.BindText(p++, v); };
    return i(id) && i(personId) && s(t.Supervisor) && s(t.AdditionalInfo) && d(created) &&
           s(t.Name) && s(t.Model) && i(t.BodyType) && s(t.Gender) && i(t.AgeInTest) &&
           d(t.ClothesWeight) && d(t.Height) && d(t.Weight) && d(t.FatPercent) && d(t.FatMass) &&
           d(t.FFM) && d(t.TBW) && d(t.BMI) && d(t.BMR) && d(t.Impedance) &&
           d(t.Hydration != 0.0 ? 1.0 : 0.0) && d(t.MuscleMass) && i(t.MuscleMassScore) &&
           d(t.BoneMass) && d(t.ICW) && d(t.ECW) && d(t.Obesity) && i(t.VisceralScore) &&
           i(t.BasalMetabolism) && d(t.Rohrer) && d(t.WaistCircum) && d(t.HipCircum) &&
           i(t.MetabolicAge) && d(t.TBWPercent) && d(t.ECWPercent) && d(t.StandardBodyWeight) &&
           i(t.LegMuscleScore) && i(t.MuscleMassBalanceA) && i(t.MuscleMassBalanceL) &&
           d(t.StandardFatPercent) && d(t.StandardMuscleMass) && i(t.TargetBodyFatPercent) &&
           d(t.PredictedWeight) && d(t.PredictedFatMass) && d(t.FatLoseGain);
}

// Positions 0 and 2 to 44; PersonID (1) is the caller's business.
void ReadTest(const SqlStatement& st, CKyrCompleteVavovuTest& t) {
    t.ID = st.ColumnInt(0);
    t.Supervisor = st.ColumnText(2);
    t.AdditionalInfo = st.ColumnText(3);
    t.Created = st.ColumnDouble(4);
    t.Name = st.ColumnText(5);
    t.Model = st.ColumnText(6);
    t.BodyType = st.ColumnInt(7);
    t.Gender = st.ColumnText(8);
    t.AgeInTest = st.ColumnInt(9);
    t.ClothesWeight = st.ColumnDouble(10);
    t.Height = st.ColumnDouble(11);
    t.Weight = st.ColumnDouble(12);
    t.FatPercent = st.ColumnDouble(13);
    t.FatMass = st.ColumnDouble(14);
    t.FFM = st.ColumnDouble(15);
    t.TBW = st.ColumnDouble(16);
    t.BMI = st.ColumnDouble(17);
    t.BMR = st.ColumnDouble(18);
    t.Impedance = st.ColumnInt(19);
    t.Hydration = st.ColumnDouble(20);
    t.MuscleMass = st.ColumnDouble(21);
    t.MuscleMassScore = st.ColumnInt(22);
    t.BoneMass = st.ColumnDouble(23);
    t.ICW = st.ColumnDouble(24);
    t.ECW = st.ColumnDouble(25);
    t.Obesity = st.ColumnDouble(26);
    t.VisceralScore = st.ColumnInt(27);
    t.BasalMetabolism = st.ColumnInt(28);
    t.Rohrer = st.ColumnInt(29);
    t.WaistCircum = st.ColumnDouble(30);
    t.HipCircum = st.ColumnDouble(31);
    t.MetabolicAge = st.ColumnInt(32);
    t.TBWPercent = st.ColumnFloat(33);
    t.ECWPercent = st.ColumnFloat(34);
    t.StandardBodyWeight = st.ColumnFloat(35);
    t.LegMuscleScore = st.ColumnInt(36);
    t.MuscleMassBalanceA = st.ColumnInt(37);
    t.MuscleMassBalanceL = st.ColumnInt(38);
    t.StandardFatPercent = st.ColumnFloat(39);
    t.StandardMuscleMass = st.ColumnFloat(40);
    t.TargetBodyFatPercent = st.ColumnInt(41);
    t.PredictedWeight = st.ColumnFloat(42);
    t.PredictedFatMass = st.ColumnFloat(43);
    t.FatLoseGain = st.ColumnFloat(44);
}

int CountOf(SqlStatement& st) {
    int count = 0;
    while (st.Step() == SQLITE_ROW) count = st.ColumnInt(0);
    return count;
}

}  // namespace

CKyrBTestDataCtrl::CKyrBTestDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    const bool created = Database->CheckTable(kTable) == 1 && CreateTable();
    if (!created) Database->InstallCounterTriggers(kTable);
    db::ExecSql(Handle(), kPersonIndex);
}

bool CKyrBTestDataCtrl::CreateTable() { return db::ExecSql(Handle(), kCreate); }

bool CKyrBTestDataCtrl::Insert(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), kInsert);
    const platform::TDateTime created = test.Created == 0.0 ? platform::Now() : test.Created;
    const int personId = test.Person ? test.Person->ID : test.PersonID;
    const int id = db::InsertWithNextId(*Database, st, kTable,
                                        [&](int rowId) { return BindTest(st, test, rowId, personId, created); });
    if (!id) return false;
    test.ID = id;
    test.Created = created;
    return true;
}

bool CKyrBTestDataCtrl::Delete(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), "DELETE FROM VavovuTests WHERE ID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, test.ID) && db::ExecuteWrite(st);
}

bool CKyrBTestDataCtrl::LoadPersonTests(CKyrPerson* person, PersonTestCache& cache) {
    if (!person) return false;
    SqlStatement st(Handle(), "SELECT * FROM VavovuTests WHERE PersonID = ?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindInt(1, person->ID)) return false;
    CKyrCompleteVavovuTest working(person);
    TestList loaded;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        ReadTest(st, working);
        loaded.push_back(working);
    }
    if (rc != SQLITE_DONE) return false;
    if (!loaded.empty()) cache[person->ID] = std::move(loaded);
    return true;
}

bool CKyrBTestDataCtrl::LoadPersonTestIds(int personId, std::vector<int>& ids) {
    SqlStatement st(Handle(), "SELECT ID FROM VavovuTests WHERE PersonID = ?");
    if (!st.Prepared() || !st.BindInt(1, personId)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) ids.push_back(st.ColumnInt(0));
    return rc == SQLITE_DONE;
}

std::unique_ptr<CKyrCompleteVavovuTest> CKyrBTestDataCtrl::LoadTest(int id) {
    SqlStatement st(Handle(), "SELECT * FROM VavovuTests WHERE ID = ?");
    if (!st.Prepared() || !st.BindInt(1, id) || st.Step() != SQLITE_ROW) return nullptr;
    auto test = std::make_unique<CKyrCompleteVavovuTest>();
    ReadTest(st, *test);
    test->PersonID = st.ColumnInt(1);
    return test;
}

int CKyrBTestDataCtrl::CountPersonTests(const CKyrPerson* person) {
    SqlStatement st(Handle(), person ? "SELECT COUNT(ID) FROM VavovuTests WHERE PersonID = ?"
                                     : "SELECT COUNT(ID) FROM VavovuTests");
    if (!st.Prepared() || (person && !st.BindInt(1, person->ID))) return 0;
    return CountOf(st);
}

int CKyrBTestDataCtrl::CountGroupTests(const CKyrGroup& group) {
    SqlStatement st(Handle(),
                    "SELECT COUNT(VavovuTests.ID) FROM VavovuTests, Persons WHERE Persons.GroupID = ? "
                    "AND VavovuTests.PersonID = Persons.ID");
    if (!st.Prepared() || !st.BindInt(1, group.ID)) return 0;
    return CountOf(st);
}

int CKyrBTestDataCtrl::AddColumnIfMissing(const std::string& column, const std::string& type,
                                          const std::string& defaultValue) {
    return db::AddColumnIfMissing(Handle(), kTable, column, type, defaultValue);
}
