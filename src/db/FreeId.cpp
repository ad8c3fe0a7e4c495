#include "db/FreeId.h"

#include "db/CaKyrDatabase.h"
#include "db/Sql.h"
#include "platform/Cp1252.h"

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace db {

namespace {

// A column whose values are IDs of another table's rows.
struct Reference {
    std::string Table;
    std::string Column;
};

struct FixedReference {
    const char* Target;  // the table whose IDs the column holds
    Reference From;
};

// This program's own tables; the test tables of the other programs sharing the
// file are named in "TestReferences" (each has a column "PersonID").
const FixedReference kReferences[] = {
    {"Groups", {"Persons", "GroupID"}},
    {"Persons", {"VavovuTests", "PersonID"}},
    {"Persons", {"KyrQuorvexLinks", "LocalID"}},
    {"VavovuTests", {"VavovuTestSegments", "TestID"}},
    {"VavovuTests", {"VavovuTestResistances", "TestID"}},
    {"VavovuTests", {"VavovuTestPhaseAngles", "TestID"}},
};

bool SameName(const std::string& a, const std::string& b) { return sqlite3_stricmp(a.c_str(), b.c_str()) == 0; }

// The test tables of the other programs, named in "TestReferences"; a file
// without that table has none.
bool AddTestTables(sqlite3* handle, std::vector<Reference>& references) {
    const int listed = HasColumn(handle, "TestReferences", "TableName");
    if (listed != 1) return listed == 0;
    SqlStatement st(handle, "SELECT TableName FROM TestReferences");
    if (!st.Prepared()) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const std::string name = st.ColumnText(0);
        if (!SameName(name, "VavovuTests")) references.push_back({name, "PersonID"});
    }
    return rc == SQLITE_DONE;
}

// Adds the values from `first` up that the column holds. A table or column
// the file lacks holds none.
bool CollectTaken(sqlite3* handle, const Reference& ref, int first, std::set<std::int64_t>& taken) {
    const int present = HasColumn(handle, ref.Table, ref.Column);
    if (present != 1) return present == 0;
    // Spelled as the file names it: the bytes BindText stores for the name.
    const std::string sql = "SELECT DISTINCT " + QuoteIdentifier(ref.Column) + " FROM " + QuoteIdentifier(ref.Table) +
                            " WHERE " + QuoteIdentifier(ref.Column) + " >= ?";
    SqlStatement st(handle, platform::Utf8ToStoredBytes(sql));
    if (!st.Prepared() || !st.BindInt(1, first)) return false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) taken.insert(st.ColumnInt64(0));
    return rc == SQLITE_DONE;
}

}  // namespace

int FreeId(CaKyrDatabase& database, const std::string& table) {
    const int first = database.GetNextId(table);
    if (first <= 0) return 0;
    sqlite3* handle = database.GetHandle();
    std::vector<Reference> references;
    for (const auto& fixed : kReferences)
        if (SameName(table, fixed.Target)) references.push_back(fixed.From);
    if (SameName(table, "Persons") && !AddTestTables(handle, references)) return 0;
    std::set<std::int64_t> taken;
    for (const auto& ref : references)
        if (!CollectTaken(handle, ref, first, taken)) return 0;
    std::int64_t id = first;
    for (auto it = taken.lower_bound(id); it != taken.end() && *it == id; ++it) ++id;
    return id <= INT_MAX ? static_cast<int>(id) : 0;
}

}  // namespace db
