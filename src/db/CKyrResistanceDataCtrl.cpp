/*
 * Maps the table "VavovuTestResistances" to each segment's resistance and reactance at six
 * frequencies, keyed by TestID and Type, and loads them onto segments through
 * CKyrSegmentRecordDataCtrl. The 1 kHz and 1000 kHz columns are marked Added with default "-999".
 * AddNewerColumns appends these to tables in older files.
 */
#include "db/CKyrResistanceDataCtrl.h"

namespace {

using R = CKyrResistance;
using Columns = db::ColumnTable<R>;

// TestID and Type are keys taken from the record's segment.
const Columns kColumns("VavovuTestResistances", {
    Columns::Key("TestID", "integer"),
    Columns::Key("Type", "integer"),
    Columns::Float("r5KHz", "double", &R::r5KHz),
    Columns::Float("r50KHz", "double", &R::r50KHz),
    Columns::Float("r250KHz", "double", &R::r250KHz),
    Columns::Float("r500KHz", "double", &R::r500KHz),
    Columns::Float("x5KHz", "double", &R::x5KHz),
    Columns::Float("x50KHz", "double", &R::x50KHz),
    Columns::Float("x250KHz", "double", &R::x250KHz),
    Columns::Float("x500KHz", "double", &R::x500KHz),
    Columns::Float("r1KHz", "double", &R::r1KHz).Added("-999"),
    Columns::Float("r1000KHz", "double", &R::r1000KHz).Added("-999"),
    Columns::Float("x1KHz", "double", &R::x1KHz).Added("-999"),
    Columns::Float("x1000KHz", "double", &R::x1000KHz).Added("-999"),
});

}  // namespace

CKyrResistanceDataCtrl::CKyrResistanceDataCtrl(CaKyrDatabase* database)
    : CKyrSegmentRecordDataCtrl(database, kColumns) {}

bool CKyrResistanceDataCtrl::LoadResistances(CKyrCompleteVavovuTest& test) {
    return LoadOnto(test, &CKyrSegmentVavovuTest::SetResistance);
}

bool CKyrResistanceDataCtrl::LoadResistances(const db::TestBatch& batch) {
    return LoadOnto(batch, &CKyrSegmentVavovuTest::SetResistance);
}

int CKyrResistanceDataCtrl::UpgradeSchema(const std::string& column, const std::string& type,
                                          const std::string& defaultValue) {
    // Adds any one column to this table when it lacks it, with the given type and default; the int
    // result comes straight from db::AddColumnIfMissing.
    return db::AddColumnIfMissing(Handle(), kColumns.Name(), column, type, defaultValue);
}

// Goes through the column list, so only the four columns marked Added can be appended.
int CKyrResistanceDataCtrl::AddNewerColumns() { return kColumns.AddNewerColumns(Handle()); }
