#pragma once
// Many tests of a segmental multi-frequency analyser written straight into a
// file in one transaction, as measurements store them: each with six
// segments and their resistance and phase rows. Test i belongs to person
// i % persons, is named "T<i>", and has a fat percent of i % 50 in every
// segment, so that a reader can tell its details from another test's.
#include "db/CKyrBTestDataCtrl.h"
#include "db/CKyrPhaseDataCtrl.h"
#include "db/CKyrResistanceDataCtrl.h"
#include "db/CKyrTestSegmentDataCtrl.h"
#include "db/Sql.h"

#include <string>
#include <vector>

inline bool StoreSegmentalTests(CaKyrDatabase& db, const std::vector<CKyrPerson*>& persons, int count) {
    CKyrBTestDataCtrl tests(&db);
    CKyrTestSegmentDataCtrl segments(&db);
    CKyrResistanceDataCtrl resistances(&db);
    CKyrPhaseDataCtrl phases(&db);
    db::SqlTransaction tx(db.GetHandle());
    for (int i = 0; i < count; ++i) {
        CKyrPerson* person = persons[std::size_t(i) % persons.size()];
        CKyrCompleteVavovuTest t(person);
        t.SetName("T" + std::to_string(i));
        t.SetModel("VM-890");
        t.SetGender(person->Sex);
        t.SetCreated(45000 + i * 0.37);
        t.SetAgeInTest(20 + i % 50);
        t.SetHeight(160 + i % 30);
        t.SetWeight(55 + (i % 400) * 0.1);
        t.SetFatPercent(12 + (i % 250) * 0.1);
        t.SetFatMass(10 + (i % 90) * 0.1);
        t.SetFFM(45 + (i % 90) * 0.1);
        t.SetTBW(33 + (i % 50) * 0.2);
        t.SetBMI(19 + (i % 90) * 0.1);
        t.SetBMR(6500 + i % 900);
        t.SetImpedance(450 + i % 100);
        if (!tests.Insert(t)) return false;
        for (int type = 0; type < 6; ++type) {
            CKyrSegmentVavovuTest s(&t);
            s.SetType(type);
            s.SetFatPercent(float(i % 50));
            s.SetImpedance(200 + 10 * type);
            const float r = 300.5f + type + i % 13;
            if (!segments.Insert(t.ID, s) ||
                !resistances.Insert(t.ID, type,
                                    CKyrResistance(&s, r, r - 10, r - 20, r - 30, r - 40, r - 50, -10, -20, -30, -25,
                                                   -15, -5)) ||
                !phases.Insert(t.ID, type, CKyrPhase(&s, 5.5f + 0.1f * type)))
                return false;
        }
    }
    return tx.Commit();
}
