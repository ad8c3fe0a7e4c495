/*
 * Groups the given tests by ID and builds a JSON array with each ID once; for example, tests with
 * IDs 5, 7 and 5 give "[5,7]", with two tests under 5.
 */
#include "db/TestBatch.h"

namespace db {

TestBatch::TestBatch(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    ids_ = "[";
    for (CKyrCompleteVavovuTest* test : tests) {
        std::vector<CKyrCompleteVavovuTest*>& same = byId_[test->ID];
        // Only a first test of its ID adds the ID, and a comma goes in only once the array holds
        // an element.
        if (same.empty()) ids_ += (ids_.size() > 1 ? "," : "") + std::to_string(test->ID);
        same.push_back(test);
    }
    ids_ += "]";
}

std::string TestBatch::RowsOf(const std::string& table) {
    return "SELECT * FROM " + table + " WHERE TestID IN (SELECT value FROM json_each(?))";
}

const std::vector<CKyrCompleteVavovuTest*>& TestBatch::Of(int id) const {
    // A static empty vector lets the method return a reference for an ID the batch does not hold.
    static const std::vector<CKyrCompleteVavovuTest*> none;
    const auto it = byId_.find(id);
    return it == byId_.end() ? none : it->second;
}

}  // namespace db
