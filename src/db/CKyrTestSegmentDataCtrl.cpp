#include "db/CKyrTestSegmentDataCtrl.h"

#include "db/Sql.h"

using db::SqlStatement;

namespace {

const char* const kTable = "VavovuTestSegments";

int TestIdOf(const CKyrSegmentVavovuTest& segment) { return segment.Test ? segment.Test->ID : 0; }

}  // namespace

CKyrTestSegmentDataCtrl::CKyrTestSegmentDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    if (Database->CheckTable(kTable) == 1) CreateTable();
    // A test's segments are read and deleted by its ID; the index spares a
    // scan of every segment of the file each time.
    db::ExecSql(Handle(), "CREATE INDEX IF NOT EXISTS VavovuTestSegments_TestID ON VavovuTestSegments(TestID)");
}

bool CKyrTestSegmentDataCtrl::CreateTable() {
    return db::ExecSql(Handle(),
                       "CREATE TABLE VavovuTestSegments ( TestID integer, Type integer, FatPercent "
                       "double, FatMass double, FFM double, MuscleMass double, FatPercentScore "
                       "integer, MuscleMassScore integer, Impedance integer);");
}

bool CKyrTestSegmentDataCtrl::Insert(CKyrSegmentVavovuTest& segment) {
    return Insert(TestIdOf(segment), segment);
}

bool CKyrTestSegmentDataCtrl::Insert(int testId, const CKyrSegmentVavovuTest& s) {
    SqlStatement st(Handle(),
                    "INSERT INTO VavovuTestSegments (TestID, Type, FatPercent, FatMass, FFM, "
                    "MuscleMass, FatPercentScore, MuscleMassScore, Impedance) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!db::CheckPrepared(st)) return false;
    const bool bound = st.BindInt(1, testId) && st.BindInt(2, s.Type) &&
                       st.BindDouble(3, s.FatPercent) && st.BindDouble(4, s.FatMass) &&
                       st.BindDouble(5, s.FFM) && st.BindDouble(6, s.MuscleMass) &&
                       st.BindInt(7, s.FatPercentScore) && st.BindInt(8, s.MuscleMassScore) &&
                       st.BindInt(9, s.Impedance);
    return bound && db::ExecuteWrite(st);
}

bool CKyrTestSegmentDataCtrl::Delete(CKyrSegmentVavovuTest& segment) {
    return DeleteTestRows(TestIdOf(segment));
}

bool CKyrTestSegmentDataCtrl::DeleteTestRows(int testId) {
    SqlStatement st(Handle(), "DELETE FROM VavovuTestSegments WHERE TestID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, testId) && db::ExecuteWrite(st);
}

bool CKyrTestSegmentDataCtrl::LoadSegments(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), "SELECT * FROM VavovuTestSegments WHERE TestID = ?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindInt(1, test.ID)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        auto segment = std::make_shared<CKyrSegmentVavovuTest>(&test);
        segment->SetType(st.ColumnInt(1));
        segment->SetFatPercent(st.ColumnFloat(2));
        segment->SetFatMass(st.ColumnFloat(3));
        segment->SetFFM(st.ColumnFloat(4));
        segment->SetMuscleMass(st.ColumnFloat(5));
        segment->SetFatPercentScore(st.ColumnInt(6));
        segment->SetMuscleMassScore(st.ColumnInt(7));
        segment->SetImpedance(st.ColumnInt(8));
        test.SetSegmentOfType(segment->Type, segment);
    }
    return rc == SQLITE_DONE;
}
