/*
 * Two controls share this file. One stores links between a local person and a web-service member
 * in "KyrQuorvexLinks", where the insert hands back the row ID and a load keys links by member.
 * The other keeps Key/Value/Timestamp rows in a table named at construction. For these rows the
 * rowid is the write order, copied into each item's Sequence after every insert or replace. A
 * write first asks whether the key is stored, then inserts or replaces. A caller may pass a `why`
 * string to receive the engine's refusal instead of having it reported.
 */
#include "db/CKyrQuorvexLinkDataCtrl.h"

#include "db/Sql.h"

using db::SqlStatement;

CKyrQuorvexLinkDataCtrl::CKyrQuorvexLinkDataCtrl(CaKyrDatabase* database) : CaKyrDataCtrl(database) {
    // CheckTable gives 1 for a missing table, so the table is created only then; the triggers are
    // installed on every construction.
    if (Database->CheckTable("KyrQuorvexLinks") == 1) CreateTable();
    Database->InstallCounterTriggers("KyrQuorvexLinks");
}

void CKyrQuorvexLinkDataCtrl::CreateTable() {
    db::ExecSql(Handle(),
                "CREATE TABLE KyrQuorvexLinks(ID INTEGER PRIMARY KEY AUTOINCREMENT, LocalID INTEGER "
                "NOT NULL, QuorvexID INTEGER NOT NULL);");
}

bool CKyrQuorvexLinkDataCtrl::Insert(CKyrQuorvexLink& link) {
    SqlStatement st(Handle(), "INSERT INTO KyrQuorvexLinks(LocalID, QuorvexID) VALUES (?, ?);");
    if (!db::CheckPrepared(st)) return false;
    if (!st.BindInt(1, link.LocalID) || !st.BindInt(2, link.QuorvexID) || !db::ExecuteWrite(st))
        return false;
    // ID is an INTEGER PRIMARY KEY and so the rowid, which the connection's last-insert rowid
    // returns; the cast narrows it to int.
    link.SetId(static_cast<int>(sqlite3_last_insert_rowid(Handle())));
    return true;
}

bool CKyrQuorvexLinkDataCtrl::Delete(CKyrQuorvexLink& link) {
    SqlStatement st(Handle(), "DELETE FROM KyrQuorvexLinks WHERE ID = ?;");
    if (!db::CheckPrepared(st)) return false;
    // A link never stored has ID 0, which matches no row, so nothing is deleted.
    return st.BindInt(1, link.ID) && db::ExecuteWrite(st);
}

bool CKyrQuorvexLinkDataCtrl::DeletePersonLinks(int localId) {
    SqlStatement st(Handle(), "DELETE FROM KyrQuorvexLinks WHERE LocalID = ?;");
    if (!db::CheckPrepared(st)) return false;
    return st.BindInt(1, localId) && db::ExecuteWrite(st);
}

namespace {

CKyrQuorvexLink ReadLink(const SqlStatement& st) {
    CKyrQuorvexLink link;
    link.SetId(st.ColumnInt(0));
    link.SetLocalId(st.ColumnInt(1));
    link.SetQuorvexId(st.ColumnInt(2));
    return link;
}

}  // namespace

bool CKyrQuorvexLinkDataCtrl::LoadLinks(std::map<int, CKyrQuorvexLink>& links) {
    SqlStatement st(Handle(), "SELECT * FROM KyrQuorvexLinks;");
    // A failed prepare is only returned here, not passed to db::CheckPrepared as the writes do.
    if (!st.Prepared()) return false;
    std::map<int, CKyrQuorvexLink> loaded;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const CKyrQuorvexLink link = ReadLink(st);
        // Keyed by QuorvexID, so a later row for the same member overwrites an earlier one.
        loaded[link.QuorvexID] = link;
    }
    // A step error returns before the move, leaving the caller's map as it was; only a complete
    // read replaces it.
    if (rc != SQLITE_DONE) return false;
    links = std::move(loaded);
    return true;
}

std::unique_ptr<CKyrQuorvexLink> CKyrQuorvexLinkDataCtrl::LoadLink(int id) {
    SqlStatement st(Handle(), "SELECT * FROM KyrQuorvexLinks WHERE ID = ?;");
    if (!db::CheckPrepared(st)) return nullptr;
    // A missing row and a failed bind or step both give nullptr.
    if (!st.BindInt(1, id) || st.Step() != SQLITE_ROW) return nullptr;
    return std::make_unique<CKyrQuorvexLink>(ReadLink(st));
}

CKyrNetworkCacheDataCtrl::CKyrNetworkCacheDataCtrl(const std::string& tableName, CaKyrDatabase* database)
    : CaKyrDataCtrl(database), TableName(tableName) {
    if (Database->CheckTable(TableName) == 1) CreateTable();
}

bool CKyrNetworkCacheDataCtrl::CreateTable() {
    // The table name comes from the caller, so it goes in as a quoted identifier.
    return db::ExecSql(Handle(), "CREATE TABLE IF NOT EXISTS " + db::QuoteIdentifier(TableName) +
                                     " (Key TEXT PRIMARY KEY, Value TEXT, Timestamp TEXT);");
}

int CKyrNetworkCacheDataCtrl::KeyExists(const NetworkCacheItem& item) {
    SqlStatement st(Handle(), "SELECT COUNT(*) FROM " + db::QuoteIdentifier(TableName) + " WHERE Key = ?;");
    if (!st.Prepared() || !st.BindText(1, item.Key) || st.Step() != SQLITE_ROW) return -1;
    // Only the count's sign matters: any matching row gives 1.
    return st.ColumnInt(0) > 0 ? 1 : 0;
}

namespace {

// A statement of a write: a refusal is shown to the user, or, when the caller
// tells it, handed to the caller in `why`.
bool Prepared(const SqlStatement& st, std::string* why) {
    // Without `why`, db::CheckPrepared handles the refusal; with it, the engine's text goes to the
    // caller.
    if (!why) return db::CheckPrepared(st);
    if (!st.Prepared()) *why = st.ErrorText();
    return st.Prepared();
}

bool Executed(SqlStatement& st, std::string* why) {
    if (!why) return db::ExecuteWrite(st);
    if (st.Execute()) return true;
    *why = st.ErrorText();
    return false;
}

}  // namespace

int CKyrNetworkCacheDataCtrl::Write(NetworkCacheItem& item, std::string* why) {
    const int exists = KeyExists(item);
    // An existing key never reaches the INSERT; an insert-only item then returns 0 and leaves
    // `why` untouched.
    if (exists == 1) return item.InsertOnly ? 0 : Replace(item, why);
    SqlStatement st(Handle(), "INSERT INTO " + db::QuoteIdentifier(TableName) +
                                  " (Key, Value, Timestamp) VALUES(?, ?, ?);");
    if (!Prepared(st, why)) return 0;
    const bool bound =
        st.BindText(1, item.Key) && st.BindRawText(2, item.Value) && st.BindDouble(3, item.Timestamp);
    // The Sequence is read back after the insert; if that read fails the result is 0 even though
    // the row is stored.
    return bound && Executed(st, why) && ReadSequence(item) ? 1 : 0;
}

bool CKyrNetworkCacheDataCtrl::ReadSequence(NetworkCacheItem& item) {
    SqlStatement st(Handle(), "SELECT rowid FROM " + db::QuoteIdentifier(TableName) + " WHERE Key = ?;");
    if (!st.Prepared() || !st.BindText(1, item.Key) || st.Step() != SQLITE_ROW) return false;
    // The rowid is read as 64 bits, so Sequence is not narrowed.
    item.Sequence = st.ColumnInt64(0);
    return true;
}

int CKyrNetworkCacheDataCtrl::Delete(NetworkCacheItem& item) {
    SqlStatement st(Handle(), "DELETE FROM " + db::QuoteIdentifier(TableName) + " WHERE Key = ?;");
    if (!db::CheckPrepared(st)) return 0;
    return st.BindText(1, item.Key) && db::ExecuteWrite(st) ? 1 : 0;
}

// The replaced write is the latest: its row moves behind every other (one
// statement, so the move and the new value are written together).
int CKyrNetworkCacheDataCtrl::Replace(NetworkCacheItem& item, std::string* why) {
    const std::string table = db::QuoteIdentifier(TableName);
    // Key is a TEXT primary key, so rowid is a separate, updatable column. With rowids 3, 7 and 9,
    // replacing the row at 3 moves it to 10, behind every other row.
    SqlStatement st(Handle(), "UPDATE " + table + " SET Value = ?, rowid = (SELECT MAX(rowid) + 1 FROM " + table +
                                  ") WHERE Key = ?;");
    if (!Prepared(st, why)) return 0;
    // Bind order follows the placeholders: Value first, then Key.
    return st.BindRawText(1, item.Value) && st.BindText(2, item.Key) && Executed(st, why) && ReadSequence(item)
               ? 1
               : 0;
}

bool CKyrNetworkCacheDataCtrl::LoadItems(std::map<std::string, NetworkCacheItem>& items) {
    SqlStatement st(Handle(), "SELECT Key, Value, Timestamp, rowid FROM " + db::QuoteIdentifier(TableName) + ";");
    if (!st.Prepared()) return false;
    std::map<std::string, NetworkCacheItem> loaded;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        NetworkCacheItem item;
        item.Key = st.ColumnText(0);
        item.Value = st.ColumnRawText(1);
        item.Timestamp = st.ColumnDouble(2);
        // Sequence comes with each item so the caller can order items by their last write.
        item.Sequence = st.ColumnInt64(3);
        loaded[item.Key] = item;
    }
    // As with the links, a step error leaves `items` unchanged.
    if (rc != SQLITE_DONE) return false;
    items = std::move(loaded);
    return true;
}
