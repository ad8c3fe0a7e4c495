#pragma once
// The table "VavovuTestResistances": resistance and reactance of one segment
// of a test at six frequencies.
#include "db/CaKyrDataCtrl.h"
#include "model/CKyrVavovuTest.h"

class CKyrResistanceDataCtrl : public CaKyrDataCtrl<CKyrResistance> {
public:
    explicit CKyrResistanceDataCtrl(CaKyrDatabase* database);

    // The record's segment (and its test) key the row.
    bool Insert(CKyrResistance& record) override;
    // Deletes the rows of the record's segment.
    bool Delete(CKyrResistance& record) override;
    bool Update(CKyrResistance&) override { return true; }

    bool Insert(int testId, int type, const CKyrResistance& record);
    // Every row of the test, whatever its Type, so that no row outlives its
    // test and attaches itself to the next test given the same ID.
    bool DeleteTestRows(int testId);

    // Links a record to each loaded segment of the test that has a row; the
    // segments must be loaded first.
    bool LoadResistances(CKyrCompleteVavovuTest& test);
    int UpgradeSchema(const std::string& column, const std::string& type,
                      const std::string& defaultValue);
    bool CreateTable();
};
