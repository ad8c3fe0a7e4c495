#include "db/COldDatabase.h"

#include "db/OldDataError.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cctype>

namespace {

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

const std::vector<int>& COldDatabase::RowsWhere(const std::string& tableName, const std::string& column,
                                                const std::string& value) {
    static const std::vector<int> none;
    ParadoxTable* table = Table(tableName);
    if (!table) return none;
    const std::string key = tableName + '\n' + Lower(column);
    auto index = Indexes.find(key);
    if (index == Indexes.end()) {
        std::map<std::string, std::vector<int>> rows;
        for (int n = 0; n < table->RecordCount(); ++n) {
            table->Read(n);
            rows[table->Text(column)].push_back(n);
        }
        index = Indexes.emplace(key, std::move(rows)).first;
    }
    const auto found = index->second.find(value);
    return found == index->second.end() ? none : found->second;
}
