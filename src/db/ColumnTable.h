#pragma once
// The columns of one table, described once: name, declared SQL type and the
// record member each holds, in file order. Creating the table, inserting,
// binding, reading a row and adding newer columns to an older file all walk
// the same list, so they cannot disagree about a position. The order is the
// file format: other programs of the family read the rows by position.
#include "db/CaKyrDatabase.h"
#include "db/Sql.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace db {

template <class Record>
class ColumnTable {
public:
    // How a value crosses between the record and the file.
    enum class Kind {
        Key,          // an int given by the caller (a row's ID, its test's ID, its Type)
        Int,          // bound and read as int
        IntAsDouble,  // an int member bound as double, read as int
        Double,
        Date,         // a date-time member; a value outside the calendar reads as 0
        Float,        // a float member bound as double, read back narrowed
        Flag,         // a double member stored as 1.0 when it differs from 0.0, else 0.0
        Text,         // UTF-8 in memory, Windows-1252 on disk
    };

    struct Column {
        const char* name;
        const char* type;  // as in the CREATE text
        Kind kind;
        int Record::*intMember = nullptr;  // Key (optional: read back when set), Int, IntAsDouble
        double Record::*doubleMember = nullptr;
        float Record::*floatMember = nullptr;
        std::string Record::*textMember = nullptr;
        // A column added after the first files were written: older files get
        // it appended, every existing row holding this default.
        const char* addedDefault = nullptr;

        Column Added(const char* defaultValue) const {
            Column c = *this;
            c.addedDefault = defaultValue;
            return c;
        }
    };

    static Column Key(const char* name, const char* type, int Record::*readInto = nullptr) {
        return {name, type, Kind::Key, readInto};
    }
    static Column Int(const char* name, const char* type, int Record::*m) { return {name, type, Kind::Int, m}; }
    static Column IntAsDouble(const char* name, const char* type, int Record::*m) {
        return {name, type, Kind::IntAsDouble, m};
    }
    static Column Double(const char* name, const char* type, double Record::*m) {
        return {name, type, Kind::Double, nullptr, m};
    }
    static Column Date(const char* name, const char* type, double Record::*m) {
        return {name, type, Kind::Date, nullptr, m};
    }
    static Column Flag(const char* name, const char* type, double Record::*m) {
        return {name, type, Kind::Flag, nullptr, m};
    }
    static Column Float(const char* name, const char* type, float Record::*m) {
        return {name, type, Kind::Float, nullptr, nullptr, m};
    }
    static Column Text(const char* name, const char* type, std::string Record::*m) {
        return {name, type, Kind::Text, nullptr, nullptr, nullptr, m};
    }

    // Older files were created with and without a space between the table's
    // name and its column list; the stored CREATE text keeps each as it was.
    enum class Paren { Spaced, Tight };

    ColumnTable(std::string table, std::vector<Column> columns, Paren paren = Paren::Spaced)
        : table_(std::move(table)), columns_(std::move(columns)) {
        std::string defs, names, marks;
        for (const Column& c : columns_) {
            const char* sep = defs.empty() ? "" : ", ";
            defs += sep + std::string(c.name) + " " + c.type;
            names += sep + std::string(c.name);
            marks += std::string(sep) + "?";
        }
        create_ = "CREATE TABLE " + table_ + (paren == Paren::Spaced ? " (" : "(") + " " + defs + ");";
        insert_ = "INSERT INTO " + table_ + " (" + names + ") values (" + marks + ")";
    }

    const std::string& Name() const { return table_; }
    const std::vector<Column>& Columns() const { return columns_; }
    const std::string& CreateText() const { return create_; }
    const std::string& InsertText() const { return insert_; }

    bool Create(sqlite3* handle) const { return ExecSql(handle, create_); }

    // Creates the table when the file lacks it; true when it was created now.
    bool CreateIfMissing(CaKyrDatabase& database) const {
        return database.CheckTable(table_) == 1 && Create(database.GetHandle());
    }

    // Rows are read and deleted by this column; the index spares a scan of
    // the whole table each time and is invisible to positional readers.
    void CreateIndex(sqlite3* handle, const std::string& column) const {
        ExecSql(handle, "CREATE INDEX IF NOT EXISTS " + table_ + "_" + column + " ON " + table_ + "(" +
                            column + ")");
    }

    // Binds every column from 1 on: Key columns take `keys` in order, the
    // others the record's members. False on the first value that cannot be bound.
    bool Bind(SqlStatement& st, const Record& r, std::initializer_list<int> keys) const {
        const int* key = keys.begin();
        for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
            const Column& c = columns_[i];
            const int p = i + 1;
            bool ok = false;
            switch (c.kind) {
            case Kind::Key: ok = key != keys.end() && st.BindInt(p, *key++); break;
            case Kind::Int: ok = st.BindInt(p, r.*c.intMember); break;
            case Kind::IntAsDouble: ok = st.BindDouble(p, r.*c.intMember); break;
            case Kind::Double:
            case Kind::Date: ok = st.BindDouble(p, r.*c.doubleMember); break;
            case Kind::Float: ok = st.BindDouble(p, r.*c.floatMember); break;
            case Kind::Flag: ok = st.BindDouble(p, r.*c.doubleMember != 0.0 ? 1.0 : 0.0); break;
            case Kind::Text: ok = st.BindText(p, r.*c.textMember); break;
            }
            if (!ok) return false;
        }
        return true;
    }

    // Fills the record's members from the row's positions; Key columns
    // without a member are left to the caller.
    void Read(const SqlStatement& st, Record& r) const {
        int i = 0;  // runs once per cell of every row read: no checked indexing
        for (const Column& c : columns_) {
            switch (c.kind) {
            case Kind::Key:
                if (c.intMember) r.*c.intMember = st.ColumnInt(i);
                break;
            case Kind::Int:
            case Kind::IntAsDouble: r.*c.intMember = st.ColumnInt(i); break;
            case Kind::Double:
            case Kind::Flag: r.*c.doubleMember = st.ColumnDouble(i); break;
            case Kind::Date: r.*c.doubleMember = st.ColumnDate(i); break;
            case Kind::Float: r.*c.floatMember = st.ColumnFloat(i); break;
            case Kind::Text: r.*c.textMember = st.ColumnText(i); break;
            }
            ++i;
        }
    }

    // Writes one row (keys as for Bind); a statement that cannot be compiled
    // or a refused write is shown and reported as false.
    bool Insert(sqlite3* handle, const Record& r, std::initializer_list<int> keys) const {
        SqlStatement st(handle, insert_);
        return CheckPrepared(st) && Bind(st, r, keys) && ExecuteWrite(st);
    }

    // Deletes the rows whose leading Key columns hold `keys` (a test's ID, or
    // a test's ID and a segment's Type); failures are shown like Insert's.
    bool DeleteRows(sqlite3* handle, std::initializer_list<int> keys) const {
        std::string sql = "DELETE FROM " + table_ + " WHERE ";
        for (std::size_t i = 0; i < keys.size(); ++i)
            sql += std::string(i ? " AND " : "") + columns_[i].name + " = ?";
        SqlStatement st(handle, sql);
        if (!CheckPrepared(st)) return false;
        int p = 1;
        for (const int key : keys)
            if (!st.BindInt(p++, key)) return false;
        return ExecuteWrite(st);
    }

    // Appends the newer columns an older file lacks, in table order, each
    // with its default. Stops at the first column that cannot be added, since
    // a later one would otherwise take its position for good. 1 when every
    // column exists afterwards, else 0.
    int AddNewerColumns(sqlite3* handle) const {
        // The file's columns are asked for once: a file that has them all, as
        // at every start after the first, runs no statement per column.
        std::vector<std::string> present;
        if (!ColumnNames(handle, table_, present)) return 0;
        const auto has = [&](const char* name) {
            for (const std::string& p : present)
                if (sqlite3_stricmp(p.c_str(), name) == 0) return true;
            return false;
        };
        for (const Column& c : columns_)
            if (c.addedDefault && !has(c.name) &&
                AddColumnIfMissing(handle, table_, c.name, c.type, c.addedDefault) != 1)
                return 0;
        return 1;
    }

private:
    std::string table_;
    std::vector<Column> columns_;
    std::string create_;
    std::string insert_;
};

// Steps through the rows of a bound SELECT, calling `onRow` for each; false
// unless the statement ran to its end (a failed read is never "no rows").
template <class OnRow>
bool ForEachRow(SqlStatement& st, OnRow&& onRow) {
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) onRow();
    return rc == SQLITE_DONE;
}

}  // namespace db
