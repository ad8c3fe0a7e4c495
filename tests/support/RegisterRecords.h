#pragma once
// Groups, persons and tests stored through a data manager, as the tests of the
// browser and the main window build their registers.
#include "db/CKyrBDataManager.h"

#include <string>

namespace records {

inline CKyrGroup* AddGroup(CKyrBDataManager& data, const std::string& name) {
    CKyrGroup g;
    g.SetName(name);
    return data.AddGroup(g);
}

inline CKyrPerson* AddPerson(CKyrBDataManager& data, CKyrGroup* group, const std::string& last,
                             const std::string& first) {
    CKyrPerson p(group);
    p.SetLastName(last);
    p.SetFirstName(first);
    p.SetSex("F");
    p.SetHeight(170);
    p.SetWeight(65000);
    return data.AddPerson(p);
}

inline CKyrCompleteVavovuTest* AddTest(CKyrBDataManager& data, CKyrPerson* person, const std::string& name,
                                       double created) {
    CKyrCompleteVavovuTest t(person);
    t.SetName(name);
    t.SetModel("VM-870");
    t.SetCreated(created);
    t.SetWeight(65.0);
    return data.AddTest(t);
}

}  // namespace records
