#pragma once
// The table "VavovuTestPhaseAngles": the phase angle of one segment of a test.
#include "db/CaKyrDataCtrl.h"
#include "model/CKyrVavovuTest.h"

class CKyrPhaseDataCtrl : public CaKyrDataCtrl<CKyrPhase> {
public:
    explicit CKyrPhaseDataCtrl(CaKyrDatabase* database);

    bool Insert(CKyrPhase& record) override;
    // Deletes the rows of the record's segment.
    bool Delete(CKyrPhase& record) override;
    bool Update(CKyrPhase&) override { return true; }

    bool Insert(int testId, int type, const CKyrPhase& record);
    bool DeleteTestRows(int testId);

    bool LoadPhases(CKyrCompleteVavovuTest& test);
    bool CreateTable();
};
