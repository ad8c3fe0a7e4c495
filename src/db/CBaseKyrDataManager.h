#pragma once
// The register of groups and persons: every group of the file with its
// persons, loaded in memory (the model), changed only through the group and
// person tables, and kept in step with what other programs write into the same
// file through the change events. Tests and web links are the business of the
// derived CKyrBDataManager.
#include "db/CGroupKyrDataCtrl.h"
#include "db/CPersonKyrDataCtrl.h"
#include "db/CaKyrBrowserEvents.h"
#include "db/DatabaseEvents.h"
#include "db/Sql.h"

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CBaseKyrDataManager;
class COldDatabase;

// How the import of the old database tells its progress: the phase as text,
// and the position among the persons and, when they are imported, their
// tests (each person and each test row one step).
struct OldImportCallbacks {
    std::function<void(const std::string& text)> Text;
    std::function<void(int position, int maximum)> Progress;
};

// What one import added, and why it stopped (empty when it ran to the end).
struct OldImportResult {
    int Groups = 0;
    int Persons = 0;
    int Tests = 0;
    int Undated = 0;  // test rows without a time of measurement, left out
    std::string Error;
};

class BaseKyrEventListener : public DatabaseEventListener {
public:
    explicit BaseKyrEventListener(CBaseKyrDataManager* manager) : Manager(manager) {}
    void HandleEvent(const DatabaseChange& change) override;
    void HandleLostEvents() override;
    CBaseKyrDataManager* Manager;  // not owned
};

class CBaseKyrDataManager {
public:
    // Takes over the open, readable database. `browser` may be null (a manager
    // that feeds no browser, as the copying between files makes).
    CBaseKyrDataManager(CaKyrBrowserEvents* browser, std::unique_ptr<CaKyrDatabase> database);
    virtual ~CBaseKyrDataManager();
    CBaseKyrDataManager(const CBaseKyrDataManager&) = delete;
    CBaseKyrDataManager& operator=(const CBaseKyrDataManager&) = delete;

    // Deletes every test of the person before the person goes; false refuses.
    virtual bool DeletePersonTests(CKyrPerson& person) = 0;
    // Deletes the person's web links.
    virtual bool DeletePersonLink(CKyrPerson& person) = 0;
    // Recreates the test-side tables and reloads every test, link and cache;
    // always called right after Reload.
    virtual bool ReloadAll() = 0;
    virtual int CountTests(const CKyrGroup* group, const CKyrPerson* person) = 0;

    // Reads every group and person; when a read fails the model stays as it
    // was, the table and the engine's reason are shown, and the result is false.
    bool Load();
    // A new model from the file: every pointer into the old one is invalid
    // (unless the result is false: then the model is unchanged).
    bool Reload();
    // Reload and ReloadAll, then the browser rebuilds: for changes of the file
    // that the change events can no longer tell.
    bool ReloadRegister();

    CKyrGroup* FirstGroup();
    CKyrGroup* NextGroup();
    // Stores the group and appends a copy to the model; null (model unchanged)
    // when the row was not stored.
    CKyrGroup* AddGroup(CKyrGroup& group);
    // False, with a message, also when another program deleted the group or
    // gave its ID to a group of its own.
    bool UpdateGroup(CKyrGroup& group);
    // Deletes every member, then the group; the first member that cannot be
    // deleted stops it (members deleted so far stay deleted). Refused while the
    // file holds persons of the group that the model does not show yet.
    bool DeleteGroup(CKyrGroup* group);
    // The model's record with the ID, or null; at once, whatever the size.
    CKyrGroup* FindGroup(int id);
    // A model group with the same name and contact names; its ID is copied
    // into `group`. Groups in `taken` are passed over.
    bool FindMatchingGroup(CKyrGroup& group, const std::set<int>* taken = nullptr);

    // Stores the person (its Group names a model group) and adds a copy to
    // that group; null (model unchanged) when the row was not stored. A group
    // that another program deleted (or whose ID it took over) is named to the
    // user, the person's Group is cleared and the group is marked gone; it
    // stays in the model, valid for whoever holds it, until the next poll.
    CKyrPerson* AddPerson(CKyrPerson& person);
    // False, with a message, also when another program deleted the person or
    // its group (or took over the ID).
    bool UpdatePerson(CKyrPerson& person);
    // Deletes the person's tests, row and web links in one transaction, then
    // removes the person from the model; nothing changes when any part fails
    // or when the row is no longer this person's.
    bool DeletePerson(CKyrPerson* person);
    CKyrPerson* FindPerson(int id);
    // A write found the record's row deleted or taken over by another program:
    // the record leaves the model at the next poll.
    bool IsGone(const CKyrGroup& group) const { return GoneGroups.contains(group.ID); }
    bool IsGone(const CKyrPerson& person) const { return GonePersons.contains(person.ID); }
    // A member of the person's group with the same names, sex and birth date;
    // its ID is copied into `person`. Persons in `taken` are passed over.
    bool FindMatchingPerson(CKyrPerson& person, const std::set<int>* taken = nullptr);
    int CountPersons(const CKyrGroup* group);

    // Takes the old Paradox database in the folder over: its groups and
    // persons, and with `tests` their old tests. Groups, persons and tests
    // the file holds already are matched, so a second import adds nothing.
    // All of it is stored in one transaction: anything that stops the import
    // (a table or row that cannot be read, a write the engine refuses, any
    // exception) leaves the file as it was, and the result is false with the
    // reason in result.Error and nothing counted. The model is not brought up
    // to date: Reload and ReloadAll do.
    bool ImportOldDatabase(const std::string& folder, const OldImportCallbacks& callbacks, bool tests,
                           OldImportResult& result);

    // Change-event handlers, called by the listener with the changed row's ID.
    // An insert for an ID the model holds, or a delete whose row still exists,
    // re-reads the row: another program may have deleted the record and given
    // its ID to a new one before the poll.
    void OnPersonInserted(int id);
    void OnPersonUpdated(int id);
    void OnPersonDeleted(int id);
    void OnGroupInserted(int id);
    void OnGroupUpdated(int id);
    void OnGroupDeleted(int id);

    CaKyrDatabase* GetDatabase() const { return Database.get(); }
    // The browser may be set once it exists, before the first poll.
    void SetBrowser(CaKyrBrowserEvents* browser) { Browser = browser; }
    const std::list<CKyrGroup>& Groups() const { return GroupList; }

protected:
    // The connection a save begins on, opened anew first where the engine
    // holds a side file for reading only that may be written now (never inside
    // a change). Every save that is no change of its own asks for it.
    sqlite3* ConnectionToSave();

    // One change of the manager: its rows are written in one transaction
    // (a savepoint inside an enclosing change), and the model and caches are
    // changed only once the outermost transaction has committed. Failures are
    // shown to the user.
    class Change {
    public:
        explicit Change(CBaseKyrDataManager& manager);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        bool Active() const { return tx_.Active(); }
        void AfterCommit(std::function<void()> apply);
        bool Commit();

    private:
        CBaseKyrDataManager& manager_;
        db::SqlTransaction tx_;
        std::size_t mark_;
        bool outermost_;
        bool committed_ = false;
    };

    // Stores the person's old tests that the file lacks, inside the import's
    // transaction: the number stored, -1 when a write failed (shown). Rows
    // without a time of measurement are left out and counted in `undated`.
    // `testDone` is called once for each old test row of the person, as it is
    // dealt with. Throws OldDataError when the old tests cannot be read.
    virtual int ImportOldTests(COldDatabase& old, CKyrPerson& person, int& undated,
                               const std::function<void()>& testDone) = 0;
    // Reads what finds each person's old tests, before anything is stored, and
    // returns the number of old test rows of the groups' persons; throws
    // OldDataError as ImportOldTests.
    virtual int PrepareOldTests(COldDatabase& old, const std::list<CKyrGroup>& groups) = 0;

    // A person leaves the model: caches keyed by its ID must forget it, since
    // the ID may be given to another person later.
    virtual void ForgetPerson(int) {}
    void RemoveGroupFromModel(int id);
    // The record leaves the model after the browser was told.
    void DropPerson(int id);
    void DropGroup(int id);
    // db::RowExists on the manager's file; a failed read is shown.
    int RowExists(const char* table, int id);
    // For a write's transaction: true when the row of that ID is still the
    // record read with `created`. Otherwise the message is shown and the ID
    // goes into `gone` (a failed read is shown as such).
    bool StillStored(const char* table, int id, double created, const std::string& message, std::set<int>& gone);
    // The answer of such a check made otherwise (1 still the record, 0 not, -1
    // unreadable): anything but 1 is shown, 0 with the message.
    bool StillStored(int answer, const std::string& message);
    bool StillStored(const CKyrGroup& group, int message);
    bool StillStored(const CKyrPerson& person);

    std::set<int> GoneGroups, GonePersons;  // by ID, until the record leaves the model

    // A record held under a row's ID leaves the model when the row is gone or
    // when another program's record took the ID (another creation time);
    // `row` is null when the row is gone or could not be read.
    template <typename Record>
    bool Outdated(const char* table, const Record& held, const Record* row) {
        return row ? row->Created != held.Created : db::RowExists(Database->GetHandle(), table, held.ID) == 0;
    }

    std::unique_ptr<CaKyrDatabase> Database;  // destroyed last
    std::list<CKyrGroup> GroupList;
    std::list<CKyrGroup>::iterator GroupCursor = GroupList.end();
    std::unique_ptr<CGroupKyrDataCtrl> GroupTable;
    std::unique_ptr<CPersonKyrDataCtrl> PersonTable;
    std::unique_ptr<BaseKyrEventListener> EventListener;
    CaKyrBrowserEvents* Browser;  // not owned; may be null
    std::int64_t LogSeenAtLoad = 0;  // the change log's newest row before the first read

private:
    // The index of the model by ID changes with the model: a record enters
    // once it is in the model and leaves before it is destroyed, so the index
    // never names a record that is gone. Moving a person to another group
    // keeps its record, and so its entry.
    void IndexModel();
    void IndexGroup(CKyrGroup& group);
    CKyrPerson* AddMember(CKyrGroup& group, const CKyrPerson& person);
    void UnindexPerson(const CKyrPerson& person);
    void RemovePersonFromModel(int id);
    // Re-reads the row after an insert event (`inserted`) or a delete event.
    void RefreshPerson(int id, bool inserted);
    void RefreshGroup(int id, bool inserted);
    bool ReportReadFailure(const std::string& table);
    bool UpdatedOneRow(const std::string& message);
    bool AllMembersInModel(const CKyrGroup& group);
    bool ImportOld(const std::string& folder, const OldImportCallbacks& callbacks, bool tests,
                   OldImportResult& result);
    bool ImportOldGroup(COldDatabase& old, CKyrGroup& group, bool tests, std::set<int>& takenGroups,
                        std::set<int>& takenPersons, const std::function<void()>& step, OldImportResult& result);
    bool ImportOldPerson(COldDatabase& old, CKyrPerson& person, bool tests, std::set<int>& taken,
                         const std::function<void()>& step, OldImportResult& result);

    std::vector<std::function<void()>> PendingChanges;
    int ChangeDepth = 0;
    std::unordered_map<int, CKyrGroup*> GroupIndex;
    std::unordered_map<int, CKyrPerson*> PersonIndex;
};
