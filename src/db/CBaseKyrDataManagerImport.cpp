// The import of the old Paradox database: groups and persons here, their
// tests in CKyrBDataManager::ImportOldTests.
#include "db/CBaseKyrDataManager.h"
#include "db/COldDatabase.h"
#include "db/OldDataError.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdint>

using platform::FormatStr;
using platform::LoadStr;

// Whatever stops it, the import leaves the file as it was: it runs in one
// transaction, and every exception (a damaged table, a failed allocation) is
// caught here and told as the reason.
bool CBaseKyrDataManager::ImportOldDatabase(const std::string& folder, const OldImportCallbacks& callbacks,
                                            bool tests, OldImportResult& result) {
    result = {};
    try {
        if (ImportOld(folder, callbacks, tests, result)) return true;
    } catch (const std::exception& e) {
        result.Error = FormatStr(LoadStr(9843), {e.what()});
    } catch (...) {
        result.Error = FormatStr(LoadStr(9843), {"?"});
    }
    const std::string error = result.Error;
    result = {};
    result.Error = error + "\n\n" + LoadStr(9837);
    return false;
}

// Every group and person row, and the key of every test row, is read before
// anything is stored, so that a damaged table stops the import before it
// writes. Matched groups and persons are each taken once: two equal records of
// the old database stay two, and a second import finds each again.
bool CBaseKyrDataManager::ImportOld(const std::string& folder, const OldImportCallbacks& callbacks, bool tests,
                                    OldImportResult& result) {
    const auto text = [&](int id) {
        if (callbacks.Text) callbacks.Text(LoadStr(id));
    };
    int done = 0, total = 0, shown = -1;
    // Told whenever the bar moves by a thousandth: a repaint for each of a
    // hundred thousand tests would cost more than storing them.
    const auto step = [&] {
        const int mille = static_cast<int>(std::int64_t(done) * 1000 / std::max(total, 1));
        if (callbacks.Progress && mille != shown) callbacks.Progress(done, total);
        shown = mille;
        ++done;
    };
    COldDatabase old(folder);
    std::list<CKyrGroup> groups;
    try {
        // Persons are found by their group's ID and tests by their person's:
        // each row of the old database is read (and stored) once.
        old.RequireUniqueKey("GROUPS", "ID");
        old.RequireUniqueKey("PERSONS", "ID");
        CGroupKyrDataCtrl::ReadOldGroups(old, groups);
        text(7070);
        for (auto& group : groups) {
            CPersonKyrDataCtrl::ReadOldPersons(old, group);
            total += static_cast<int>(group.Persons.size());
        }
        if (tests) total += PrepareOldTests(old, groups);
    } catch (const OldDataError& e) {
        result.Error = e.what();
        return false;
    }
    text(tests ? 7090 : 7071);
    Change whole(*this);
    if (!whole.Active()) return false;
    std::set<int> takenGroups, takenPersons;
    for (auto& group : groups)
        if (!ImportOldGroup(old, group, tests, takenGroups, takenPersons, step, result)) return false;
    if (!whole.Commit()) return false;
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
        if (!GroupTable->Insert(group)) {
            result.Error = FormatStr(LoadStr(9840), {group.Name});
            return false;
        }
        ++result.Groups;
    }
    for (auto& person : group.Persons) {
        step();
        if (!ImportOldPerson(old, person, tests, takenPersons, step, result)) return false;
    }
    return true;
}

// The person (unless matched) and its tests; a test row that cannot be read
// stops the import at the person, naming it.
bool CBaseKyrDataManager::ImportOldPerson(COldDatabase& old, CKyrPerson& person, bool tests, std::set<int>& taken,
                                          const std::function<void()>& step, OldImportResult& result) {
    bool matched = FindMatchingPerson(person, &taken);
    try {
        bool ok = true;
        if (matched) {
            const int exists = RowExists("Persons", person.ID);
            ok = exists >= 0;
            matched = exists == 1;
        }
        if (ok && !matched) ok = PersonTable->Insert(person);
        const int stored = ok && tests ? ImportOldTests(old, person, result.Undated, step) : 0;
        if (ok && stored >= 0) {
            if (matched) taken.insert(person.ID);
            // Its cached tests are incomplete now (or, should the import fail, too many).
            if (matched && stored > 0) ForgetPerson(person.ID);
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
