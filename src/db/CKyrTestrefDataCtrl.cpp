/*
 * Two controls for the shared tables of the file. TestReferences records which program keeps its
 * tests in which table; references can be loaded, pruned against the tables that still exist, and
 * asked whether a person has tests. The table names come from the file, so they are checked with
 * CheckTable before any query uses them. SoftwareVersion keeps one version per program with
 * creation and change times.
 */
#include "db/CKyrTestrefDataCtrl.h"

#include "db/Sql.h"
#include "platform/Cp1252.h"

using db::SqlStatement;

CKyrTestrefDataCtrl::CKyrTestrefDataCtrl(CaKyrDatabase* database) : Database(database) {
    // CheckTable gives 1 for a missing table, so the table is created only then.
    if (Database->CheckTable("TestReferences") == 1) CreateTable();
}

bool CKyrTestrefDataCtrl::CreateTable() {
    return db::ExecSql(Database->GetHandle(),
                       "CREATE TABLE TestReferences ( ID integer primary key not null, Created "
                       "double, Software varchar(100), TableName varchar(100));");
}

bool CKyrTestrefDataCtrl::Insert(CKyrTestref& ref) {
    SqlStatement st(Database->GetHandle(),
                    "INSERT INTO TestReferences (ID, Created, Software, TableName) values (?, ?, ?, ?)");
    // A Created of 0 counts as unset and becomes the current time; any other value is stored as
    // given.
    const platform::TDateTime created = ref.Created == 0.0 ? platform::Now() : ref.Created;
    // db::InsertWithNextId supplies the row ID to the binder and returns 0 when the insert fails.
    const int id = db::InsertWithNextId(*Database, st, "TestReferences", [&](int rowId) {
        return st.BindInt(1, rowId) && st.BindDouble(2, created) && st.BindText(3, ref.Software) &&
               st.BindText(4, ref.TableName);
    });
    if (!id) return false;
    // The reference gets its ID and Created only after the row is stored.
    ref.SetId(id);
    ref.SetCreated(created);
    return true;
}

bool CKyrTestrefDataCtrl::Delete(const CKyrTestref& ref) {
    SqlStatement st(Database->GetHandle(), "DELETE FROM TestReferences WHERE ID = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, ref.ID) && db::ExecuteWrite(st);
}

bool CKyrTestrefDataCtrl::LoadAll(std::vector<CKyrTestref>& refs) {
    SqlStatement st(Database->GetHandle(), "SELECT * FROM TestReferences");
    if (!st.Prepared()) return false;
    std::vector<CKyrTestref> loaded;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        CKyrTestref ref;
        ref.SetId(st.ColumnInt(0));
        ref.SetCreated(st.ColumnDouble(1));
        ref.SetSoftware(st.ColumnText(2));
        ref.SetTableName(st.ColumnText(3));
        loaded.push_back(ref);
    }
    if (rc != SQLITE_DONE) return false;
    // The loaded rows are appended to `refs`, so any entries already in it stay; a failed read
    // appends nothing.
    refs.insert(refs.end(), loaded.begin(), loaded.end());
    return true;
}

bool CKyrTestrefDataCtrl::PruneReferences(std::vector<CKyrTestref>& refs) {
    std::vector<CKyrTestref> kept;
    for (const auto& ref : refs) {
        const int check = Database->CheckTable(ref.TableName);
        // 0 means the table exists and the reference is kept; 1 means it is gone and its row is
        // deleted. Any other result drops the reference from the list but keeps its row.
        if (check == 0) kept.push_back(ref);
        else if (check == 1) Delete(ref);
    }
    refs = std::move(kept);
    return true;
}

// The table name comes from the file, written by another program: it is used
// only when it names an existing table, and then only as a quoted identifier.
std::optional<bool> CKyrTestrefDataCtrl::PersonHasTests(const CKyrTestref& ref,
                                                         const CKyrPerson& person) {
    sqlite3* handle = Database->GetHandle();
    const int exists = Database->CheckTable(ref.TableName);
    // CheckTable gives 1 for a missing table, so the person has no tests there.
    if (exists == 1) return false;
    if (exists != 0) return std::nullopt;
    const int hasColumn = db::HasColumn(handle, ref.TableName, "PersonID");
    if (hasColumn == 0) return false;
    if (hasColumn != 1) return std::nullopt;
    // Spelled as CheckTable found the name: the bytes BindText stores for it.
    const std::string sql = "SELECT * FROM " + db::QuoteIdentifier(ref.TableName) + " WHERE PersonID = ?";
    SqlStatement st(handle, platform::Utf8ToStoredBytes(sql));
    if (!st.Prepared() || !st.BindInt(1, person.ID)) return std::nullopt;
    // One step is enough, since only whether a row exists matters.
    const int rc = st.Step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::nullopt;
}

CKyrVersionDataCtrl::CKyrVersionDataCtrl(CaKyrDatabase* database) : Database(database) {
    if (Database->CheckTable("SoftwareVersion") == 1) CreateTable();
}

bool CKyrVersionDataCtrl::CreateTable() {
    return db::ExecSql(Database->GetHandle(),
                       "CREATE TABLE SoftwareVersion ( Software varchar(100), Version varchar(50), "
                       "Created double, LastChange double);");
}

bool CKyrVersionDataCtrl::Insert(const std::string& software, const std::string& version) {
    SqlStatement st(Database->GetHandle(),
                    "INSERT INTO SoftwareVersion (Software, Version, Created, LastChange) values (?, ?, ?, ?)");
    if (!db::CheckPrepared(st)) return false;
    // Now is called twice, so Created and LastChange can differ by the time between the calls.
    return st.BindText(1, software) && st.BindText(2, version) && st.BindDouble(3, platform::Now()) &&
           st.BindDouble(4, platform::Now()) && db::ExecuteWrite(st);
}

bool CKyrVersionDataCtrl::Update(const std::string& software, const std::string& version) {
    SqlStatement st(Database->GetHandle(),
                    "UPDATE SoftwareVersion SET Version = ?, LastChange = ? WHERE Software = ?");
    if (!db::CheckPrepared(st)) return false;
    return st.BindText(1, version) && st.BindDouble(2, platform::Now()) &&
           st.BindText(3, software) && db::ExecuteWrite(st);
}

bool CKyrVersionDataCtrl::GetVersion(const std::string& software, std::string& version, bool* found) {
    if (found) *found = false;
    SqlStatement st(Database->GetHandle(), "SELECT * FROM SoftwareVersion WHERE Software = ?");
    if (!st.Prepared() || !st.BindText(1, software)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        // Each further row overwrites `version`, so the last one read wins.
        version = st.ColumnText(1);
        if (found) *found = true;
    }
    // A step error returns false, even when `version` was already set from an earlier row.
    return rc == SQLITE_DONE;
}
