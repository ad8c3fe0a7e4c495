#include "db/CKyrBDataManager.h"

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <algorithm>

#ifndef NIMBARA_FILE_VERSION
#define NIMBARA_FILE_VERSION ""
#endif

void KyrDBEventListener::HandleEvent(const DatabaseChange& change) {
    if (change.Table == DB_TABLE_VAVOVUTESTS) {
        if (change.Operation == DB_EVENT_INSERT) Manager->OnTestInserted(change.TableID);
        else if (change.Operation == DB_EVENT_DELETE) Manager->OnTestDeleted(change.TableID);
    } else if (change.Table == DB_TABLE_KYRQUORVEXLINKS) {
        if (change.Operation == DB_EVENT_INSERT) Manager->OnQuorvexLinkInserted(change.TableID);
        else if (change.Operation == DB_EVENT_DELETE) Manager->OnQuorvexLinkDeleted(change.TableID);
    }
}

CKyrBDataManager::CKyrBDataManager(CaKyrBrowserEvents* browser, std::unique_ptr<CaKyrDatabase> database)
    : CBaseKyrDataManager(browser, std::move(database)) {
    CreateTables();
    UpgradeSchema();
    auto& hub = DatabaseEvents::GetInstance();
    hub.Attach(Database.get(), LogSeenAtLoad);
    DBEventListener = std::make_unique<KyrDBEventListener>(this);
    for (const EventType type : {0x0301, 0x0303, 0x0401, 0x0403}) hub.AddListener(Database.get(), type, DBEventListener.get());
    LoadQuorvexLinks();
    LoadNetworkCache();
    LoadNetworkSendCache();
}

// The table objects, each creating its table when the file lacks it, with the
// version stamp and this program's test reference on the way.
void CKyrBDataManager::CreateTables() {
    VersionTable = std::make_unique<CKyrVersionDataCtrl>(Database.get());
    StampVersion();
    TestrefTable = std::make_unique<CKyrTestrefDataCtrl>(Database.get());
    EnsureTestReference();
    TestTable = std::make_unique<CKyrBTestDataCtrl>(Database.get());
    SegmentTable = std::make_unique<CKyrTestSegmentDataCtrl>(Database.get());
    ResistanceTable = std::make_unique<CKyrResistanceDataCtrl>(Database.get());
    PhaseTable = std::make_unique<CKyrPhaseDataCtrl>(Database.get());
    LinkTable = std::make_unique<CKyrQuorvexLinkDataCtrl>(Database.get());
    NetworkCacheTable = std::make_unique<CKyrNetworkCacheDataCtrl>("NetworkCache", Database.get());
    NetworkSendCacheTable = std::make_unique<CKyrNetworkCacheDataCtrl>("NetworkSendCache", Database.get());
}

CKyrBDataManager::~CKyrBDataManager() {
    DeleteTables();
    DatabaseEvents::GetInstance().RemoveListener(DBEventListener.get());
    ClearCaches();
}

void CKyrBDataManager::DeleteTables() {
    TestrefTable.reset();
    TestTable.reset();
    SegmentTable.reset();
    VersionTable.reset();
    ResistanceTable.reset();
    PhaseTable.reset();
    LinkTable.reset();
    NetworkCacheTable.reset();
    NetworkSendCacheTable.reset();
}

void CKyrBDataManager::ClearCaches() {
    TestCache.Clear();
    QuorvexLinks.clear();
    NetworkCache.clear();
    NetworkSendCache.clear();
}

// Without a version resource on this platform, the version is the one the
// program is built as.
std::string CKyrBDataManager::GetFileVersionString(const std::string& name) {
    return name == "FileVersion" ? NIMBARA_FILE_VERSION : "";
}

// The row of this program is written once; a file whose row could not be read
// is left alone rather than given a second row.
void CKyrBDataManager::StampVersion() {
    std::string stored;
    bool found = false;
    if (!VersionTable->GetVersion(kSoftware, stored, &found)) return;
    const std::string version = GetFileVersionString("FileVersion");
    if (!found) {
        VersionTable->Insert(kSoftware, version);
        return;
    }
    if (stored != version) VersionTable->Update(kSoftware, version);
}

void CKyrBDataManager::EnsureTestReference() {
    std::vector<CKyrTestref> refs;
    if (!TestrefTable->LoadAll(refs)) return;
    if (std::any_of(refs.begin(), refs.end(), [](const CKyrTestref& r) { return r.TableName == "VavovuTests"; }))
        return;
    CKyrTestref own;
    own.SetSoftware(kSoftware);
    own.SetTableName("VavovuTests");
    TestrefTable->Insert(own);
}

void CKyrBDataManager::UpgradeSchema() {
    TestTable->AddNewerColumns();
    ResistanceTable->AddNewerColumns();
}

bool CKyrBDataManager::ReloadAll() {
    DeleteTables();
    ClearCaches();
    CreateTables();
    return LoadAllTests() == 1 && LoadQuorvexLinks() == 1 && LoadNetworkCache() == 1 &&
           LoadNetworkSendCache() == 1;
}

int CKyrBDataManager::CountTests(const CKyrGroup* group, const CKyrPerson* person) {
    if (person) return TestTable->CountPersonTests(person);
    if (group) return TestTable->CountGroupTests(*group);
    return TestTable->CountPersonTests(nullptr);
}

namespace {

// Members whose tests are read along with those of the person asked for.
constexpr std::size_t kReadAhead = CKyrBTestDataCtrl::kBatchSize - 1;

}  // namespace

// A list asks for its members' tests one after another, and a read of its own
// for each would lock the shared file and run a statement every time: the
// next members' tests are read along, with one statement. When that read
// fails, the person's tests are read alone, and the others are left for their
// own turn, which reports them. A failed read is shown: the person's list
// must not look as if it had no tests.
int CKyrBDataManager::LoadPersonTests(CKyrPerson* person) {
    sqlite3* handle = Database->GetHandle();
    std::string reason = "no database connection";
    {
        db::ReadTransaction together(handle);
        if (person && ReadTestsWithNextMembers(person)) return 1;
        if (ReadPersonTests(person)) return 1;
        if (handle) reason = db::EngineErrorText(handle);  // before the end of the transaction replaces it
    }
    if (person)
        db::ReportToUser(platform::FormatStr(platform::LoadStr(9207), {person->FirstName, person->LastName, reason}));
    return -1;
}

bool CKyrBDataManager::ReadPersonTests(CKyrPerson* person) {
    TestList tests;
    if (!TestTable->LoadPersonTests(person, tests)) return false;
    TestCache.Put(person->ID, std::move(tests));
    return true;
}

bool CKyrBDataManager::ReadTestsWithNextMembers(CKyrPerson* person) {
    std::vector<CKyrPerson*> persons{person};
    for (CKyrPerson* next : UnreadMembersAfter(*person, kReadAhead)) persons.push_back(next);
    std::vector<TestList> tests;
    if (!TestTable->LoadTestsOf(persons, tests)) return false;
    for (std::size_t i = 0; i < persons.size(); ++i) TestCache.Put(persons[i]->ID, std::move(tests[i]));
    return true;
}

std::vector<CKyrPerson*> CKyrBDataManager::UnreadMembersAfter(const CKyrPerson& person, std::size_t count) {
    std::vector<CKyrPerson*> unread;
    CKyrGroup* group = FindGroup(person.GroupID);
    if (!group) return unread;
    auto member = std::find_if(group->Persons.begin(), group->Persons.end(),
                               [&](const CKyrPerson& m) { return &m == &person; });
    if (member == group->Persons.end()) return unread;
    for (++member; member != group->Persons.end() && unread.size() < count; ++member)
        if (!TestCache.Read(member->ID)) unread.push_back(&*member);
    return unread;
}

int CKyrBDataManager::LoadAllTests() {
    for (auto& group : GroupList)
        for (auto& member : group.Persons)
            if (!TestCache.Read(member.ID) && LoadPersonTests(&member) != 1) return -1;
    return 1;
}

bool CKyrBDataManager::PreloadTests(int tests) {
    if (!PreloadQueued) {
        PreloadQueued = true;
        for (auto group = GroupList.rbegin(); group != GroupList.rend(); ++group)
            for (auto member = group->Persons.rbegin(); member != group->Persons.rend(); ++member)
                PreloadQueue.push_back(member->ID);
    }
    db::ReadTransaction together(Database->GetHandle());
    for (int read = 0; !PreloadQueue.empty() && read < tests;) {
        CKyrPerson* person = FindPerson(PreloadQueue.back());
        PreloadQueue.pop_back();
        if (!person || TestCache.Read(person->ID)) continue;
        TestList loaded;
        if (!TestTable->LoadPersonTests(person, loaded)) {
            PreloadQueue.clear();
            break;
        }
        read += 1 + static_cast<int>(loaded.size());  // a person without tests costs a read too
        TestCache.Put(person->ID, std::move(loaded));
    }
    return !PreloadQueue.empty();
}

CKyrCompleteVavovuTest* CKyrBDataManager::FirstTest(CKyrPerson* person) {
    if (!person || (!TestCache.Read(person->ID) && LoadPersonTests(person) != 1)) {
        TestCache.EndWalk();
        return nullptr;
    }
    return TestCache.First(person->ID);
}

CKyrCompleteVavovuTest* CKyrBDataManager::NextTest() { return TestCache.Next(); }

bool CKyrBDataManager::LoadTestDetails(CKyrCompleteVavovuTest& test) {
    return SegmentTable->LoadSegments(test) && ResistanceTable->LoadResistances(test) &&
           PhaseTable->LoadPhases(test);
}

bool CKyrBDataManager::LoadTestDetails(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    const db::TestBatch batch(tests);
    return SegmentTable->LoadSegments(batch) && ResistanceTable->LoadResistances(batch) &&
           PhaseTable->LoadPhases(batch);
}

CKyrCompleteVavovuTest* CKyrBDataManager::AddTest(CKyrCompleteVavovuTest& test) {
    CKyrPerson* person = test.Person;
    const int personId = person ? person->ID : test.PersonID;
    // The person's older tests come first, so that the cache never holds a
    // part of a person's tests. A failed read does not stop the measurement
    // from being stored.
    const bool read = !person || TestCache.contains(personId) || LoadPersonTests(person) == 1;
    const int oldId = test.ID;
    const platform::TDateTime oldCreated = test.Created;
    bool personGone = false;
    bool stored = false;
    {
        Change change(*this);
        // A test of a person that another program deleted meanwhile would be
        // inherited by the next person given the freed ID, or land under the
        // person that already took it.
        if (change.Active()) personGone = !PersonStillStored(test, personId);
        stored = change.Active() && !personGone && InsertTestRows(test) && change.Commit();
    }
    if (!stored) {
        test.AssignID(oldId);
        test.Created = oldCreated;
        if (personGone) test.Person = nullptr;
        return nullptr;
    }
    TestCache.RemoveTest(test.ID);  // a test another program deleted, as in AddGroup
    // Else the list would hold this test alone and hide the older ones; the
    // copy read back makes way for the complete one.
    if (!read && LoadPersonTests(person) == 1) TestCache.RemoveTest(test.ID);
    return &TestCache.Append(personId, test);
}

// The new ID is one that no detail row refers to (db::FreeId): rows another
// program left behind never attach themselves to this test.
bool CKyrBDataManager::InsertTestRows(CKyrCompleteVavovuTest& test) {
    if (!TestTable->Insert(test)) return false;
    for (const int type : {4, 2, 3, 0, 1, 5}) {
        const SegmentPtr& segment = test.SegmentOfType(type);
        if (!segment) continue;
        if (!SegmentTable->Insert(test.ID, *segment) ||
            (segment->Resistance && !ResistanceTable->Insert(test.ID, segment->Type, *segment->Resistance)) ||
            (segment->Phase && !PhaseTable->Insert(test.ID, segment->Type, *segment->Phase)))
            return false;
    }
    return true;
}

// Whether the test's person is still the row under its ID. When not, the
// person is named to the user and marked gone; it stays in the model, valid
// for whoever holds it, until the poll brings the other program's change.
// False also when the row could not be read (shown).
bool CKyrBDataManager::PersonStillStored(const CKyrCompleteVavovuTest& test, int personId) {
    const CKyrPerson* person = test.Person ? test.Person : FindPerson(personId);
    if (!person) return RowExists("Persons", personId) == 1;
    const std::string message = platform::FormatStr(platform::LoadStr(9208), {person->FirstName, person->LastName});
    return StillStored("Persons", personId, person->Created, message, GonePersons);
}

bool CKyrBDataManager::DeleteDetailRows(int id) {
    return SegmentTable->DeleteTestRows(id) && ResistanceTable->DeleteTestRows(id) &&
           PhaseTable->DeleteTestRows(id);
}

bool CKyrBDataManager::DeleteTestRows(int id) {
    CKyrCompleteVavovuTest row;
    row.ID = id;
    return TestTable->Delete(row) && DeleteDetailRows(id);
}

// A test that is no longer the row under its ID leaves the cache with the
// poll's event.
bool CKyrBDataManager::DeleteTest(CKyrCompleteVavovuTest& test) {
    const int id = test.ID;  // `test` may be the cached record removed below
    Change change(*this);
    const std::string message = platform::FormatStr(platform::LoadStr(9213), {test.Name});
    if (!change.Active() || !StillStored(TestTable->HoldsTest(test), message) || !DeleteTestRows(id))
        return false;
    change.AfterCommit([this, id] { TestCache.RemoveTest(id); });
    return change.Commit();
}

bool CKyrBDataManager::DeletePersonTests(CKyrPerson& person) {
    const auto refuse = [&](const std::string& text) {
        db::ReportToUser(text);
        return false;
    };
    std::vector<CKyrTestref> refs;
    if (!TestrefTable->LoadAll(refs))
        return refuse(platform::FormatStr(platform::LoadStr(9204), {person.FirstName, person.LastName}));
    for (const auto& ref : refs) {
        if (ref.Software == kSoftware) continue;
        const std::optional<bool> has = TestrefTable->PersonHasTests(ref, person);
        if (!has)
            return refuse(platform::FormatStr(platform::LoadStr(9203),
                                              {person.FirstName, person.LastName, ref.Software}));
        if (*has)
            return refuse(platform::FormatStr(platform::LoadStr(9202),
                                              {person.FirstName, person.LastName, ref.Software}));
    }
    TestrefTable->PruneReferences(refs);
    // Every test row of the person in the file, cached or not, read under the
    // delete's lock: a row another program stores meanwhile under a freed test
    // ID for another person is not the person's.
    Change change(*this);
    if (!change.Active()) return false;
    std::vector<int> ids;
    if (!TestTable->LoadPersonTestIds(person.ID, ids))
        return refuse(platform::FormatStr(platform::LoadStr(9204), {person.FirstName, person.LastName}));
    for (const int id : ids)
        if (!DeleteTestRows(id)) return false;
    const int personId = person.ID;
    change.AfterCommit([this, personId, ids] {
        for (const int id : ids) TestCache.RemoveTest(id);
        ForgetPerson(personId);
    });
    return change.Commit();
}

void CKyrBDataManager::ForgetPerson(int id) { TestCache.RemovePerson(id); }

// The file decides, not the cache: the person's tests may never have been
// loaded, or another program may have stored one since. The cache answers only
// when the file cannot be read.
bool CKyrBDataManager::TestNameExists(const CKyrPerson* person, const std::string& name) const {
    if (!person) return false;
    const int stored = TestTable->HasTestNamed(person->ID, name);
    if (stored >= 0) return stored == 1;
    if (!TestCache.contains(person->ID)) return false;
    const TestList& tests = TestCache.at(person->ID);
    return std::any_of(tests.begin(), tests.end(), [&](const CKyrCompleteVavovuTest& t) { return t.Name == name; });
}

bool CKyrBDataManager::FindMatchingTest(CKyrCompleteVavovuTest& test, CKyrPerson* person) {
    for (CKyrCompleteVavovuTest* t = FirstTest(person); t; t = NextTest()) {
        if (t->Name == test.Name && t->Created == test.Created && t->Model == test.Model) {
            test.SetID(t->ID);
            return true;
        }
    }
    return false;
}

CKyrCompleteVavovuTest* CKyrBDataManager::FindTestById(int id) { return TestCache.FindTest(id); }

void CKyrBDataManager::OnTestInserted(int id) { RefreshTest(id, true); }

// As for persons: the event may be older than a test that took the freed ID.
void CKyrBDataManager::OnTestDeleted(int id) {
    if (FindTestById(id)) RefreshTest(id, false);  // else our own DeleteTest
}

// The cached test that the row still is (our own AddTest, or already loaded)
// stays; another one under the ID leaves the cache, and the row's test comes
// with its insert event (as in RefreshPerson). A row that cannot be read
// leaves the cache as it is.
void CKyrBDataManager::RefreshTest(int id, bool inserted) {
    const auto loaded = TestTable->LoadTest(id);
    if (const CKyrCompleteVavovuTest* held = FindTestById(id)) {
        if (TestTable->HoldsTest(*held) != 0) return;
        TestCache.RemoveTest(id);
        if (Browser) Browser->OnTestDeleted();
    }
    if (!loaded || !inserted) return;
    CKyrPerson* person = FindPerson(loaded->PersonID);
    if (!person) return;
    CKyrCompleteVavovuTest* stored = nullptr;
    if (!TestCache.contains(person->ID)) {
        // The person's tests were never loaded: load them all, the new one with them.
        if (LoadPersonTests(person) != 1) return;
        stored = FindTestById(id);
    }
    if (!stored) {
        loaded->SetPerson(person);
        stored = &TestCache.Append(person->ID, *loaded);
    }
    if (Browser) Browser->OnTestInserted(*stored);
}
