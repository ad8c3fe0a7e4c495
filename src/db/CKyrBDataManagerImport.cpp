// The old tests of one person, for the import of the old database.
#include "db/CKyrBDataManager.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace {

// An old test is present when the file holds a test of the person taken at
// the same moment with the same analyser and the same results. Each stored
// test answers for one old test only.
bool TakeMatchingTest(const CKyrCompleteVavovuTest& test, TestList& present) {
    const auto found = std::find_if(present.begin(), present.end(), [&](const CKyrCompleteVavovuTest& t) {
        return t.Created == test.Created && t.Model == test.Model && t.Weight == test.Weight &&
               t.FatPercent == test.FatPercent && t.Impedance == test.Impedance;
    });
    if (found == present.end()) return false;
    present.erase(found);
    return true;
}

}  // namespace

int CKyrBDataManager::ImportOldTests(COldDatabase& old, CKyrPerson& person, int& undated) {
    TestList tests;
    CKyrBTestDataCtrl::ReadOldVX250Tests(old, person, tests);
    CKyrBTestDataCtrl::ReadOldVB610Tests(old, person, tests);
    if (tests.empty()) return 0;
    TestList present;
    if (!TestTable->LoadPersonTests(&person, present)) {
        db::ReportToUser(platform::FormatStr(platform::LoadStr(9207),
                                             {person.FirstName, person.LastName, sqlite3_errmsg(Database->GetHandle())}));
        return -1;
    }
    int added = 0;
    for (auto& test : tests) {
        // Stored, it would take today's date and be taken again by every later import.
        if (test.Created == 0) {
            ++undated;
            continue;
        }
        if (TakeMatchingTest(test, present)) continue;
        if (!InsertTestRows(test)) return -1;
        ++added;
    }
    return added;
}
