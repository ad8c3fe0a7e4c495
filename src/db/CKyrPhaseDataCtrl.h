#pragma once
// The table "VavovuTestPhaseAngles": the phase angle of one segment of a test.
#include "db/CKyrSegmentRecordDataCtrl.h"

class CKyrPhaseDataCtrl : public CKyrSegmentRecordDataCtrl<CKyrPhase> {
public:
    explicit CKyrPhaseDataCtrl(CaKyrDatabase* database);

    bool LoadPhases(CKyrCompleteVavovuTest& test);
    bool LoadPhases(const db::TestBatch& batch);
};
