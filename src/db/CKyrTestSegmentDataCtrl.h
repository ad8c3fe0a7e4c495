#pragma once
// The table "VavovuTestSegments": the per-segment results of a test, keyed by
// the test's ID and the segment's Type.
#include "db/CaKyrDataCtrl.h"
#include "db/TestBatch.h"
#include "model/CKyrVavovuTest.h"

class CKyrTestSegmentDataCtrl : public CaKyrDataCtrl<CKyrSegmentVavovuTest> {
public:
    explicit CKyrTestSegmentDataCtrl(CaKyrDatabase* database);

    // The segment's TestID keys the row.
    bool Insert(CKyrSegmentVavovuTest& segment) override;
    // Deletes every segment row of the segment's test.
    bool Delete(CKyrSegmentVavovuTest& segment) override;
    bool Update(CKyrSegmentVavovuTest&) override { return true; }

    // The same with the test's ID given.
    bool Insert(int testId, const CKyrSegmentVavovuTest& segment);
    bool DeleteTestRows(int testId);

    // Attaches a new segment per row to the test by its Type; rows of an
    // unknown Type are dropped. False when the table cannot be read.
    bool LoadSegments(CKyrCompleteVavovuTest& test);
    // The same for every test of the batch, in one query.
    bool LoadSegments(const db::TestBatch& batch);
    bool CreateTable();
};
