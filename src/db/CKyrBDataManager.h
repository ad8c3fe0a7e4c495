#pragma once
// The application's data manager: the register of groups and persons (base
// class) plus the tests with their per-person cache, the bookkeeping of a file
// that several programs of the family share, the schema upgrade of older
// files, and the web link's tables and maps.
#include "db/CBaseKyrDataManager.h"
#include "db/CKyrBTestDataCtrl.h"
#include "db/CKyrPhaseDataCtrl.h"
#include "db/CKyrQuorvexLinkDataCtrl.h"
#include "db/CKyrResistanceDataCtrl.h"
#include "db/CKyrTestSegmentDataCtrl.h"
#include "db/CKyrTestrefDataCtrl.h"
#include "db/TestCache.h"

#include <cstdint>
#include <map>
#include <string>

class CKyrBDataManager;

class KyrDBEventListener : public DatabaseEventListener {
public:
    explicit KyrDBEventListener(CKyrBDataManager* manager) : Manager(manager) {}
    void HandleEvent(const DatabaseChange& change) override;
    CKyrBDataManager* Manager;  // not owned
};

class CKyrBDataManager : public CBaseKyrDataManager {
public:
    // Stamps the program's version into the file, makes sure this program's
    // test reference exists, creates missing tables, adds missing columns,
    // attaches the change-event hub to this file and loads links and caches.
    CKyrBDataManager(CaKyrBrowserEvents* browser, std::unique_ptr<CaKyrDatabase> database);
    ~CKyrBDataManager() override;

    // Refused (false, with a message) while another program's table still
    // holds tests of the person, or when that cannot be checked.
    bool DeletePersonTests(CKyrPerson& person) override;
    bool DeletePersonLink(CKyrPerson& person) override;
    bool ReloadAll() override;
    int CountTests(const CKyrGroup* group, const CKyrPerson* person) override;

    // One walk over a person's cached tests; the first call loads them.
    CKyrCompleteVavovuTest* FirstTest(CKyrPerson* person);
    CKyrCompleteVavovuTest* NextTest();
    // 1 loaded, -1 failed (shown). The tests of the group's next members not
    // read yet come with them (see the definition).
    int LoadPersonTests(CKyrPerson* person);
    int LoadAllTests();
    // Reads the tests of persons whose tests are not cached yet, about
    // `tests` of them per call, for the program to call while it waits for
    // the user: the first search then finds them in memory instead of reading
    // every person's tests. A read that fails ends it quietly (the next use
    // reads again and reports). False once every person has had its turn.
    bool PreloadTests(int tests);
    // Reads the test's segments, then their resistances and phase angles;
    // false when any of them could not be read.
    bool LoadTestDetails(CKyrCompleteVavovuTest& test);
    // The same for many tests at once, one query per detail table: the views
    // of a whole group or a long history read thousands of tests.
    bool LoadTestDetails(const std::vector<CKyrCompleteVavovuTest*>& tests);
    // Stores the test with its segment, resistance and phase rows in one
    // transaction and caches a copy (the person's older tests are loaded
    // first). Returns the cached copy, or null when nothing was stored. A
    // person that another program deleted (or whose ID it took over) is named
    // to the user and leaves the model at the next poll (the test's Person is
    // cleared and the person marked gone; the record stays valid meanwhile).
    CKyrCompleteVavovuTest* AddTest(CKyrCompleteVavovuTest& test);
    // Deletes the test's row and all its detail rows in one transaction, then
    // drops it from the cache. `test` may be the cached record itself. Refused,
    // with a message, when the row is no longer this test's.
    bool DeleteTest(CKyrCompleteVavovuTest& test);
    // Whether the file holds a test of the person with exactly this name.
    bool TestNameExists(const CKyrPerson* person, const std::string& name) const;
    bool FindMatchingTest(CKyrCompleteVavovuTest& test, CKyrPerson* person);
    CKyrCompleteVavovuTest* FindTestById(int id);

    // The program's version (empty for any other name).
    static std::string GetFileVersionString(const std::string& name);
    void EnsureTestReference();
    void UpgradeSchema();

    void OnTestInserted(int id);
    void OnTestDeleted(int id);

    // The web link's side.
    int LoadQuorvexLinks();
    // Stores the link; the link and the map entry of its member carry the
    // row's ID at once.
    bool AddQuorvexLink(CKyrQuorvexLink& link);
    bool DeleteQuorvexLink(const CKyrQuorvexLink& link);
    CKyrQuorvexLink* FindQuorvexLink(int memberId);
    bool FindQuorvexLinkByLocalId(int personId, CKyrQuorvexLink& link) const;
    CKyrQuorvexLink* FindQuorvexLinkById(int rowId);
    int LoadNetworkCache();
    int LoadNetworkSendCache();
    bool PutNetworkCacheItem(NetworkCacheItem& item);
    // As above, but a refusal of the file is not shown: `why` says it, in the
    // database's own words (empty when the table was not there to write).
    bool PutNetworkCacheItem(NetworkCacheItem& item, std::string& why);
    bool GetNetworkCacheItem(const std::string& key, NetworkCacheItem& item) const;
    bool RemoveNetworkCacheItem(const std::string& key);
    // An insert-only item under a key already stored is refused (false); the
    // item stored first stays in the table and the map.
    bool PutNetworkSendItem(NetworkCacheItem& item);
    bool PutNetworkSendItem(NetworkCacheItem& item, std::string& why);
    bool RemoveNetworkSendItem(const NetworkCacheItem& item);
    void OnQuorvexLinkInserted(int rowId);
    void OnQuorvexLinkDeleted(int rowId);

    static constexpr const char* kSoftware = "Nimbara Software";

    PersonTestCache TestCache;  // by person ID, and the walk of FirstTest / NextTest
    std::map<int, CKyrQuorvexLink> QuorvexLinks;  // by member ID
    std::map<std::string, NetworkCacheItem> NetworkCache;
    std::map<std::string, NetworkCacheItem> NetworkSendCache;
    // How often NetworkSendCache was read from the file: a read afresh may
    // bring writes that another station kept in it meanwhile.
    std::uint64_t NetworkSendCacheReads = 0;

protected:
    void ForgetPerson(int id) override;
    int ImportOldTests(COldDatabase& old, CKyrPerson& person, int& undated,
                       const std::function<void()>& testDone) override;
    int PrepareOldTests(COldDatabase& old, const std::list<CKyrGroup>& groups) override;

private:
    // Reads the person's tests into the cache; false when the table could not be read.
    bool ReadPersonTests(CKyrPerson* person);
    // The person's tests and those of the next unread members of its group.
    bool ReadTestsWithNextMembers(CKyrPerson* person);
    // Up to `count` members after the person in its group's list whose tests
    // have not been read; none for a person that is not the model's.
    std::vector<CKyrPerson*> UnreadMembersAfter(const CKyrPerson& person, std::size_t count);
    void CreateTables();
    void DeleteTables();
    void StampVersion();
    bool PersonStillStored(const CKyrCompleteVavovuTest& test, int personId);
    void RefreshTest(int id, bool inserted);
    // The test's row, then its segment rows with their resistances and phase
    // angles, inside the caller's transaction; false when any was refused.
    bool InsertTestRows(CKyrCompleteVavovuTest& test);
    // The segment, resistance and phase rows of a test ID.
    bool DeleteDetailRows(int id);
    bool DeleteTestRows(int id);
    void ClearCaches();

    std::unique_ptr<CKyrBTestDataCtrl> TestTable;
    std::unique_ptr<CKyrTestSegmentDataCtrl> SegmentTable;
    std::unique_ptr<CKyrVersionDataCtrl> VersionTable;
    std::unique_ptr<CKyrTestrefDataCtrl> TestrefTable;
    std::unique_ptr<CKyrResistanceDataCtrl> ResistanceTable;
    std::unique_ptr<CKyrPhaseDataCtrl> PhaseTable;
    std::unique_ptr<CKyrQuorvexLinkDataCtrl> LinkTable;
    std::unique_ptr<CKyrNetworkCacheDataCtrl> NetworkCacheTable;
    std::unique_ptr<CKyrNetworkCacheDataCtrl> NetworkSendCacheTable;
    std::unique_ptr<KyrDBEventListener> DBEventListener;
    std::vector<int> PreloadQueue;  // persons whose tests are still to read, the next one last
    bool PreloadQueued = false;
};
