// The old tests of one person, for the import of the old database.
#include "db/CKyrBDataManager.h"
#include "platform/StringTable.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {

// The person's stored tests by what makes an old test present: taken at the
// same moment with the same analyser and the same results. Each stored test
// answers for one old test only. Found by key, so that a person's thousands
// of tests are not each compared with all the others.
class PresentTests {
public:
    explicit PresentTests(const TestList& stored) {
        for (const auto& t : stored)
            if (Comparable(t)) ++Count[KeyOf(t)];
    }
    bool Take(const CKyrCompleteVavovuTest& test) {
        if (!Comparable(test)) return false;  // NaN equals nothing
        const auto found = Count.find(KeyOf(test));
        if (found == Count.end()) return false;
        if (--found->second == 0) Count.erase(found);
        return true;
    }

private:
    using Key = std::tuple<platform::TDateTime, std::string, double, double, int>;
    static Key KeyOf(const CKyrCompleteVavovuTest& t) {
        return {t.Created, t.Model, t.Weight, t.FatPercent, t.Impedance};
    }
    static bool Comparable(const CKyrCompleteVavovuTest& t) {
        return !std::isnan(t.Created) && !std::isnan(t.Weight) && !std::isnan(t.FatPercent);
    }
    std::map<Key, int> Count;
};

}  // namespace

int CKyrBDataManager::PrepareOldTests(COldDatabase& old, const std::list<CKyrGroup>& groups) {
    CKyrBTestDataCtrl::IndexOldTests(old);
    int rows = 0;
    for (const auto& group : groups)
        for (const auto& person : group.Persons) rows += CKyrBTestDataCtrl::CountOldTests(old, person);
    return rows;
}

int CKyrBDataManager::ImportOldTests(COldDatabase& old, CKyrPerson& person, int& undated,
                                     const std::function<void()>& testDone) {
    TestList tests;
    CKyrBTestDataCtrl::ReadOldVX250Tests(old, person, tests);
    CKyrBTestDataCtrl::ReadOldVB610Tests(old, person, tests);
    if (tests.empty()) return 0;
    TestList stored;
    if (!TestTable->LoadPersonTests(&person, stored)) {
        db::ReportToUser(platform::FormatStr(
            platform::LoadStr(9207), {person.FirstName, person.LastName, db::EngineErrorText(Database->GetHandle())}));
        return -1;
    }
    PresentTests present(stored);
    stored.clear();
    int added = 0;
    for (auto& test : tests) {
        testDone();
        // Stored, it would take today's date and be taken again by every later import.
        if (test.Created == 0) {
            ++undated;
            continue;
        }
        if (present.Take(test)) continue;
        if (!InsertTestRows(test)) return -1;
        ++added;
    }
    return added;
}
