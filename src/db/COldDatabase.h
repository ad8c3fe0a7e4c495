#pragma once
// The old database of the previous program generation: a folder of Paradox
// tables ("GROUPS", "PERSONS", "BCTest", "VB610"). One object serves every
// reader of one import, as the old engine's single query did: each table is
// opened once, and the rows of a table are found by a column's value through
// an index built on first use.
#include "db/ParadoxTable.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class COldDatabase {
public:
    explicit COldDatabase(std::filesystem::path folder) : Folder(std::move(folder)) {}

    const std::filesystem::path& GetFolder() const { return Folder; }
    // The table of that name (".DB" added, any case on disk); null when the
    // folder has no such table. Throws OldDataError when it cannot be read.
    ParadoxTable* Table(const std::string& name);
    // The same, but a missing table throws too.
    ParadoxTable& RequiredTable(const std::string& name);
    // The numbers of the table's records whose column reads as `value` (as
    // text), in table order; none when the folder has no such table.
    const std::vector<int>& RowsWhere(const std::string& table, const std::string& column,
                                      const std::string& value);
    // Throws OldDataError naming the table, the column and the value when a
    // value of the column stands in more than one row. The rows of the next
    // table are found by a key: a key given twice would have all of them
    // read, and stored, once for each.
    void RequireUniqueKey(const std::string& table, const std::string& column);

private:
    using Index = std::map<std::string, std::vector<int>>;  // rows by the column's value
    const Index* IndexOf(const std::string& table, const std::string& column);

    std::filesystem::path Folder;
    std::map<std::string, std::unique_ptr<ParadoxTable>> Tables;  // null: none in the folder
    std::map<std::string, Index> Indexes;  // table + column
};
