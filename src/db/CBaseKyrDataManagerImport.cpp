// The import of the old Paradox database: groups and persons here, their
// tests in CKyrBDataManager::ImportOldTests.
#include "db/CBaseKyrDataManager.h"
#include "db/COldDatabase.h"
#include "db/OldDataError.h"
#include "platform/StringTable.h"

using platform::FormatStr;
using platform::LoadStr;

// Every group and person row, and the key of every test row, is read before
// anything is stored, so that a damaged table stops the import with nothing
// half done; a test row that cannot be read stops it at its person.
// Matched groups and persons are each taken once: two equal records of the
// old database stay two, and a second import finds each again.
bool CBaseKyrDataManager::ImportOldDatabase(const std::string& folder, const OldImportCallbacks& callbacks,
                                            bool tests, OldImportResult& result) {
    result = {};
    const auto text = [&](int id) {
        if (callbacks.Text) callbacks.Text(LoadStr(id));
    };
    int done = 0, total = 0;
    const auto step = [&] {
        if (callbacks.Progress) callbacks.Progress(done++, total);
    };
    COldDatabase old(folder);
    std::list<CKyrGroup> groups;
    try {
        CGroupKyrDataCtrl::ReadOldGroups(old, groups);
        text(7070);
        for (auto& group : groups) {
            CPersonKyrDataCtrl::ReadOldPersons(old, group);
            total += static_cast<int>(group.Persons.size());
        }
        if (tests) PrepareOldTests(old);
    } catch (const OldDataError& e) {
        result.Error = std::string(e.what()) + "\n\n" + LoadStr(9837);
        return false;
    }
    text(tests ? 7090 : 7071);
    std::set<int> takenGroups, takenPersons;
    for (auto& group : groups) {
        if (!ImportOldGroup(old, group, tests, takenGroups, takenPersons, step, result)) {
            result.Error += "\n\n" + LoadStr(9838);
            return false;
        }
    }
    if (callbacks.Progress) callbacks.Progress(total, total);
    return true;
}

bool CBaseKyrDataManager::ImportOldGroup(COldDatabase& old, CKyrGroup& group, bool tests,
                                         std::set<int>& takenGroups, std::set<int>& takenPersons,
                                         const std::function<void()>& step, OldImportResult& result) {
    // A matched group that another program deleted meanwhile is made anew.
    if (FindMatchingGroup(group, &takenGroups) && RowExists("Groups", group.ID) == 1) {
        takenGroups.insert(group.ID);
    } else {
        Change change(*this);
        if (!change.Active() || !GroupTable->Insert(group) || !change.Commit()) {
            result.Error = FormatStr(LoadStr(9840), {group.Name});
            return false;
        }
        ++result.Groups;
    }
    for (auto& person : group.Persons) {
        step();
        if (!ImportOldPerson(old, person, tests, takenPersons, result)) return false;
    }
    return true;
}

// The person (unless matched) and its tests in one transaction: a test row
// that cannot be read leaves neither behind.
bool CBaseKyrDataManager::ImportOldPerson(COldDatabase& old, CKyrPerson& person, bool tests, std::set<int>& taken,
                                          OldImportResult& result) {
    bool matched = FindMatchingPerson(person, &taken);
    try {
        Change change(*this);
        bool ok = change.Active();
        if (ok && matched) {
            const int exists = RowExists("Persons", person.ID);
            ok = exists >= 0;
            matched = exists == 1;
        }
        if (ok && !matched) ok = PersonTable->Insert(person);
        const int stored = ok && tests ? ImportOldTests(old, person) : 0;
        if (ok && stored >= 0 && change.Commit()) {
            if (matched) taken.insert(person.ID);
            if (matched && stored > 0) ForgetPerson(person.ID);  // its cached tests are incomplete now
            result.Persons += matched ? 0 : 1;
            result.Tests += stored;
            return true;
        }
    } catch (const OldDataError& e) {
        result.Error = LoadStr(6521) + " '" + person.FirstName + " " + person.LastName + "'-" + LoadStr(6522) +
                       "\n" + e.what();
        return false;
    }
    result.Error = FormatStr(LoadStr(9839), {person.FirstName, person.LastName});
    return false;
}
