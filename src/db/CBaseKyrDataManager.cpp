#include "db/CBaseKyrDataManager.h"

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <algorithm>

void BaseKyrEventListener::HandleEvent(const DatabaseChange& change) {
    const int id = change.TableID;
    if (change.Table == DB_TABLE_PERSONS) {
        if (change.Operation == DB_EVENT_INSERT) Manager->OnPersonInserted(id);
        else if (change.Operation == DB_EVENT_UPDATE) Manager->OnPersonUpdated(id);
        else if (change.Operation == DB_EVENT_DELETE) Manager->OnPersonDeleted(id);
    } else if (change.Table == DB_TABLE_GROUPS) {
        if (change.Operation == DB_EVENT_INSERT) Manager->OnGroupInserted(id);
        else if (change.Operation == DB_EVENT_UPDATE) Manager->OnGroupUpdated(id);
        else if (change.Operation == DB_EVENT_DELETE) Manager->OnGroupDeleted(id);
    }
}

void BaseKyrEventListener::HandleLostEvents() { Manager->ReloadRegister(); }

CBaseKyrDataManager::Change::Change(CBaseKyrDataManager& manager)
    : manager_(manager),
      tx_(manager.ConnectionToSave()),
      mark_(manager.PendingChanges.size()),
      outermost_(manager.ChangeDepth == 0) {
    ++manager_.ChangeDepth;
    if (!tx_.Active()) db::ReportWriteFailure(tx_.ErrorText());
}

CBaseKyrDataManager::Change::~Change() {
    if (!committed_)
        manager_.PendingChanges.erase(manager_.PendingChanges.begin() + static_cast<std::ptrdiff_t>(mark_),
                                      manager_.PendingChanges.end());
    --manager_.ChangeDepth;
}

void CBaseKyrDataManager::Change::AfterCommit(std::function<void()> apply) {
    manager_.PendingChanges.push_back(std::move(apply));
}

bool CBaseKyrDataManager::Change::Commit() {
    if (!tx_.Active()) return false;
    if (!tx_.Commit()) {
        db::ReportWriteFailure(tx_.ErrorText());
        return false;
    }
    committed_ = true;
    if (outermost_) {
        auto apply = std::move(manager_.PendingChanges);
        manager_.PendingChanges.clear();
        for (auto& change : apply) change();
    }
    return true;
}

// A save refused for a "-wal" or "-shm" that the engine opened for reading
// only, while this user could not write it, would be refused again for as
// long as the connection lasts, though the file may be written by now.
sqlite3* CBaseKyrDataManager::ConnectionToSave() {
    if (ChangeDepth == 0) Database->OpenAgainForSideFiles();
    return Database->GetHandle();
}

CBaseKyrDataManager::CBaseKyrDataManager(CaKyrBrowserEvents* browser,
                                         std::unique_ptr<CaKyrDatabase> database)
    : Database(std::move(database)), Browser(browser) {
    GroupTable = std::make_unique<CGroupKyrDataCtrl>(Database.get());
    PersonTable = std::make_unique<CPersonKyrDataCtrl>(Database.get());
    // Noted before the register is read: a change another program makes
    // while this program starts comes as an event instead of going unseen.
    LogSeenAtLoad = DatabaseEvents::NewestRow(Database.get());
    Load();
}

CBaseKyrDataManager::~CBaseKyrDataManager() {
    GroupTable.reset();
    PersonTable.reset();
    if (EventListener) DatabaseEvents::GetInstance().RemoveListener(EventListener.get());
    // The hub must never poll a database that is gone.
    DatabaseEvents::GetInstance().Detach(Database.get());
}

// A register read only in part would show missing members as deleted and
// have them entered again: the model changes only when every read succeeded.
bool CBaseKyrDataManager::Load() {
    std::list<CKyrGroup> groups;
    if (!GroupTable->LoadGroups(groups)) return ReportReadFailure("Groups");
    if (!PersonTable->LoadPersons(groups)) return ReportReadFailure("Persons");
    GroupList = std::move(groups);
    GroupCursor = GroupList.end();
    IndexModel();
    GoneGroups.clear();
    GonePersons.clear();
    // One listener for the manager's life: a reload may run inside its own
    // event handler, which must not be destroyed under it.
    if (!EventListener) {
        EventListener = std::make_unique<BaseKyrEventListener>(this);
        for (const EventType type : {0x0101, 0x0103, 0x0102, 0x0201, 0x0203, 0x0202})
            DatabaseEvents::GetInstance().AddListener(Database.get(), type, EventListener.get());
    }
    return true;
}

bool CBaseKyrDataManager::ReportReadFailure(const std::string& table) {
    sqlite3* handle = Database->GetHandle();
    const std::string reason = handle ? db::EngineErrorText(handle) : "no database connection";
    db::ReportToUser(platform::FormatStr(platform::LoadStr(9212), {table, reason}));
    return false;
}

bool CBaseKyrDataManager::Reload() {
    GroupTable = std::make_unique<CGroupKyrDataCtrl>(Database.get());
    PersonTable = std::make_unique<CPersonKyrDataCtrl>(Database.get());
    return Load();
}

bool CBaseKyrDataManager::ReloadRegister() {
    const bool loaded = Reload() && ReloadAll();
    if (Browser) Browser->OnRegisterReloaded();
    return loaded;
}

namespace {

// Leaves the entry when it names another record (a record is never taken for
// another one of the same ID).
template <typename Record>
void Unindex(std::unordered_map<int, Record*>& index, const Record& record) {
    const auto it = index.find(record.ID);
    if (it != index.end() && it->second == &record) index.erase(it);
}

}  // namespace

void CBaseKyrDataManager::IndexModel() {
    GroupIndex.clear();
    PersonIndex.clear();
    for (CKyrGroup& group : GroupList) IndexGroup(group);
}

// The first record of an ID in model order keeps the entry, as a walk of the
// model would find it.
void CBaseKyrDataManager::IndexGroup(CKyrGroup& group) {
    GroupIndex.emplace(group.ID, &group);
    for (CKyrPerson& member : group.Persons) PersonIndex.emplace(member.ID, &member);
}

CKyrPerson* CBaseKyrDataManager::AddMember(CKyrGroup& group, const CKyrPerson& person) {
    CKyrPerson* stored = group.AddPerson(person);
    PersonIndex.emplace(stored->ID, stored);
    return stored;
}

void CBaseKyrDataManager::UnindexPerson(const CKyrPerson& person) { Unindex(PersonIndex, person); }

CKyrGroup* CBaseKyrDataManager::FirstGroup() {
    if (GroupList.empty()) return nullptr;
    GroupCursor = std::next(GroupList.begin());
    return &GroupList.front();
}

CKyrGroup* CBaseKyrDataManager::NextGroup() {
    if (GroupCursor == GroupList.end()) return nullptr;
    return &*GroupCursor++;
}

// A new row takes the largest ID plus one, so a record of the model under the
// same ID is one that another program deleted and whose event has not come
// yet: it goes first, or two records would answer to one ID.
CKyrGroup* CBaseKyrDataManager::AddGroup(CKyrGroup& group) {
    ConnectionToSave();
    if (!GroupTable->Insert(group)) return nullptr;
    DropGroup(group.ID);
    CKyrGroup& stored = GroupList.emplace_back(group);
    for (auto& member : stored.Persons) member.SetGroup(&stored);
    IndexGroup(stored);
    return &stored;
}

bool CBaseKyrDataManager::UpdateGroup(CKyrGroup& group) {
    Change change(*this);
    return change.Active() && StillStored(group, 9211) && GroupTable->Update(group) &&
           UpdatedOneRow(platform::FormatStr(platform::LoadStr(9211), {group.Name})) && change.Commit();
}

void CBaseKyrDataManager::RemoveGroupFromModel(int id) {
    for (auto it = GroupList.begin(); it != GroupList.end();) {
        if (it->ID != id) {
            ++it;
            continue;
        }
        for (const auto& member : it->Persons) {
            ForgetPerson(member.ID);
            GonePersons.erase(member.ID);
            UnindexPerson(member);
        }
        GoneGroups.erase(id);
        Unindex(GroupIndex, *it);
        if (it == GroupCursor) ++GroupCursor;
        it = GroupList.erase(it);
    }
}

// A person that another program added to the group since the last poll is
// not in the model; deleting the group would leave it and its tests without a
// group, out of sight. Checked before anything is deleted and again under the
// write lock of the group's delete.
bool CBaseKyrDataManager::AllMembersInModel(const CKyrGroup& group) {
    std::vector<int> ids;
    const bool read = PersonTable->LoadPersonIds(group.ID, ids);
    const bool shown = read && std::all_of(ids.begin(), ids.end(), [&](int id) {
        const CKyrPerson* person = FindPerson(id);
        return person && person->Group == &group;
    });
    if (!shown)
        db::ReportToUser(
            platform::FormatStr(read ? platform::LoadStr(9205) : platform::LoadStr(9206), {group.Name}));
    return shown;
}

bool CBaseKyrDataManager::DeleteGroup(CKyrGroup* group) {
    if (!group || !StillStored(*group, 9211) || !AllMembersInModel(*group)) return false;
    std::vector<int> members;
    for (const auto& member : group->Persons) members.push_back(member.ID);
    for (const int id : members) {
        CKyrPerson* member = FindPerson(id);
        if (member && member->Group == group && !DeletePerson(member)) return false;
    }
    Change change(*this);
    if (!change.Active() || !StillStored(*group, 9211) || !AllMembersInModel(*group) || !GroupTable->Delete(*group))
        return false;
    const int id = group->ID;
    change.AfterCommit([this, id] { RemoveGroupFromModel(id); });
    return change.Commit();
}

CKyrGroup* CBaseKyrDataManager::FindGroup(int id) {
    const auto it = GroupIndex.find(id);
    return it == GroupIndex.end() ? nullptr : it->second;
}

bool CBaseKyrDataManager::FindMatchingGroup(CKyrGroup& group, const std::set<int>* taken) {
    for (CKyrGroup* g = FirstGroup(); g; g = NextGroup()) {
        if (taken && taken->contains(g->ID)) continue;
        if (g->Name == group.Name && g->ContactLastName == group.ContactLastName &&
            g->ContactFirstName == group.ContactFirstName) {
            group.SetID(g->ID);
            return true;
        }
    }
    return false;
}

int CBaseKyrDataManager::RowExists(const char* table, int id) {
    const int exists = db::RowExists(Database->GetHandle(), table, id);
    if (exists < 0) db::ReportWriteFailure(db::EngineErrorText(Database->GetHandle()));
    return exists;
}

bool CBaseKyrDataManager::StillStored(const char* table, int id, double created, const std::string& message,
                                      std::set<int>& gone) {
    const int stored = db::RowIsRecord(Database->GetHandle(), table, id, created);
    if (stored == 0) gone.insert(id);
    return StillStored(stored, message);
}

bool CBaseKyrDataManager::StillStored(int answer, const std::string& message) {
    if (answer < 0) db::ReportWriteFailure(db::EngineErrorText(Database->GetHandle()));
    if (answer == 0) db::ReportToUser(message);
    return answer == 1;
}

bool CBaseKyrDataManager::StillStored(const CKyrGroup& group, int message) {
    return StillStored("Groups", group.ID, group.Created, platform::FormatStr(platform::LoadStr(message), {group.Name}),
                       GoneGroups);
}

bool CBaseKyrDataManager::StillStored(const CKyrPerson& person) {
    return StillStored("Persons", person.ID, person.Created,
                       platform::FormatStr(platform::LoadStr(9210), {person.FirstName, person.LastName}),
                       GonePersons);
}

// The group is checked under the write lock of the insert: a person stored
// into a group that another program deleted would be out of sight for good,
// and one stored under a group ID another program took over would join its
// group. The group stays in the model (the caller may hold it) until the poll
// brings the other program's change.
CKyrPerson* CBaseKyrDataManager::AddPerson(CKyrPerson& person) {
    CKyrGroup* group = person.Group;
    if (!group) return nullptr;
    {
        Change change(*this);
        if (!change.Active()) return nullptr;
        if (!StillStored(*group, 9209)) {
            person.Group = nullptr;
            return nullptr;
        }
        if (!PersonTable->Insert(person) || !change.Commit()) return nullptr;
    }
    DropPerson(person.ID);  // as in AddGroup
    return AddMember(*group, person);
}

// An update that meets no row found the record deleted by another program.
bool CBaseKyrDataManager::UpdatedOneRow(const std::string& message) {
    if (sqlite3_changes(Database->GetHandle()) > 0) return true;
    db::ReportToUser(message);
    return false;
}

// The group is checked too: the row names it as the person's group.
bool CBaseKyrDataManager::UpdatePerson(CKyrPerson& person) {
    Change change(*this);
    return change.Active() && StillStored(person) && (!person.Group || StillStored(*person.Group, 9211)) &&
           PersonTable->Update(person) &&
           UpdatedOneRow(platform::FormatStr(platform::LoadStr(9210), {person.FirstName, person.LastName})) &&
           change.Commit();
}

void CBaseKyrDataManager::RemovePersonFromModel(int id) {
    ForgetPerson(id);
    GonePersons.erase(id);
    CKyrPerson* person = FindPerson(id);
    if (!person) return;
    UnindexPerson(*person);  // before the record is destroyed
    person->Group->RemovePerson(*person);
}

bool CBaseKyrDataManager::DeletePerson(CKyrPerson* person) {
    if (!person) return false;
    Change change(*this);
    if (!change.Active() || !StillStored(*person)) return false;
    if (!DeletePersonTests(*person) || !PersonTable->Delete(*person) || !DeletePersonLink(*person))
        return false;
    const int id = person->ID;
    change.AfterCommit([this, id] { RemovePersonFromModel(id); });
    return change.Commit();
}

CKyrPerson* CBaseKyrDataManager::FindPerson(int id) {
    const auto it = PersonIndex.find(id);
    return it == PersonIndex.end() ? nullptr : it->second;
}

bool CBaseKyrDataManager::FindMatchingPerson(CKyrPerson& person, const std::set<int>* taken) {
    const int groupId = person.Group ? person.Group->ID : person.GroupID;
    bool found = false;
    for (CKyrGroup* g = FirstGroup(); g && !found; g = NextGroup()) {
        if (g->ID != groupId) continue;
        for (CKyrPerson* m = g->GetFirstPerson(); m; m = g->GetNextPerson()) {
            if (taken && taken->contains(m->ID)) continue;
            if (m->LastName == person.LastName && m->FirstName == person.FirstName &&
                m->Sex == person.Sex && m->DateOfBirth == person.DateOfBirth) {
                person.SetID(m->ID);
                found = true;
                break;
            }
        }
    }
    return found;
}

int CBaseKyrDataManager::CountPersons(const CKyrGroup* group) { return PersonTable->CountPersons(group); }

void CBaseKyrDataManager::OnPersonInserted(int id) { RefreshPerson(id, true); }

// A delete event may be older than a record that took the freed ID since
// (the newest row deleted, a new one added before the poll): the row decides.
void CBaseKyrDataManager::OnPersonDeleted(int id) {
    if (FindPerson(id)) RefreshPerson(id, false);
}

// The record with the row's creation time is the one shown (as after our own
// insert); another one under the ID leaves the model. The row's person joins
// it at its insert event, which always follows: the row is newer than the
// record, and the log's place was noted before the record was read.
void CBaseKyrDataManager::RefreshPerson(int id, bool inserted) {
    const auto loaded = PersonTable->LoadPerson(id);
    if (const CKyrPerson* held = FindPerson(id)) {
        if (!Outdated("Persons", *held, loaded.get())) return;
        DropPerson(id);
    }
    if (!loaded || !inserted) return;
    CKyrGroup* group = FindGroup(loaded->GroupID);
    if (!group) return;
    loaded->SetGroup(group);
    ForgetPerson(id);
    CKyrPerson* stored = AddMember(*group, *loaded);
    if (Browser) Browser->OnPersonInserted(*stored);
}

void CBaseKyrDataManager::DropPerson(int id) {
    CKyrPerson* person = FindPerson(id);
    if (!person) return;
    if (Browser) Browser->OnPersonDeleted(*person);
    RemovePersonFromModel(id);
}

void CBaseKyrDataManager::OnPersonUpdated(int id) {
    CKyrPerson* person = FindPerson(id);
    if (!person) return;
    const auto loaded = PersonTable->LoadPerson(id);
    if (!loaded) return;
    CKyrGroup* group = FindGroup(loaded->GroupID);
    if (!group) return;
    person->CopyValues(*loaded);
    if (person->GroupID != loaded->GroupID) person->Group->MovePerson(group, person);
    if (Browser) Browser->OnPersonUpdated(*person);
}

void CBaseKyrDataManager::OnGroupInserted(int id) { RefreshGroup(id, true); }

void CBaseKyrDataManager::OnGroupDeleted(int id) {
    if (FindGroup(id)) RefreshGroup(id, false);
}

// As RefreshPerson.
void CBaseKyrDataManager::RefreshGroup(int id, bool inserted) {
    const auto loaded = GroupTable->LoadGroup(id);
    if (const CKyrGroup* held = FindGroup(id)) {
        if (!Outdated("Groups", *held, loaded.get())) return;
        DropGroup(id);
    }
    if (!loaded || !inserted) return;
    CKyrGroup& stored = GroupList.emplace_back(*loaded);
    IndexGroup(stored);
    if (Browser) Browser->OnGroupInserted(stored);
}

void CBaseKyrDataManager::DropGroup(int id) {
    CKyrGroup* group = FindGroup(id);
    if (!group) return;
    if (Browser) Browser->OnGroupDeleted(*group);
    RemoveGroupFromModel(id);
}

void CBaseKyrDataManager::OnGroupUpdated(int id) {
    CKyrGroup* group = FindGroup(id);
    if (!group) return;
    const auto loaded = GroupTable->LoadGroup(id);
    if (!loaded) return;
    group->CopyValues(*loaded);
    if (Browser) Browser->OnGroupUpdated(*group);
}
