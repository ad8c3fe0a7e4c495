#pragma once
// Tests whose detail rows are read together: one query per detail table
// selects the rows of every ID of the batch (bound as one JSON array, so that
// any number of IDs fits into one parameter), and each row goes to the tests
// of its ID. Reading thousands of tests so costs three queries, not three
// per test.
#include "model/CKyrVavovuTest.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace db {

class TestBatch {
public:
    explicit TestBatch(const std::vector<CKyrCompleteVavovuTest*>& tests);

    // The WHERE clause of a detail table's rows of the batch; its one
    // parameter takes Ids().
    static std::string RowsOf(const std::string& table);
    const std::string& Ids() const { return ids_; }
    // The tests of the ID (one, unless copies of a test came twice); none
    // for an ID the batch does not hold.
    const std::vector<CKyrCompleteVavovuTest*>& Of(int id) const;

private:
    std::unordered_map<int, std::vector<CKyrCompleteVavovuTest*>> byId_;
    std::string ids_;
};

}  // namespace db
