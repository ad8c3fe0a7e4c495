#include "db/CKyrDatabaseCopier.h"

#include "platform/StringTable.h"

#include <iterator>

using platform::FormatStr;
using platform::LoadStr;

CKyrDatabaseCopier::Result CKyrDatabaseCopier::Copy() {
    Result result;
    // The source's model is walked by pointer: the destination's writes never
    // touch it, also when both managers share the file.
    std::vector<CKyrGroup*> groups;
    for (CKyrGroup* g = Source.FirstGroup(); g; g = Source.NextGroup()) groups.push_back(g);
    Progress progress;
    progress.Groups = static_cast<int>(groups.size());
    for (CKyrGroup* group : groups) {
        ++progress.Group;
        CKyrGroup* target = Counterpart(*group, result);
        if (!target) continue;
        progress.Persons = static_cast<int>(group->Persons.size());
        progress.Person = 0;
        for (CKyrPerson& person : group->Persons) {
            ++progress.Person;
            if (OnProgress) OnProgress(progress);
            if (CKyrPerson* counterpart = Counterpart(person, *target, result))
                CopyTests(person, *counterpart, result);
        }
    }
    return result;
}

// The destination's group of the same name and contact, or a new empty copy.
CKyrGroup* CKyrDatabaseCopier::Counterpart(CKyrGroup& group, Result& result) {
    CKyrGroup probe(group);
    probe.Persons.clear();
    if (Destination.FindMatchingGroup(probe)) return Destination.FindGroup(probe.ID);
    CKyrGroup* added = Destination.AddGroup(probe);
    if (added)
        ++result.Groups;
    else
        result.Failures.push_back(FormatStr(LoadStr(9803), {group.Name}));
    return added;
}

CKyrPerson* CKyrDatabaseCopier::Counterpart(CKyrPerson& person, CKyrGroup& group, Result& result) {
    CKyrPerson probe(person);
    probe.SetGroup(&group);
    if (Destination.FindMatchingPerson(probe)) return Destination.FindPerson(probe.ID);
    CKyrPerson* added = Destination.AddPerson(probe);
    if (added)
        ++result.Persons;
    else
        result.Failures.push_back(FormatStr(LoadStr(9804), {person.FirstName, person.LastName}));
    return added;
}

// Each test is copied with its segments, resistances and phase angles read
// afresh from the source; one whose details cannot be read is not copied at
// all, rather than stored without them.
void CKyrDatabaseCopier::CopyTests(CKyrPerson& from, CKyrPerson& to, Result& result) {
    std::vector<CKyrCompleteVavovuTest> tests;
    for (CKyrCompleteVavovuTest* t = Source.FirstTest(&from); t; t = Source.NextTest()) tests.push_back(*t);
    for (CKyrCompleteVavovuTest& test : tests) {
        if (Destination.FindMatchingTest(test, &to)) continue;
        for (int type = 0; type <= 5; ++type) test.SetSegmentOfType(type, nullptr);
        if (!Source.LoadTestDetails(test)) {
            result.Failures.push_back(FormatStr(LoadStr(9805), {test.Name, from.FirstName, from.LastName}));
            continue;
        }
        test.SetPerson(&to);
        if (Destination.AddTest(test))
            ++result.Tests;
        else
            result.Failures.push_back(FormatStr(LoadStr(9805), {test.Name, from.FirstName, from.LastName}));
    }
}
