#include "db/CKyrResistanceDataCtrl.h"

#include "db/Sql.h"

using db::SqlStatement;

namespace {

const char* const kTable = "VavovuTestResistances";

int TestIdOf(const CKyrResistance& r) {
    return r.Segment && r.Segment->Test ? r.Segment->Test->ID : 0;
}
int TypeOf(const CKyrResistance& r) { return r.Segment ? r.Segment->Type : -1; }

}  // namespace

CKyrResistanceDataCtrl::CKyrResistanceDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    if (Database->CheckTable(kTable) == 1) CreateTable();
    db::ExecSql(Handle(),
                "CREATE INDEX IF NOT EXISTS VavovuTestResistances_TestID ON VavovuTestResistances(TestID)");
}

bool CKyrResistanceDataCtrl::CreateTable() {
    return db::ExecSql(Handle(),
                       "CREATE TABLE VavovuTestResistances ( TestID integer, Type integer, r5KHz "
                       "double, r50KHz double, r250KHz double, r500KHz double, x5KHz double, x50KHz "
                       "double, x250KHz double, x500KHz double, r1KHz double, r1000KHz double, x1KHz "
                       "double, x1000KHz double);");
}

bool CKyrResistanceDataCtrl::Insert(CKyrResistance& record) {
    return Insert(TestIdOf(record), TypeOf(record), record);
}

bool CKyrResistanceDataCtrl::Insert(int testId, int type, const CKyrResistance& r) {
    SqlStatement st(Handle(),
                    "INSERT INTO VavovuTestResistances (TestID, Type, r5KHz, r50KHz, r250KHz, "
                    "r500KHz, x5KHz, x50KHz, x250KHz, x500KHz, r1KHz, r1000KHz, x1KHz, x1000KHz) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!db::CheckPrepared(st)) return false;
    bool bound = st.BindInt(1, testId) && st.BindInt(2, type);
    const float values[] = {r.r5KHz,  r.r50KHz,  r.r250KHz, r.r500KHz, r.x5KHz,  r.x50KHz,
                            r.x250KHz, r.x500KHz, r.r1KHz,  r.r1000KHz, r.x1KHz, r.x1000KHz};
    for (int i = 0; i < 12 && bound; ++i) bound = st.BindDouble(3 + i, values[i]);
    return bound && db::ExecuteWrite(st);
}

bool CKyrResistanceDataCtrl::Delete(CKyrResistance& record) {
    SqlStatement st(Handle(), "DELETE FROM VavovuTestResistances WHERE TestID = ? AND Type = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, TestIdOf(record)) && st.BindInt(2, TypeOf(record)) && db::ExecuteWrite(st);
}

bool CKyrResistanceDataCtrl::DeleteTestRows(int testId) {
    SqlStatement st(Handle(), "DELETE FROM VavovuTestResistances WHERE TestID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, testId) && db::ExecuteWrite(st);
}

bool CKyrResistanceDataCtrl::LoadResistances(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), "SELECT * FROM VavovuTestResistances WHERE TestID = ?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindInt(1, test.ID)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const SegmentPtr& segment = test.SegmentOfType(st.ColumnInt(1));
        if (!segment) continue;
        auto r = std::make_shared<CKyrResistance>();
        r->r5KHz = st.ColumnFloat(2);
        r->r50KHz = st.ColumnFloat(3);
        r->r250KHz = st.ColumnFloat(4);
        r->r500KHz = st.ColumnFloat(5);
        r->x5KHz = st.ColumnFloat(6);
        r->x50KHz = st.ColumnFloat(7);
        r->x250KHz = st.ColumnFloat(8);
        r->x500KHz = st.ColumnFloat(9);
        r->r1KHz = st.ColumnFloat(10);
        r->r1000KHz = st.ColumnFloat(11);
        r->x1KHz = st.ColumnFloat(12);
        r->x1000KHz = st.ColumnFloat(13);
        r->SetSegment(segment.get());
        segment->SetResistance(r);
    }
    return rc == SQLITE_DONE;
}

int CKyrResistanceDataCtrl::UpgradeSchema(const std::string& column, const std::string& type,
                                          const std::string& defaultValue) {
    return db::AddColumnIfMissing(Handle(), kTable, column, type, defaultValue);
}
