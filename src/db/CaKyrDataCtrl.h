#pragma once
// The scheme of the per-table controllers: each keeps one table of the file,
// prepares its own statements on the database's connection and finalizes them
// before returning. A write returns failure whenever the engine refused it.
#include "db/CaKyrDatabase.h"

template <class Record, class Result = bool>
class CaKyrDataCtrl {
public:
    explicit CaKyrDataCtrl(CaKyrDatabase* database) : Database(database) {}
    CaKyrDataCtrl(const CaKyrDataCtrl&) = delete;
    CaKyrDataCtrl& operator=(const CaKyrDataCtrl&) = delete;

    // Insert may change the record (its new ID, its creation time).
    virtual Result Insert(Record& record) = 0;
    virtual Result Delete(Record& record) = 0;
    virtual Result Update(Record& record) = 0;

protected:
    // Controllers are always destroyed as their own class, by their owner.
    ~CaKyrDataCtrl() = default;
    sqlite3* Handle() const { return Database->GetHandle(); }

    CaKyrDatabase* Database;  // borrowed; outlives the controller
};
