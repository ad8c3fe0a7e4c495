/*
 * Maps the table "VavovuTestPhaseAngles" to each segment's phase angle, keyed by TestID and Type.
 * CKyrSegmentRecordDataCtrl does all reading and writing, so this class only names the columns and
 * the segment setter that takes a loaded record.
 */
#include "db/CKyrPhaseDataCtrl.h"

namespace {

using P = CKyrPhase;
using Columns = db::ColumnTable<P>;

// TestID and Type are keys taken from the record's segment.
const Columns kColumns("VavovuTestPhaseAngles",
                       {
                           Columns::Key("TestID", "integer"),
                           Columns::Key("Type", "integer"),
                           Columns::Float("Phase", "double", &P::Phase),
                       },
                       Columns::Paren::Tight);

}  // namespace

CKyrPhaseDataCtrl::CKyrPhaseDataCtrl(CaKyrDatabase* database) : CKyrSegmentRecordDataCtrl(database, kColumns) {}

bool CKyrPhaseDataCtrl::LoadPhases(CKyrCompleteVavovuTest& test) {
    // The test's segments must be loaded first, because a row whose Type has no segment on the
    // test is dropped.
    return LoadOnto(test, &CKyrSegmentVavovuTest::SetPhase);
}

bool CKyrPhaseDataCtrl::LoadPhases(const db::TestBatch& batch) {
    return LoadOnto(batch, &CKyrSegmentVavovuTest::SetPhase);
}
