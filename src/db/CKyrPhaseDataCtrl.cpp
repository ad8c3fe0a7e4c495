#include "db/CKyrPhaseDataCtrl.h"

#include "db/Sql.h"

using db::SqlStatement;

namespace {

const char* const kTable = "VavovuTestPhaseAngles";

int TestIdOf(const CKyrPhase& p) { return p.Segment && p.Segment->Test ? p.Segment->Test->ID : 0; }
int TypeOf(const CKyrPhase& p) { return p.Segment ? p.Segment->Type : -1; }

}  // namespace

CKyrPhaseDataCtrl::CKyrPhaseDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    if (Database->CheckTable(kTable) == 1) CreateTable();
    db::ExecSql(Handle(),
                "CREATE INDEX IF NOT EXISTS VavovuTestPhaseAngles_TestID ON VavovuTestPhaseAngles(TestID)");
}

bool CKyrPhaseDataCtrl::CreateTable() {
    return db::ExecSql(Handle(),
                       "CREATE TABLE VavovuTestPhaseAngles( TestID integer, Type integer, Phase double);");
}

bool CKyrPhaseDataCtrl::Insert(CKyrPhase& record) { return Insert(TestIdOf(record), TypeOf(record), record); }

bool CKyrPhaseDataCtrl::Insert(int testId, int type, const CKyrPhase& p) {
    SqlStatement st(Handle(), "INSERT INTO VavovuTestPhaseAngles(TestID, Type, Phase) VALUES (?, ?, ?);");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, testId) && st.BindInt(2, type) && st.BindDouble(3, p.Phase) &&
           db::ExecuteWrite(st);
}

bool CKyrPhaseDataCtrl::Delete(CKyrPhase& record) {
    SqlStatement st(Handle(), "DELETE FROM VavovuTestPhaseAngles WHERE TestID = ? AND Type = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, TestIdOf(record)) && st.BindInt(2, TypeOf(record)) && db::ExecuteWrite(st);
}

bool CKyrPhaseDataCtrl::DeleteTestRows(int testId) {
    SqlStatement st(Handle(), "DELETE FROM VavovuTestPhaseAngles WHERE TestID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, testId) && db::ExecuteWrite(st);
}

bool CKyrPhaseDataCtrl::LoadPhases(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), "SELECT * FROM VavovuTestPhaseAngles WHERE TestID = ?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindInt(1, test.ID)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const SegmentPtr& segment = test.SegmentOfType(st.ColumnInt(1));
        if (!segment) continue;
        auto p = std::make_shared<CKyrPhase>(segment.get(), st.ColumnFloat(2));
        segment->SetPhase(p);
    }
    return rc == SQLITE_DONE;
}
