#pragma once
// A table (.DB) of the old Paradox database: its header read through pxlib,
// its records one at a time from its chain of data blocks, its columns by
// name (in any case, as the old database engine's queries allowed) as text,
// integer, real number or date-time. Texts are read in the code page the
// table's header names and given as UTF-8. Memo columns are read through
// ParadoxMemoFile from the .MB file beside the table.
#include "db/ParadoxCodePage.h"
#include "db/ParadoxFileCheck.h"
#include "db/ParadoxMemoFile.h"
#include "platform/DateTime.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct px_doc;

class ParadoxTable {
public:
    // Opens the table; throws OldDataError naming it when it cannot be read
    // (not a Paradox table, a header or block chain that does not fit the
    // file, a field whose width does not fit its type, a code page it cannot
    // read).
    explicit ParadoxTable(const std::filesystem::path& file);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const std::string& Name() const { return TableName; }
    int RecordCount() const { return Count; }
    // Makes record `n` (from 0) the current row; throws when it cannot be read.
    void Read(int n);
    // The data blocks read from the file so far: rows read in table order
    // read each block of the chain once.
    long long BlocksRead() const { return BlocksLoaded; }
    bool HasColumn(const std::string& column) const { return ColumnIndex(column) >= 0; }

    // A column and the field types it may have.
    struct ColumnTypes {
        std::string Column;
        std::vector<int> Types;
    };
    // Refuses the table as damaged, naming the first listed column whose
    // field has another type: of the same width, its bytes would read as
    // something else. A column the table lacks is left to its reading, which
    // names it.
    void RequireTypes(const std::vector<ColumnTypes>& columns) const;

    // The current row's column: a blank field is "", `blank` (the caller's
    // "not set") or the empty date 0, and so is a value outside its type's
    // range (a date past the calendar, a number that is NaN or infinite); a
    // text is converted as the column is read, and a text that is no such
    // value throws. Every error names the table, the row and the column.
    // A column of a type that cannot hold what is read (a date read from a
    // number, a number from a date) throws as a damaged table: its bytes mean
    // something else. Text reads text, memo and number fields (the keys);
    // Integer and Real those and money and yes/no fields; DateTime text, memo,
    // date, time and time stamp fields.
    std::string Text(const std::string& column);
    int Integer(const std::string& column, int blank);
    double Real(const std::string& column, double blank);
    platform::TDateTime DateTime(const std::string& column);

    // An error of the current row, with the table and row named.
    [[noreturn]] void RowError(const std::string& detail) const;

private:
    struct Field {
        std::string Name;
        int Type = 0;
        int Offset = 0;
        int Length = 0;
    };
    struct Value {
        enum Kind { Null, Number, Text, Date } Kind = Null;
        double Num = 0;  // the number, or the date-time of a Date
        std::string Str;
    };
    enum class Reading { Text, Number, Date };
    int ColumnIndex(const std::string& column) const;
    Value Get(const std::string& column, Reading as);
    static bool TypeReadsAs(int type, Reading as);
    [[noreturn]] void WrongType(const Field& field) const;
    Value Decode(const Field& field);
    void ReadFields();
    void Load(std::ptrdiff_t block);
    void Release(bool opened);
    static void OnError(px_doc* doc, int level, const char* message, void* self);

    px_doc* Doc = nullptr;
    std::string TableName;
    std::vector<Field> Fields;
    std::vector<ParadoxBlock> Blocks;  // in the order of their chain
    std::vector<int> BlockEnds;        // the number of records up to each block's end
    std::ifstream File;
    std::vector<char> BlockBytes;      // the records of block `Loaded`
    std::ptrdiff_t Loaded = -1;
    long long BlocksLoaded = 0;
    std::vector<char> Record;
    ParadoxMemoFile Memos;
    ParadoxCodePage CodePage;
    int Count = 0;
    int Current = -1;
    std::string LastError;
};
