#pragma once
// What the database benchmarks share: a stopwatch and a register of groups,
// persons and tests written through the table controllers in one transaction.
#include "db/CGroupKyrDataCtrl.h"
#include "db/CKyrBTestDataCtrl.h"
#include "db/CPersonKyrDataCtrl.h"
#include "db/Sql.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Persons are spread over the groups in turn; each gets `testsPerPerson` tests.
inline void FillRegister(CaKyrDatabase& db, int groupCount, int personCount, int testsPerPerson) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrBTestDataCtrl tests(&db);
    db::SqlTransaction tx(db.GetHandle());
    std::vector<CKyrGroup> made(groupCount);
    for (int g = 0; g < groupCount; ++g) {
        made[g].SetName("Gruppe " + std::to_string(g));
        groups.Insert(made[g]);
    }
    for (int p = 0; p < personCount; ++p) {
        CKyrPerson person(&made[p % groupCount]);
        person.SetLastName("Müller " + std::to_string(p));
        person.SetFirstName("Zoë");
        person.SetSex(p % 2 ? "M" : "F");
        persons.Insert(person);
        for (int t = 0; t < testsPerPerson; ++t) {
            CKyrCompleteVavovuTest test(&person);
            test.SetName("Test " + std::to_string(t));
            test.SetWeight(60 + t);
            test.SetFatPercent(20.5);
            tests.Insert(test);
        }
    }
    tx.Commit();
}

}  // namespace bench
