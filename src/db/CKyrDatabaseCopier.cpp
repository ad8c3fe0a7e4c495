#include "db/CKyrDatabaseCopier.h"

#include "platform/StringTable.h"

using platform::FormatStr;
using platform::LoadStr;

namespace {

// A record of the destination found again by ID after anything that may have
// polled (the progress callback may run window messages): null when it left
// the model, or when another program's record took its ID.
template <typename Record>
Record* Again(Record* found, double created) {
    return found && found->Created == created ? found : nullptr;
}

}  // namespace

// The source's and the destination's models are held by ID, never by pointer,
// across the progress callback and the destination's writes: a poll inside
// either (the callback runs window messages, so does a message box) may take
// records out of a model because another program deleted them.
CKyrDatabaseCopier::Result CKyrDatabaseCopier::Copy() {
    Result result;
    std::vector<int> groups;
    for (CKyrGroup* g = Source.FirstGroup(); g; g = Source.NextGroup()) groups.push_back(g->ID);
    Progress progress;
    progress.Groups = static_cast<int>(groups.size());
    for (const int groupId : groups) {
        ++progress.Group;
        CKyrGroup* group = Source.FindGroup(groupId);
        if (!group) continue;
        std::vector<int> members;
        for (const CKyrPerson& person : group->Persons) members.push_back(person.ID);
        CKyrGroup* target = Counterpart(*group, result);
        if (target) CopyMembers(members, target->ID, target->Created, progress, result);
    }
    return result;
}

// A person that cannot be added leaves out the rest of the group, each named.
void CKyrDatabaseCopier::CopyMembers(const std::vector<int>& members, int targetId, double targetCreated,
                                     Progress& progress, Result& result) {
    progress.Persons = static_cast<int>(members.size());
    progress.Person = 0;
    bool failed = false;
    for (const int personId : members) {
        ++progress.Person;
        if (OnProgress) OnProgress(progress);
        CKyrPerson* person = Source.FindPerson(personId);
        if (!person) continue;
        CKyrGroup* target = failed ? nullptr : Again(Destination.FindGroup(targetId), targetCreated);
        CKyrPerson* counterpart = target ? Counterpart(*person, *target, result) : nullptr;
        if (!counterpart) {
            // A failed add has named its person; the ones left out are named here.
            if (!target) result.Failures.push_back(FormatStr(LoadStr(9804), {person->FirstName, person->LastName}));
            failed = true;
            continue;
        }
        const int toId = counterpart->ID;
        const double toCreated = counterpart->Created;
        if ((person = Source.FindPerson(personId))) CopyTests(*person, toId, toCreated, result);
    }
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
        result.Failures.push_back(FormatStr(LoadStr(9803), {probe.Name}));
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
        result.Failures.push_back(FormatStr(LoadStr(9804), {probe.FirstName, probe.LastName}));
    return added;
}

// Each test is copied with its segments, resistances and phase angles read
// afresh from the source; one whose details cannot be read is not copied at
// all, rather than stored without them. A test that cannot be added leaves out
// the rest of the person's tests, each named.
void CKyrDatabaseCopier::CopyTests(CKyrPerson& from, int toId, double toCreated, Result& result) {
    std::vector<CKyrCompleteVavovuTest> tests;
    for (CKyrCompleteVavovuTest* t = Source.FirstTest(&from); t; t = Source.NextTest()) tests.push_back(*t);
    const std::string first = from.FirstName, last = from.LastName;
    bool failed = false;
    for (CKyrCompleteVavovuTest& test : tests) {
        const auto fail = [&] { result.Failures.push_back(FormatStr(LoadStr(9805), {test.Name, first, last})); };
        CKyrPerson* to = failed ? nullptr : Again(Destination.FindPerson(toId), toCreated);
        if (!to) {
            fail();
            failed = true;
            continue;
        }
        if (Destination.FindMatchingTest(test, to)) continue;
        for (int type = 0; type <= 5; ++type) test.SetSegmentOfType(type, nullptr);
        if (!Source.LoadTestDetails(test)) {
            fail();
            continue;
        }
        test.SetPerson(to);
        if (Destination.AddTest(test)) {
            ++result.Tests;
        } else {
            fail();
            failed = true;
        }
    }
}
