#include "db/COldDatabase.h"

#include "db/OldDataError.h"
#include "platform/StringTable.h"

extern "C" {  // pxlib's header declares no C linkage itself
#include <paradox.h>
}

#include <algorithm>
#include <cctype>

namespace {

// The field types each column the import reads may have: those that read as
// the same value. A whole number may be a short, long or autoincrement integer
// (the usual type of a key); a real number a number or money field, or a whole
// number. Any other type reads as something else: a date typed as a time gave
// births in 1899, a text typed as a memo an empty text, a memo typed as a text
// the bytes of its pointer, a number read as a whole number loses its fraction.
const std::vector<int> kInteger = {pxfShort, pxfLong, pxfAutoInc};
const std::vector<int> kNumber = {pxfNumber, pxfCurrency, pxfShort, pxfLong, pxfAutoInc};
const std::vector<int> kText = {pxfAlpha};
const std::vector<int> kMemo = {pxfMemoBLOb};
const std::vector<int> kDate = {pxfDate};
const std::vector<int> kTimestamp = {pxfTimestamp};

const std::map<std::string, std::vector<ParadoxTable::ColumnTypes>> kColumnTypes = {
    {"GROUPS",
     {{"ID", kInteger}, {"Name", kText}, {"ContactFirstName", kText}, {"ContactLastName", kText},
      {"ContactPhone", kText}, {"AdditionalInfo", kMemo}, {"ContactEmail", kText}, {"Created", kTimestamp}}},
    {"PERSONS",
     {{"ID", kInteger}, {"GroupID", kInteger}, {"FirstName", kText}, {"LastName", kText}, {"StreetAddress", kText},
      {"PostCode", kText}, {"Town", kText}, {"Country", kText}, {"Phone", kText}, {"Email", kText}, {"Sex", kText},
      {"DateOfBirth", kDate}, {"Weight", kNumber}, {"Height", kInteger}, {"AdditionalInfo", kMemo},
      {"Created", kTimestamp}}},
    {"BCTest",
     {{"Id", kInteger}, {"Supervisor", kText}, {"Info", kMemo}, {"CreationDateTime", kText}, {"Gender", kText},
      {"BodyType", kText}, {"Height", kInteger}, {"Weight", kInteger}, {"Impedance", kInteger}, {"Fat", kNumber},
      {"FatMass", kNumber}, {"FFM", kNumber}, {"TBW", kNumber}, {"Age", kInteger}, {"BMI", kNumber},
      {"BMR", kNumber}}},
    {"VB610", {{"Id", kInteger}, {"TestData", kMemo}, {"Supervisor", kText}, {"Info", kMemo}}},
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

ParadoxTable* COldDatabase::Table(const std::string& name) {
    const auto found = Tables.find(name);
    if (found != Tables.end()) return found->second.get();
    std::unique_ptr<ParadoxTable>& table = Tables[name];
    const std::string wanted = Lower(name + ".DB");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
        if (Lower(entry.path().filename().string()) != wanted) continue;
        try {
            table = std::make_unique<ParadoxTable>(entry.path());
            const auto types = kColumnTypes.find(name);
            if (types != kColumnTypes.end()) table->RequireTypes(types->second);
        } catch (...) {
            Tables.erase(name);  // asked again, it fails again
            throw;
        }
        break;
    }
    return table.get();
}

ParadoxTable& COldDatabase::RequiredTable(const std::string& name) {
    ParadoxTable* table = Table(name);
    if (!table) throw OldDataError(platform::FormatStr(platform::LoadStr(9836), {Folder.string(), name}));
    return *table;
}

// Built on first use: one reading of each row.
const COldDatabase::Index* COldDatabase::IndexOf(const std::string& tableName, const std::string& column) {
    ParadoxTable* table = Table(tableName);
    if (!table) return nullptr;
    const std::string key = tableName + '\n' + Lower(column);
    auto index = Indexes.find(key);
    if (index == Indexes.end()) {
        Index rows;
        for (int n = 0; n < table->RecordCount(); ++n) {
            table->Read(n);
            rows[table->Text(column)].push_back(n);
        }
        index = Indexes.emplace(key, std::move(rows)).first;
    }
    return &index->second;
}

const std::vector<int>& COldDatabase::RowsWhere(const std::string& table, const std::string& column,
                                                const std::string& value) {
    static const std::vector<int> none;
    const Index* index = IndexOf(table, column);
    if (!index) return none;
    const auto found = index->find(value);
    return found == index->end() ? none : found->second;
}

void COldDatabase::RequireUniqueKey(const std::string& table, const std::string& column) {
    const Index* index = IndexOf(table, column);
    if (!index) return;
    for (const auto& [value, rows] : *index)
        if (rows.size() > 1)
            throw OldDataError(platform::FormatStr(
                platform::LoadStr(9825),
                {Table(table)->Name(), platform::FormatStr(platform::LoadStr(9847), {column, value})}));
}
