/*
 * Keeps the table "Persons" in the open database file. Creating it and its GroupID index happens
 * once, in the constructor. Every write binds the personal data through BindPersonalData, and
 * every read copies a `SELECT *` row by position through ReadPerson, so both follow the column
 * order of the CREATE text. Insert stores a row under the next free ID and writes that ID and the
 * creation time back into the person only when the row was stored. The loaders link each person
 * read to its group, while LoadPerson keeps the stored GroupID instead.
 */
#include "db/CPersonKyrDataCtrl.h"

#include "db/Sql.h"

#include <unordered_map>

using db::SqlStatement;

namespace {

// The name asked for by CheckTable and handed to InstallCounterTriggers.
const char* const kTable = "Persons";

// Every position but GroupID (9), which the caller takes from its group.
void ReadPerson(const SqlStatement& st, CKyrPerson& p) {
    p.SetID(st.ColumnInt(0));
    p.LastName = st.ColumnText(1);
    p.FirstName = st.ColumnText(2);
    p.StreetAddress = st.ColumnText(3);
    p.PostCode = st.ColumnText(4);
    p.Town = st.ColumnText(5);
    p.Country = st.ColumnText(6);
    p.Phone = st.ColumnText(7);
    p.EMail = st.ColumnText(8);
    p.Sex = st.ColumnText(10);
    p.DateOfBirth = st.ColumnDate(11);
    p.Height = st.ColumnInt(12);
    p.Weight = st.ColumnInt(13);
    // Created sits at 14, before AdditionalInfo at 15, in the table's order, although Insert lists
    // it last in its own column list.
    p.Created = st.ColumnDate(14);
    p.AdditionalInfo = st.ColumnText(15);
}

// A linked group's ID wins over the stored GroupID, so a person moved into another group is
// written with the new group's ID. A person from LoadPerson, linked to no group, keeps its stored
// one.
int GroupIdOf(const CKyrPerson& person) { return person.Group ? person.Group->ID : person.GroupID; }

// Binds the personal data from LastName to AdditionalInfo at positions first..first+13.
bool BindPersonalData(SqlStatement& st, const CKyrPerson& p, int first) {
    // Fourteen binds in a row. With first = 2 (Insert), LastName goes to 2, GroupID to 10 and
    // AdditionalInfo to 15. With first = 1 (Update), AdditionalInfo goes to 14, leaving 15 for the
    // WHERE ID.
    int i = first;
    return st.BindText(i++, p.LastName) && st.BindText(i++, p.FirstName) &&
           st.BindText(i++, p.StreetAddress) && st.BindText(i++, p.PostCode) &&
           st.BindText(i++, p.Town) && st.BindText(i++, p.Country) && st.BindText(i++, p.Phone) &&
           st.BindText(i++, p.EMail) && st.BindInt(i++, GroupIdOf(p)) && st.BindText(i++, p.Sex) &&
           st.BindDouble(i++, p.DateOfBirth) && st.BindInt(i++, p.Height) &&
           st.BindInt(i++, p.Weight) && st.BindText(i++, p.AdditionalInfo);
}

}  // namespace

CPersonKyrDataCtrl::CPersonKyrDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    // True only when CheckTable reported the table missing (1) and creating it succeeded. In every
    // other case, including -1 or a failed CREATE, counter triggers are installed on the table.
    const bool created = Database->CheckTable(kTable) == 1 && CreateTable();
    if (!created) Database->InstallCounterTriggers(kTable);
    // A new group takes an ID no person refers to, and a group's persons are
    // read by it: without the index each of these read every person.
    db::ExecSql(Handle(), "CREATE INDEX IF NOT EXISTS Persons_GroupID ON Persons(GroupID)");
}

bool CPersonKyrDataCtrl::CreateTable() {
    return db::ExecSql(
        Handle(),
        "CREATE TABLE Persons ( ID integer primary key not null, LastName varchar(75), FirstName "
        "varchar(50), StreetAddress varchar(50), PostCode varchar(50), Town varchar(50), Country "
        "varchar(50), Phone varchar(50), EMail varchar(50), GroupID integer, Sex varchar(1), "
        "DateOfBirth double, Height integer, Weight integer, Created double, AdditionalInfo text);");
}

bool CPersonKyrDataCtrl::Insert(CKyrPerson& person) {
    SqlStatement st(Handle(),
                    "INSERT INTO Persons (ID, LastName, FirstName, StreetAddress, PostCode, Town, "
                    "Country, Phone, Email, GroupID, Sex, DateOfBirth, Height, Weight, "
                    "AdditionalInfo, Created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Taken once, so the value stored and the value given to the person are equal.
    const platform::TDateTime created = platform::Now();
    // The lambda binds all 16 positions for whatever row ID it is handed. A result of 0 means no
    // row, and the person keeps its old ID and Created.
    const int id = db::InsertWithNextId(*Database, st, "PERSONS", [&](int rowId) {
        return st.BindInt(1, rowId) && BindPersonalData(st, person, 2) && st.BindDouble(16, created);
    });
    if (!id) return false;
    person.SetID(id);
    person.SetCreated(created);
    return true;
}

bool CPersonKyrDataCtrl::Update(CKyrPerson& person) {
    SqlStatement st(Handle(),
                    "UPDATE Persons SET LastName = ?, FirstName = ?, StreetAddress = ?, PostCode = ?, "
                    "Town = ?, Country = ?, Phone = ?, Email = ?, GroupID = ?, Sex = ?, DateOfBirth "
                    "= ?, Height = ?, Weight = ?, AdditionalInfo = ? WHERE ID = ?");
    if (!db::CheckPrepared(st)) return false;
    return BindPersonalData(st, person, 1) && st.BindInt(15, person.ID) && db::ExecuteWrite(st);
}

bool CPersonKyrDataCtrl::Delete(CKyrPerson& person) {
    SqlStatement st(Handle(), "DELETE FROM Persons WHERE ID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, person.ID) && db::ExecuteWrite(st);
}

bool CPersonKyrDataCtrl::LoadPersons(CKyrGroup& group) {
    SqlStatement st(Handle(), "SELECT * FROM PERSONS WHERE (GroupID = ?) ORDER BY LastName ASC",
                    SqlStatement::Reuse::Yes);
    if (!st.Prepared()) return false;  // the data manager names the table to the user
    if (!st.BindInt(1, group.ID)) return false;
    int rc;
    // The loop ends at the first result that is not a row. If a step fails after some rows, the
    // result is false, but the persons already added stay in the group.
    while ((rc = st.Step()) == SQLITE_ROW) {
        CKyrPerson person(&group);
        ReadPerson(st, person);
        group.AddPerson(person);
    }
    return rc == SQLITE_DONE;
}

bool CPersonKyrDataCtrl::LoadPersons(std::list<CKyrGroup>& groups) {
    // For duplicate group IDs, emplace keeps the first entry, so rows with that ID go only to the
    // first such group of the list.
    std::unordered_map<int, CKyrGroup*> byId;
    for (CKyrGroup& group : groups) byId.emplace(group.ID, &group);
    SqlStatement st(Handle(), "SELECT * FROM PERSONS ORDER BY LastName ASC");
    if (!st.Prepared()) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        // Position 9 is GroupID; rows whose group is not in the list are skipped.
        const auto group = byId.find(st.ColumnInt(9));
        if (group == byId.end()) continue;
        CKyrPerson& person = group->second->Persons.emplace_back(group->second);
        ReadPerson(st, person);
    }
    return rc == SQLITE_DONE;
}

std::unique_ptr<CKyrPerson> CPersonKyrDataCtrl::LoadPerson(int id) {
    SqlStatement st(Handle(), "SELECT * FROM PERSONS WHERE (ID = ?)");
    if (!db::CheckPrepared(st)) return nullptr;
    // A failed bind and a missing row both give null.
    if (!st.BindInt(1, id) || st.Step() != SQLITE_ROW) return nullptr;
    auto person = std::make_unique<CKyrPerson>();
    ReadPerson(st, *person);
    person->GroupID = st.ColumnInt(9);
    return person;
}

bool CPersonKyrDataCtrl::LoadPersonIds(int groupId, std::vector<int>& ids) {
    // IDs are appended to whatever `ids` already holds. On failure, the IDs read so far stay in
    // it.
    SqlStatement st(Handle(), "SELECT ID FROM PERSONS WHERE GroupID = ?");
    if (!st.Prepared() || !st.BindInt(1, groupId)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) ids.push_back(st.ColumnInt(0));
    return rc == SQLITE_DONE;
}

int CPersonKyrDataCtrl::CountPersons(const CKyrGroup* group) {
    SqlStatement st(Handle(), group ? "SELECT COUNT(ID) as 'Amount' FROM PERSONS WHERE GroupID = ?"
                                    : "SELECT COUNT(ID) as 'Amount' FROM PERSONS");
    if (!db::CheckPrepared(st)) return 0;
    if (group && !st.BindInt(1, group->ID)) return 0;
    // COUNT yields one row. A step that fails leaves 0, the same answer as for an empty group.
    int count = 0;
    while (st.Step() == SQLITE_ROW) count = st.ColumnInt(0);
    return count;
}
