/*
 * Maps the table "VavovuTestSegments" to a test's segments. Each row becomes a
 * CKyrSegmentVavovuTest owned by its test and placed by Type. Segments have to be loaded before
 * the per-segment resistance and phase records, which attach to them. A single test uses a reused
 * statement selected by TestID, and a batch uses one query over all its IDs.
 */
#include "db/CKyrTestSegmentDataCtrl.h"

#include "db/ColumnTable.h"

using db::SqlStatement;

namespace {

using S = CKyrSegmentVavovuTest;
using Columns = db::ColumnTable<S>;

// TestID is the key given by the insert; it selects the rows and is not read.
const Columns kColumns("VavovuTestSegments", {
    Columns::Key("TestID", "integer"),
    Columns::Int("Type", "integer", &S::Type),
    Columns::Float("FatPercent", "double", &S::FatPercent),
    Columns::Float("FatMass", "double", &S::FatMass),
    Columns::Float("FFM", "double", &S::FFM),
    Columns::Float("MuscleMass", "double", &S::MuscleMass),
    Columns::Int("FatPercentScore", "integer", &S::FatPercentScore),
    Columns::Int("MuscleMassScore", "integer", &S::MuscleMassScore),
    Columns::Int("Impedance", "integer", &S::Impedance),
});

void AddSegmentOfRow(const SqlStatement& st, CKyrCompleteVavovuTest& test) {
    // The segment is built pointing at its test before its columns are read from the row.
    auto segment = std::make_shared<CKyrSegmentVavovuTest>(&test);
    kColumns.Read(st, *segment);
    // The test places the segment by its Type.
    test.SetSegmentOfType(segment->Type, segment);
}

}  // namespace

CKyrTestSegmentDataCtrl::CKyrTestSegmentDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    kColumns.CreateIfMissing(*Database);
    // The TestID index serves the per-test and per-batch selects and deletes.
    kColumns.CreateIndex(Handle(), "TestID");
}

bool CKyrTestSegmentDataCtrl::CreateTable() { return kColumns.Create(Handle()); }

// Uses the TestID the segment holds; the overload lets a caller supply the test's ID instead.
bool CKyrTestSegmentDataCtrl::Insert(CKyrSegmentVavovuTest& segment) { return Insert(segment.TestID, segment); }

bool CKyrTestSegmentDataCtrl::Insert(int testId, const CKyrSegmentVavovuTest& segment) {
    return kColumns.Insert(Handle(), segment, {testId});
}

// Deletes every row of the segment's test, not only the rows of this segment's Type.
bool CKyrTestSegmentDataCtrl::Delete(CKyrSegmentVavovuTest& segment) { return DeleteTestRows(segment.TestID); }

bool CKyrTestSegmentDataCtrl::DeleteTestRows(int testId) { return kColumns.DeleteRows(Handle(), {testId}); }

bool CKyrTestSegmentDataCtrl::LoadSegments(CKyrCompleteVavovuTest& test) {
    SqlStatement st(Handle(), "SELECT * FROM VavovuTestSegments WHERE TestID = ?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindInt(1, test.ID)) return false;
    return db::ForEachRow(st, [&] { AddSegmentOfRow(st, test); });
}

bool CKyrTestSegmentDataCtrl::LoadSegments(const db::TestBatch& batch) {
    SqlStatement st(Handle(), db::TestBatch::RowsOf(kColumns.Name()));
    if (!st.Prepared() || !st.BindRawText(1, batch.Ids())) return false;
    return db::ForEachRow(st, [&] {
        // Column 0 is TestID; each test of the batch with that ID gets its own segment from the
        // row.
        for (CKyrCompleteVavovuTest* test : batch.Of(st.ColumnInt(0))) AddSegmentOfRow(st, *test);
    });
}
