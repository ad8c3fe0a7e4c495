#pragma once
// Small helpers over the SQLite C interface shared by the database object and
// the table controllers: one prepared statement that is always finalized, a
// transaction that rolls back unless committed, and the reporting of failed
// writes. Text crosses this boundary as UTF-8 in memory and, on disk, as
// Windows-1252 wherever that can hold it (other programs of the family read the
// same file as 8-bit text), else as UTF-8.
#include "sqlite3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CaKyrDatabase;

namespace db {

struct KeptStatement;

class SqlStatement {
public:
    enum class Reuse { No, Yes };
    // With Reuse::Yes the compiled statement is kept for the next use of the
    // same text on the same connection (for reads that run once per person or
    // per group) and only reset here; FinalizeKeptStatements releases them.
    SqlStatement(sqlite3* handle, const std::string& sql, Reuse reuse = Reuse::No);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // False when the statement could not be compiled (no connection, no such
    // table, unreadable file); ErrorText then says why.
    bool Prepared() const { return stmt_ != nullptr; }
    std::string ErrorText() const;

    // Parameters are numbered from 1. Texts are stored as Windows-1252 where
    // every character fits, else as UTF-8 (platform::Utf8ToStoredBytes).
    bool BindInt(int pos, int value);
    bool BindInt64(int pos, std::int64_t value);
    bool BindDouble(int pos, double value);
    bool BindText(int pos, const std::string& utf8);
    // Stores the bytes unchanged (JSON kept exactly as the web service sent it).
    bool BindRawText(int pos, const std::string& bytes);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Steps once; true when the statement ran to completion.
    bool Execute();
    // Rewinds for another round with new bindings.
    void Reset();

    // A NULL column reads as 0 or as empty text.
    int ColumnInt(int col) const;
    std::int64_t ColumnInt64(int col) const;
    double ColumnDouble(int col) const;
    float ColumnFloat(int col) const { return static_cast<float>(ColumnDouble(col)); }
    // A date-time column; a value no date can have (not finite, or outside
    // 0001-01-01..9999-12-31, as another program may leave) reads as 0, the
    // empty date, so that no caller formats or converts it.
    double ColumnDate(int col) const;
    std::string ColumnText(int col) const;  // Windows-1252 or UTF-8 read as UTF-8
    std::string ColumnRawText(int col) const;
    bool ColumnIsNull(int col) const;

private:
    sqlite3* handle_;
    sqlite3_stmt* stmt_ = nullptr;
    KeptStatement* kept_ = nullptr;  // the kept statement lent to this object
};

// The connection's reason for its last failure as the user reads it: what the
// file layer refused during that call, naming the file and why (a write the
// system refused for a full disk or the file-size limit, which the engine
// reports only as "disk I/O error" or "database or disk is full"; a journal
// or WAL that is no regular file, or a journal that names a super-journal,
// which it reports as "unable to open database file"; a missing folder; a
// journal that cannot be made; a temporary file that cannot be made or
// written); a file this user may only read, a cut-off save's journal it may
// not play back, or a file replaced on disk while open ("attempt to write a
// readonly database"); anything else is the engine's own text. Asked right
// after the failing call.
std::string EngineErrorText(sqlite3* handle);

// Finalizes the statements kept for a connection; called before it closes.
void FinalizeKeptStatements(sqlite3* handle);

// Whether a statement of the connection is compiled for a user now (a kept
// one that waits for its next user does not count).
bool StatementsInUse(sqlite3* handle);

// Runs a statement without results; true on success. The error text, if
// asked for, receives the engine's message.
bool ExecSql(sqlite3* handle, const std::string& sql, std::string* error = nullptr);

// A write transaction that takes the file's write lock at once (so that an ID
// read inside it cannot be taken by another program before the insert), or a
// savepoint when a transaction is already open on the connection. Rolled back
// on destruction unless committed.
class SqlTransaction {
public:
    explicit SqlTransaction(sqlite3* handle);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // False when the transaction could not be started (file locked by another
    // program past the busy handler's patience, no connection).
    bool Active() const { return active_; }
    const std::string& ErrorText() const { return error_; }
    bool Commit();
    void Rollback();

private:
    void End();

    sqlite3* handle_;
    bool active_ = false;
    bool nested_ = false;
    bool holdsReports_ = false;
    std::string savepoint_;
    std::string error_;
};

// Reads that belong together, under one shared lock of the file: the engine
// locks the file and checks it for changes once, not once per statement, and
// every read sees the same state of the file. Nothing is begun when a
// transaction is already open on the connection. Only for reads that run to
// their end at once: the lock keeps other programs from writing meanwhile.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* handle);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* handle_ = nullptr;  // set while this object holds a transaction
};

// "name" with embedded quotes doubled: a table or column name as an identifier.
std::string QuoteIdentifier(const std::string& name);

// The user-facing reports of the table controllers: a statement that could not
// be compiled shows the engine's text as it comes; a write the engine refused
// says that the change was not stored, with the engine's reason.
void ReportPrepareFailure(const std::string& engineText);
void ReportWriteFailure(const std::string& engineText);
// Every message of the db layer goes through here. While a write transaction
// is open on this thread the text is held and shown once the outermost one has
// ended, so that a message box never keeps the shared file locked.
void ReportToUser(const std::string& text);

// 1 when the table has a row of that ID, 0 when it has none, -1 when the file
// could not be asked (the engine's reason is then the connection's message).
int RowExists(sqlite3* handle, const std::string& table, int id);
// Like RowExists, but a row whose "Created" differs from `created` counts as
// missing: IDs are the largest plus one, so another program that deleted the
// newest row and added its own gave that row the same ID and a new time.
int RowIsRecord(sqlite3* handle, const std::string& table, int id, double created);

// For writes: true when the statement compiled, else the engine's text is shown.
bool CheckPrepared(const SqlStatement& st);
// Steps a bound write once; a refusal is shown and reported as false.
bool ExecuteWrite(SqlStatement& st);

// Writes a new row under the table's next free ID (the largest plus one, or
// the first above it that no row of the file refers to, see FreeId): the ID is
// chosen and the row stored under one write lock, so that another program
// sharing the file cannot take the same ID in between. `bind` binds the row's
// values to the prepared INSERT for the given ID. The new ID, or 0 when nothing
// was stored; the reason has then been shown.
int InsertWithNextId(CaKyrDatabase& database, SqlStatement& insert, const std::string& table,
                     const std::function<bool(int id)>& bind);

// Whether the table has the column: 1 yes, 0 no (also when there is no such
// table), -1 the file could not be asked.
int HasColumn(sqlite3* handle, const std::string& table, const std::string& column);
// The names of the table's columns (none when there is no such table); false
// when the file could not be asked.
bool ColumnNames(sqlite3* handle, const std::string& table, std::vector<std::string>& names);

// Appends a column to an older file's table and gives every existing row the
// default, in one transaction, so that a column never arrives without its
// default. The default is an integer text ("-999") or a number text ("-999.0").
// 1 when the column exists afterwards, 0 on failure.
int AddColumnIfMissing(sqlite3* handle, const std::string& table, const std::string& column,
                       const std::string& type, const std::string& defaultValue);

}  // namespace db
