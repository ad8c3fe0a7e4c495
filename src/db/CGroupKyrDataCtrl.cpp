/*
 * Keeps the Groups table of the file: creates it when needed, and inserts, updates, deletes and
 * reads its rows. Each read selects every column and hands the row to ReadGroup, so the column
 * order of CREATE TABLE and the indices there must agree.
 */
#include "db/CGroupKyrDataCtrl.h"

#include "db/Sql.h"

using db::SqlStatement;

namespace {

const char* const kTable = "Groups";

// The indices follow the column order of CREATE TABLE, because the queries select every column.
void ReadGroup(const SqlStatement& st, CKyrGroup& g) {
    g.SetID(st.ColumnInt(0));
    g.Name = st.ColumnText(1);
    g.ContactLastName = st.ColumnText(2);
    g.ContactFirstName = st.ColumnText(3);
    g.ContactPhone = st.ColumnText(4);
    g.ContactEmail = st.ColumnText(5);
    g.SetCreated(st.ColumnDate(6));
    g.AdditionalInfo = st.ColumnText(7);
}

}  // namespace

CGroupKyrDataCtrl::CGroupKyrDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    // Counter triggers are installed unless CheckTable answers 1 and the table is then created
    // here.
    const bool created = Database->CheckTable(kTable) == 1 && CreateTable();
    if (!created) Database->InstallCounterTriggers(kTable);
}

bool CGroupKyrDataCtrl::CreateTable() {
    return db::ExecSql(Handle(),
                       "CREATE TABLE Groups ( ID integer primary key not null, Name varchar(50), "
                       "ContactLastName varchar(50), ContactFirstName varchar(25), ContactPhone "
                       "varchar(20), ContactEmail varchar(50), Created double, AdditionalInfo text );");
}

bool CGroupKyrDataCtrl::Insert(CKyrGroup& group) {
    SqlStatement st(Handle(),
                    "INSERT INTO Groups (ID, Name, ContactLastName, ContactFirstName, ContactPhone, "
                    "ContactEmail, Created, AdditionalInfo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // The creation time is taken once, so the bound value and the one kept in `group` are equal.
    const platform::TDateTime created = platform::Now();
    // The lambda binds the row to the ID it is given. A result of 0 means nothing was stored, and
    // `group` then keeps its old ID and creation time.
    const int id = db::InsertWithNextId(*Database, st, "GROUPS", [&](int rowId) {
        return st.BindInt(1, rowId) && st.BindText(2, group.Name) && st.BindText(3, group.ContactLastName) &&
               st.BindText(4, group.ContactFirstName) && st.BindText(5, group.ContactPhone) &&
               st.BindText(6, group.ContactEmail) && st.BindDouble(7, created) &&
               st.BindText(8, group.AdditionalInfo);
    });
    if (!id) return false;
    group.SetID(id);
    group.SetCreated(created);
    return true;
}

bool CGroupKyrDataCtrl::Update(CKyrGroup& group) {
    SqlStatement st(Handle(),
                    "UPDATE Groups SET Name = ?, ContactLastName = ?, ContactFirstName = ?, "
                    "ContactPhone = ?, ContactEmail = ?, AdditionalInfo = ?, Created = ? WHERE ID = ?");
    if (!db::CheckPrepared(st)) return false;
    // Created is written back as well, so the row keeps the creation time the record holds.
    const bool bound = st.BindText(1, group.Name) && st.BindText(2, group.ContactLastName) &&
                       st.BindText(3, group.ContactFirstName) && st.BindText(4, group.ContactPhone) &&
                       st.BindText(5, group.ContactEmail) && st.BindText(6, group.AdditionalInfo) &&
                       st.BindDouble(7, group.Created) && st.BindInt(8, group.ID);
    return bound && db::ExecuteWrite(st);
}

bool CGroupKyrDataCtrl::Delete(CKyrGroup& group) {
    SqlStatement st(Handle(), "DELETE FROM Groups WHERE ID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, group.ID) && db::ExecuteWrite(st);
}

bool CGroupKyrDataCtrl::LoadGroups(std::list<CKyrGroup>& groups) {
    SqlStatement st(Handle(), "Select * FROM GROUPS ORDER BY Name ASC");
    if (!st.Prepared()) return false;  // the data manager names the table to the user
    int rc;
    // Rows are appended to `groups` as they come. A step that ends in anything but SQLITE_DONE
    // returns false, with the rows read so far left in the list.
    while ((rc = st.Step()) == SQLITE_ROW) {
        CKyrGroup group;
        ReadGroup(st, group);
        groups.push_back(group);
    }
    return rc == SQLITE_DONE;
}

std::unique_ptr<CKyrGroup> CGroupKyrDataCtrl::LoadGroup(int id) {
    SqlStatement st(Handle(), "Select * FROM GROUPS WHERE (ID = ?)");
    if (!db::CheckPrepared(st)) return nullptr;
    // Null stands alike for no such row and for a failed bind or read.
    if (!st.BindInt(1, id) || st.Step() != SQLITE_ROW) return nullptr;
    auto group = std::make_unique<CKyrGroup>();
    ReadGroup(st, *group);
    return group;
}
