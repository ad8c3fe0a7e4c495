#include "db/Sql.h"

#include "db/CaKyrDatabase.h"
#include "db/DatabaseSideFiles.h"
#include "db/FreeId.h"
#include "db/WatchedFiles.h"

#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace db {

// Compiled statements kept per connection and text; one user at a time.
struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
};

namespace {

std::mutex keptMutex;
std::map<std::pair<sqlite3*, std::string>, KeptStatement> kept;

// Outermost write transactions open on this thread, and the messages held
// until the last of them has ended.
thread_local int openTransactions = 0;
thread_local std::vector<std::string> heldReports;

}  // namespace

SqlStatement::SqlStatement(sqlite3* handle, const std::string& sql, Reuse reuse) : handle_(handle) {
    if (!handle_) return;
    BeginEngineCall();  // compiling reads the schema, which may meet a journal
    if (reuse == Reuse::Yes) {
        std::lock_guard lock(keptMutex);
        const auto key = std::make_pair(handle_, sql);
        KeptStatement& entry = kept[key];
        if (!entry.inUse) {  // else another user has it: compile one of our own below
            if (!entry.stmt && sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()),
                                                  &entry.stmt, nullptr) != SQLITE_OK) {
                sqlite3_finalize(entry.stmt);
                kept.erase(key);
                return;
            }
            entry.inUse = true;
            stmt_ = entry.stmt;
            kept_ = &entry;
            return;
        }
    }
    if (sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqlStatement::~SqlStatement() {
    if (!kept_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    std::lock_guard lock(keptMutex);
    kept_->inUse = false;
}

// A kept statement nobody uses is only waiting for its next user.
bool StatementsInUse(sqlite3* handle) {
    std::lock_guard lock(keptMutex);
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st)) {
        const auto waiting = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
            return entry.second.stmt == st && !entry.second.inUse;
        });
        if (waiting == kept.end()) return true;
    }
    return false;
}

void FinalizeKeptStatements(sqlite3* handle) {
    std::lock_guard lock(keptMutex);
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->first.first != handle) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second.stmt);
        it = kept.erase(it);
    }
}

std::string SqlStatement::ErrorText() const { return EngineErrorText(handle_); }

namespace {

// Only a write, a truncation or a sync that the system refused; a failed
// read or lock keeps the engine's text.
bool IsRefusedWrite(int code) {
    return code == SQLITE_FULL || code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_TRUNCATE ||
           code == SQLITE_IOERR_FSYNC;
}

// The database file of the connection, its journal or its WAL.
bool BelongsTo(sqlite3* handle, const std::string& path) {
    const char* file = sqlite3_db_filename(handle, "main");
    if (!file || !*file) return false;
    const std::string name = file;
    return path == name || (path.size() > name.size() && path.compare(0, name.size(), name) == 0 &&
                            path[name.size()] == '-');
}

// The refusal is the cause of the connection's failure: made during the same
// call, of one of its files (of any file when the connection has none: its
// database could not be opened; the engine's temporary files belong to no
// database), and of the kind the engine reports.
bool Explains(const Refusal& refusal, sqlite3* handle) {
    const int code = sqlite3_extended_errcode(handle);
    switch (refusal.What) {
        case Refusal::Kind::Write: return IsRefusedWrite(code) && BelongsTo(handle, refusal.Path);
        case Refusal::Kind::Temporary: return IsRefusedWrite(code) || (code & 0xff) == SQLITE_CANTOPEN;
        case Refusal::Kind::Open: break;
    }
    if ((code & 0xff) != SQLITE_CANTOPEN && code != SQLITE_READONLY_DIRECTORY) return false;
    const char* file = sqlite3_db_filename(handle, "main");
    return !file || !*file || BelongsTo(handle, refusal.Path);
}

// A write the engine refused for a file this user may not change: the file,
// or its "-wal" or "-shm", was opened for reading only, or a journal left by
// a cut-off save cannot be played back into it; or for a file that is no
// longer at its path. Empty for any other failure. What lies at the path
// says nothing of a file that is no longer there: a side file held for
// reading only of a file replaced since is told as the replacement.
std::string ReadOnlyText(sqlite3* handle) {
    const char* file = sqlite3_db_filename(handle, "main");
    if (!file || !*file) return {};
    switch (sqlite3_extended_errcode(handle)) {
        case SQLITE_READONLY:
            if (!HoldsWhatLiesAtItsPath(handle, file)) return DatabaseSideFiles::Replaced(file);
            if (!sqlite3_db_readonly(handle, "main")) {
                if (std::string side = DatabaseSideFiles::SideFileReadOnly(file); !side.empty()) return side;
                if (DatabaseSideFiles::HeldFromBefore(file)) return DatabaseSideFiles::HeldReadOnly(file);
            }
            return DatabaseSideFiles::ReadOnly(file);
        case SQLITE_READONLY_ROLLBACK:
            return DatabaseSideFiles::NotRolledBack(file, file + std::string("-journal"), file);
        case SQLITE_READONLY_DBMOVED: return DatabaseSideFiles::Replaced(file);
        default: return {};
    }
}

}  // namespace

std::string EngineErrorText(sqlite3* handle) {
    if (!handle) return "no database connection";
    if (const auto refusal = RefusalOfThisCall(); refusal && Explains(*refusal, handle)) return refusal->Text;
    if (std::string text = ReadOnlyText(handle); !text.empty()) return text;
    return sqlite3_errmsg(handle);
}

bool SqlStatement::BindInt(int pos, int value) {
    return stmt_ && sqlite3_bind_int(stmt_, pos, value) == SQLITE_OK;
}

bool SqlStatement::BindInt64(int pos, std::int64_t value) {
    return stmt_ && sqlite3_bind_int64(stmt_, pos, value) == SQLITE_OK;
}

bool SqlStatement::BindDouble(int pos, double value) {
    return stmt_ && sqlite3_bind_double(stmt_, pos, value) == SQLITE_OK;
}

bool SqlStatement::BindText(int pos, const std::string& utf8) {
    if (!stmt_) return false;
    const std::string bytes = platform::Utf8ToStoredBytes(utf8);
    return sqlite3_bind_text(stmt_, pos, bytes.data(), static_cast<int>(bytes.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqlStatement::BindRawText(int pos, const std::string& bytes) {
    return stmt_ && sqlite3_bind_text(stmt_, pos, bytes.data(), static_cast<int>(bytes.size()),
                                      SQLITE_TRANSIENT) == SQLITE_OK;
}

int SqlStatement::Step() {
    if (!stmt_) return SQLITE_MISUSE;
    BeginEngineCall();
    return sqlite3_step(stmt_);
}

bool SqlStatement::Execute() { return Step() == SQLITE_DONE; }

void SqlStatement::Reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqlStatement::ColumnInt(int col) const { return sqlite3_column_int(stmt_, col); }

std::int64_t SqlStatement::ColumnInt64(int col) const { return sqlite3_column_int64(stmt_, col); }

double SqlStatement::ColumnDouble(int col) const { return sqlite3_column_double(stmt_, col); }

double SqlStatement::ColumnDate(int col) const {
    const double value = ColumnDouble(col);
    return platform::IsValidDate(value) ? value : 0.0;
}

std::string SqlStatement::ColumnText(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!text) return {};
    return platform::StoredBytesToUtf8({text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))});
}

std::string SqlStatement::ColumnRawText(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

bool SqlStatement::ColumnIsNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

bool ExecSql(sqlite3* handle, const std::string& sql, std::string* error) {
    if (!handle) {
        if (error) *error = "no database connection";
        return false;
    }
    BeginEngineCall();
    const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && error) *error = EngineErrorText(handle);
    return rc == SQLITE_OK;
}

SqlTransaction::SqlTransaction(sqlite3* handle) : handle_(handle) {
    if (!handle_) {
        error_ = "no database connection";
        return;
    }
    if (sqlite3_get_autocommit(handle_)) {
        active_ = ExecSql(handle_, "BEGIN IMMEDIATE", &error_);
        holdsReports_ = active_;
        if (holdsReports_) ++openTransactions;
        return;
    }
    static unsigned counter = 0;
    nested_ = true;
    savepoint_ = "nimbara_sp" + std::to_string(++counter);
    active_ = ExecSql(handle_, "SAVEPOINT " + savepoint_, &error_);
}

SqlTransaction::~SqlTransaction() { Rollback(); }

bool SqlTransaction::Commit() {
    if (!active_) return false;
    if (!ExecSql(handle_, nested_ ? "RELEASE " + savepoint_ : "COMMIT", &error_)) {
        Rollback();
        return false;
    }
    End();
    return true;
}

void SqlTransaction::Rollback() {
    if (!active_) return;
    if (nested_) {
        ExecSql(handle_, "ROLLBACK TO " + savepoint_);
        ExecSql(handle_, "RELEASE " + savepoint_);
    } else if (!sqlite3_get_autocommit(handle_)) {
        ExecSql(handle_, "ROLLBACK");
    }
    End();
}

// The file's lock is gone: the messages held meanwhile can be shown.
void SqlTransaction::End() {
    active_ = false;
    if (!std::exchange(holdsReports_, false) || --openTransactions > 0) return;
    const std::vector<std::string> held = std::move(heldReports);
    heldReports.clear();
    for (const auto& text : held) platform::ShowMessage(text);
}

ReadTransaction::ReadTransaction(sqlite3* handle) {
    if (handle && sqlite3_get_autocommit(handle) && ExecSql(handle, "BEGIN")) handle_ = handle;
}

// Ending a transaction that only read releases the lock; committing, not
// rolling back, so that nothing written inside it by mistake is lost.
ReadTransaction::~ReadTransaction() {
    if (handle_ && !sqlite3_get_autocommit(handle_) && !ExecSql(handle_, "COMMIT")) ExecSql(handle_, "ROLLBACK");
}

std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

void ReportToUser(const std::string& text) {
    if (openTransactions > 0)
        heldReports.push_back(text);
    else
        platform::ShowMessage(text);
}

void ReportPrepareFailure(const std::string& engineText) { ReportToUser(engineText); }

void ReportWriteFailure(const std::string& engineText) {
    ReportToUser(platform::FormatStr(platform::LoadStr(9201), {engineText}));
}

int RowExists(sqlite3* handle, const std::string& table, int id) {
    SqlStatement st(handle, "SELECT 1 FROM " + QuoteIdentifier(table) + " WHERE ID = ?");
    if (!st.Prepared() || !st.BindInt(1, id)) return -1;
    const int rc = st.Step();
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

int RowIsRecord(sqlite3* handle, const std::string& table, int id, double created) {
    SqlStatement st(handle, "SELECT Created FROM " + QuoteIdentifier(table) + " WHERE ID = ?");
    if (!st.Prepared() || !st.BindInt(1, id)) return -1;
    const int rc = st.Step();
    if (rc == SQLITE_ROW) return st.ColumnDate(0) == created ? 1 : 0;
    return rc == SQLITE_DONE ? 0 : -1;
}

}  // namespace db

namespace db {

bool CheckPrepared(const SqlStatement& st) {
    if (st.Prepared()) return true;
    ReportPrepareFailure(st.ErrorText());
    return false;
}

bool ExecuteWrite(SqlStatement& st) {
    if (st.Execute()) return true;
    ReportWriteFailure(st.ErrorText());
    return false;
}

int InsertWithNextId(CaKyrDatabase& database, SqlStatement& insert, const std::string& table,
                     const std::function<bool(int id)>& bind) {
    if (!CheckPrepared(insert)) return 0;
    SqlTransaction tx(database.GetHandle());
    if (!tx.Active()) {
        ReportWriteFailure(tx.ErrorText());
        return 0;
    }
    const int id = FreeId(database, table);
    if (id <= 0) {
        ReportWriteFailure(insert.ErrorText());
        return 0;
    }
    if (!bind(id) || !ExecuteWrite(insert)) return 0;
    if (!tx.Commit()) {
        ReportWriteFailure(tx.ErrorText());
        return 0;
    }
    return id;
}

int HasColumn(sqlite3* handle, const std::string& table, const std::string& column) {
    std::vector<std::string> names;
    if (!ColumnNames(handle, table, names)) return -1;
    for (const std::string& name : names)
        if (sqlite3_stricmp(name.c_str(), column.c_str()) == 0) return 1;
    return 0;
}

bool ColumnNames(sqlite3* handle, const std::string& table, std::vector<std::string>& names) {
    SqlStatement st(handle, "SELECT name FROM pragma_table_info(?)");
    if (!st.Prepared() || !st.BindText(1, table)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) names.push_back(st.ColumnText(0));
    return rc == SQLITE_DONE;
}

namespace {

bool IsIntegerText(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

int AddColumnIfMissing(sqlite3* handle, const std::string& table, const std::string& column,
                       const std::string& type, const std::string& defaultValue) {
    const int has = HasColumn(handle, table, column);
    if (has == 1) return 1;
    if (has < 0) return 0;
    SqlTransaction tx(handle);
    if (!tx.Active()) return 0;
    if (!ExecSql(handle, "ALTER TABLE " + QuoteIdentifier(table) + " ADD " + QuoteIdentifier(column) +
                             " " + type))
        return 0;
    SqlStatement update(handle, "UPDATE " + QuoteIdentifier(table) + " SET " +
                                    QuoteIdentifier(column) + " = ?");
    const bool bound = IsIntegerText(defaultValue)
                           ? update.BindInt64(1, std::stoll(defaultValue))
                           : update.BindText(1, defaultValue);
    if (!bound || !update.Execute()) return 0;
    return tx.Commit() ? 1 : 0;
}

}  // namespace db
