#pragma once
// The scheme of the tables that hold one record per segment of a test
// ("VavovuTestResistances", "VavovuTestPhaseAngles"): rows keyed by the test's
// ID and the segment's Type, loaded onto the segments a test already has.
#include "db/CaKyrDataCtrl.h"
#include "db/ColumnTable.h"
#include "db/TestBatch.h"
#include "model/CKyrVavovuTest.h"

#include <memory>
#include <string>

template <class Record>
class CKyrSegmentRecordDataCtrl : public CaKyrDataCtrl<Record> {
public:
    // The record's segment keys the row: its test's ID and its Type.
    bool Insert(Record& record) override { return Insert(TestIdOf(record), TypeOf(record), record); }
    // Deletes the rows of the record's segment.
    bool Delete(Record& record) override {
        return Table.DeleteRows(this->Handle(), {TestIdOf(record), TypeOf(record)});
    }
    bool Update(Record&) override { return true; }

    bool Insert(int testId, int type, const Record& record) {
        return Table.Insert(this->Handle(), record, {testId, type});
    }
    // Every row of the test, whatever its Type, so that no row outlives its
    // test and attaches itself to the next test given the same ID.
    bool DeleteTestRows(int testId) { return Table.DeleteRows(this->Handle(), {testId}); }
    bool CreateTable() { return Table.Create(this->Handle()); }

protected:
    using Attach = void (CKyrSegmentVavovuTest::*)(std::shared_ptr<Record>);

    CKyrSegmentRecordDataCtrl(CaKyrDatabase* database, const db::ColumnTable<Record>& columns)
        : CaKyrDataCtrl<Record>(database), Table(columns),
          Select("SELECT * FROM " + columns.Name() + " WHERE TestID = ?") {
        Table.CreateIfMissing(*database);
        Table.CreateIndex(this->Handle(), "TestID");
    }
    ~CKyrSegmentRecordDataCtrl() = default;

    // Links a new record to each loaded segment of the test that has a row;
    // rows for a segment the test lacks are dropped, so the segments must be
    // loaded first. False when the table cannot be read.
    bool LoadOnto(CKyrCompleteVavovuTest& test, Attach attach) {
        db::SqlStatement st(this->Handle(), Select, db::SqlStatement::Reuse::Yes);
        if (!st.Prepared() || !st.BindInt(1, test.ID)) return false;
        return db::ForEachRow(st, [&] { AttachRow(st, test, attach); });
    }
    // The same for every test of the batch, in one query.
    bool LoadOnto(const db::TestBatch& batch, Attach attach) {
        db::SqlStatement st(this->Handle(), db::TestBatch::RowsOf(Table.Name()));
        if (!st.Prepared() || !st.BindRawText(1, batch.Ids())) return false;
        return db::ForEachRow(st, [&] {
            for (CKyrCompleteVavovuTest* test : batch.Of(st.ColumnInt(0))) AttachRow(st, *test, attach);
        });
    }

    const db::ColumnTable<Record>& Table;

private:
    void AttachRow(const db::SqlStatement& st, CKyrCompleteVavovuTest& test, Attach attach) const {
        const SegmentPtr& segment = test.SegmentOfType(st.ColumnInt(1));
        if (!segment) return;
        auto record = std::make_shared<Record>();
        Table.Read(st, *record);
        record->SetSegment(segment.get());
        ((*segment).*attach)(std::move(record));
    }
    static int TestIdOf(const Record& r) { return r.Segment ? r.Segment->TestID : 0; }
    static int TypeOf(const Record& r) { return r.Segment ? r.Segment->Type : -1; }

    const std::string Select;
};
