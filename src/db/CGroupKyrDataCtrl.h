#pragma once
// The table "Groups".
#include "db/CaKyrDataCtrl.h"
#include "model/CKyrGroup.h"

#include <list>
#include <memory>

class COldDatabase;

class CGroupKyrDataCtrl : public CaKyrDataCtrl<CKyrGroup> {
public:
    explicit CGroupKyrDataCtrl(CaKyrDatabase* database);

    // Gives the group its new ID and Created once the row is stored.
    bool Insert(CKyrGroup& group) override;
    bool Delete(CKyrGroup& group) override;
    bool Update(CKyrGroup& group) override;

    // Appends every group, ordered by name; false when the table cannot be read.
    bool LoadGroups(std::list<CKyrGroup>& groups);
    std::unique_ptr<CKyrGroup> LoadGroup(int id);
    bool CreateTable();

    // Appends the old database's groups in table order, each with its old ID;
    // throws OldDataError when the table or one of its rows cannot be read.
    static void ReadOldGroups(COldDatabase& old, std::list<CKyrGroup>& groups);
};
