#pragma once
// The table "Persons".
#include "db/CaKyrDataCtrl.h"
#include "model/CKyrGroup.h"

#include <memory>
#include <vector>

class COldDatabase;

class CPersonKyrDataCtrl : public CaKyrDataCtrl<CKyrPerson> {
public:
    explicit CPersonKyrDataCtrl(CaKyrDatabase* database);

    // Gives the person its new ID and Created once the row is stored. The
    // GroupID written is that of the person's group.
    bool Insert(CKyrPerson& person) override;
    bool Delete(CKyrPerson& person) override;
    // Writes everything but Created; moving to another group is an update.
    bool Update(CKyrPerson& person) override;

    // Appends the group's persons, ordered by last name, linked to the group.
    bool LoadPersons(CKyrGroup& group);
    // The same for every group of the list with one reading of the table
    // (a query per group would scan the table once per group). Rows of groups
    // not in the list are left out, as LoadPersons leaves them out.
    bool LoadPersons(std::list<CKyrGroup>& groups);
    // The row of that ID with its GroupID, linked to no group; null when none.
    std::unique_ptr<CKyrPerson> LoadPerson(int id);
    // The IDs of every row of the group; false when the table cannot be read.
    bool LoadPersonIds(int groupId, std::vector<int>& ids);
    // The persons of a group, or of the whole file for null.
    int CountPersons(const CKyrGroup* group);
    bool CreateTable();

    // Adds the old database's persons of the group (found by the group's old
    // ID) to its members, linked to it; throws OldDataError as ReadOldGroups.
    static void ReadOldPersons(COldDatabase& old, CKyrGroup& group);
};
