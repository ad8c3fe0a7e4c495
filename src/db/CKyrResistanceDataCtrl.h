#pragma once
// The table "VavovuTestResistances": resistance and reactance of one segment
// of a test at six frequencies.
#include "db/CKyrSegmentRecordDataCtrl.h"

class CKyrResistanceDataCtrl : public CKyrSegmentRecordDataCtrl<CKyrResistance> {
public:
    explicit CKyrResistanceDataCtrl(CaKyrDatabase* database);

    bool LoadResistances(CKyrCompleteVavovuTest& test);
    bool LoadResistances(const db::TestBatch& batch);
    int UpgradeSchema(const std::string& column, const std::string& type,
                      const std::string& defaultValue);
    // Appends the columns an older file lacks, in order, with their defaults;
    // 1 when the table has every column afterwards.
    int AddNewerColumns();
};
