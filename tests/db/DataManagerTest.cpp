// The data manager on a real file shared with "another program" (a second
// connection): change events keep the model, the test cache and a recording
// browser in step; tests are written and deleted with all their detail rows;
// nothing in memory changes unless the file did.
#include "DbTestSupport.h"

#include "db/CKyrBDataManager.h"
#include "db/Sql.h"
#include "platform/Cp1252.h"
#include "support/StatementCount.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

class RecordingBrowser : public CaKyrBrowserEvents {
public:
    void OnGroupInserted(CKyrGroup& g) override { calls.push_back("GroupInserted " + g.Name); }
    void OnGroupDeleted(CKyrGroup& g) override { calls.push_back("GroupDeleted " + g.Name); }
    void OnGroupUpdated(CKyrGroup& g) override { calls.push_back("GroupUpdated " + g.Name); }
    void OnPersonInserted(CKyrPerson& p) override {
        calls.push_back("PersonInserted " + p.LastName + " in " + p.Group->Name);
    }
    void OnPersonDeleted(CKyrPerson& p) override { calls.push_back("PersonDeleted " + p.LastName); }
    void OnPersonUpdated(CKyrPerson& p) override {
        calls.push_back("PersonUpdated " + p.LastName + " in " + p.Group->Name);
    }
    void OnTestInserted(CKyrCompleteVavovuTest& t) override { calls.push_back("TestInserted " + t.Name); }
    void OnTestDeleted() override { calls.push_back("TestDeleted"); }
    void OnRegisterReloaded() override { calls.push_back("RegisterReloaded"); }
    std::vector<std::string> calls;
};

class DataManagerTest : public DbTest {
protected:
    // Opens the manager on the file (enciphered with the standard key unless
    // the test asks for a plain file, which Debian's sqlite3 shell can read).
    std::unique_ptr<CKyrBDataManager> OpenManager(bool plain = false, const std::string& name = "kyr.s3db",
                                                  CaKyrBrowserEvents* told = nullptr) {
        auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        if (!plain) database->SetKey(key.data(), static_cast<int>(key.size()));
        EXPECT_TRUE(database->Open(File(name)));
        EXPECT_TRUE(database->IsReadable());
        return std::make_unique<CKyrBDataManager>(told ? told : &browser, std::move(database));
    }
    OtherProgram Peer(bool plain = false) { return OtherProgram(File(), plain ? nullptr : &key); }
    void Poll() { DatabaseEvents::GetInstance().Poll(); }

    CKyrGroup* AddGroup(CKyrBDataManager& m, const std::string& name) {
        CKyrGroup g;
        g.SetName(name);
        return m.AddGroup(g);
    }
    CKyrPerson* AddPerson(CKyrBDataManager& m, CKyrGroup* g, const std::string& last) {
        CKyrPerson p(g);
        p.SetLastName(last);
        p.SetFirstName("Anna");
        p.SetSex("F");
        return m.AddPerson(p);
    }
    // A test of a segmental multi-frequency analyser: six segments, each with
    // resistances and a phase angle.
    static CKyrCompleteVavovuTest SegmentalTest(CKyrPerson* person, const std::string& name) {
        CKyrCompleteVavovuTest t(person);
        t.SetName(name);
        t.SetModel("VM-890");
        for (int type = 0; type < 6; ++type) {
            auto s = std::make_shared<CKyrSegmentVavovuTest>(&t);
            s->SetType(type);
            s->SetFatPercent(10.5f + type);
            s->SetImpedance(300 + type);
            s->SetResistance(std::make_shared<CKyrResistance>(s.get(), 1.f + type, 5, 50, 250, 500, 1000,
                                                              -1, -5, -50, -250, -500, -1000.f - type));
            s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 6.5f + type));
            t.SetSegmentOfType(type, s);
        }
        return t;
    }
    // A test with a trunk result alone, without resistances or phase angle.
    static CKyrCompleteVavovuTest TrunkTest(CKyrPerson* person, const std::string& name) {
        CKyrCompleteVavovuTest t(person);
        t.SetName(name);
        auto trunk = std::make_shared<CKyrSegmentVavovuTest>(&t);
        trunk->SetType(4);
        trunk->SetFatPercent(20.5f);
        t.SetSegmentOfType(4, trunk);
        return t;
    }
    // The detail rows of a TrunkTest as read back from the file: its own, no more.
    static void ExpectTrunkAlone(CKyrBDataManager& m, const CKyrCompleteVavovuTest& test) {
        CKyrCompleteVavovuTest check = test;
        check.SetSegmentOfType(4, nullptr);
        ASSERT_TRUE(m.LoadTestDetails(check));
        ASSERT_TRUE(check.TrunkSegment);
        EXPECT_FLOAT_EQ(check.TrunkSegment->FatPercent, 20.5f);
        EXPECT_FALSE(check.TrunkSegment->Resistance);
        EXPECT_FALSE(check.TrunkSegment->Phase);
        EXPECT_FALSE(check.RightLegSegment);
    }
    // The statement with which another program stores a test of a person.
    static std::string OtherProgramsTest(int id, int personId, const std::string& name) {
        return "INSERT INTO VavovuTests (ID, PersonID, Name) VALUES (" + std::to_string(id) + ", " +
               std::to_string(personId) + ", '" + name + "');";
    }
    std::string ShellCounts() {
        return RunShell(File(),
                        "SELECT (SELECT COUNT(*) FROM VavovuTests) || ' ' || (SELECT COUNT(*) FROM "
                        "VavovuTestSegments) || ' ' || (SELECT COUNT(*) FROM VavovuTestResistances) "
                        "|| ' ' || (SELECT COUNT(*) FROM VavovuTestPhaseAngles);")
            .output;
    }
    std::vector<std::string> CachedNames(CKyrBDataManager& m, CKyrPerson* p) {
        std::vector<std::string> names;
        for (auto* t = m.FirstTest(p); t; t = m.NextTest()) names.push_back(t->Name);
        return names;
    }

    std::vector<std::uint8_t> key = StandardKey();
    RecordingBrowser browser;
};

}  // namespace

TEST_F(DataManagerTest, SharedFileBookkeepingIsWrittenOnce) {
    OpenManager().reset();
    OpenManager().reset();
    OtherProgram peer = Peer();
    EXPECT_EQ(peer.Count("TestReferences"), 1);
    EXPECT_EQ(peer.Query("SELECT Software || '/' || TableName FROM TestReferences"),
              "Nimbara Software/VavovuTests");
    EXPECT_EQ(peer.Count("SoftwareVersion"), 1);
    const std::string version = CKyrBDataManager::GetFileVersionString("FileVersion");
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(peer.Query("SELECT Version FROM SoftwareVersion WHERE Software = 'Nimbara Software'"), version);
    for (const char* table : {"KyrQuorvexLinks", "NetworkCache", "NetworkSendCache", "VavovuTestSegments",
                              "VavovuTestResistances", "VavovuTestPhaseAngles", "Change_Log"})
        EXPECT_EQ(peer.Query(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + table + "'"), "1")
            << table;
    // An older version in the file is brought up to date, in its one row.
    ASSERT_TRUE(peer.Exec("UPDATE SoftwareVersion SET Version = '2.1'"));
    OpenManager().reset();
    EXPECT_EQ(peer.Count("SoftwareVersion"), 1);
    EXPECT_EQ(peer.Query("SELECT Version FROM SoftwareVersion"), version);
}

TEST_F(DataManagerTest, AnotherProgramsPersonAndTestAppearAfterOnePoll) {
    auto m = OpenManager();
    CKyrGroup* group = AddGroup(*m, "Frühsport");
    ASSERT_TRUE(group);
    Poll();
    EXPECT_TRUE(browser.calls.empty());  // our own insert is already in the model
    OtherProgram peer = Peer();
    // The other program writes its texts as Windows-1252, as the family does.
    ASSERT_TRUE(peer.Exec(platform::Utf8ToCp1252(
        "INSERT INTO Persons (ID, LastName, FirstName, GroupID, Sex) VALUES (1, 'Weiß', 'Eva', " +
        std::to_string(group->ID) + ", 'F');"
        "INSERT INTO VavovuTests (ID, PersonID, Name, Weight) VALUES (1, 1, 'Fremd', 61.5);")));
    Poll();
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"PersonInserted Weiß in Frühsport", "TestInserted Fremd"}));
    CKyrPerson* person = m->FindPerson(1);
    ASSERT_TRUE(person);
    ASSERT_EQ(m->TestCache.count(1), 1u);
    CKyrCompleteVavovuTest* test = m->FindTestById(1);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->Person, person);
    EXPECT_DOUBLE_EQ(test->Weight, 61.5);
    EXPECT_EQ(CachedNames(*m, person), std::vector<std::string>{"Fremd"});

    // The other program deletes the test, then the person.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = 1; DELETE FROM Persons WHERE ID = 1;"));
    Poll();
    EXPECT_EQ(browser.calls.back(), "PersonDeleted Weiß");
    EXPECT_EQ(browser.calls[2], "TestDeleted");
    EXPECT_EQ(m->FindPerson(1), nullptr);
    EXPECT_EQ(m->TestCache.count(1), 0u);
}

TEST_F(DataManagerTest, PersonMovedByAnotherProgram) {
    auto m = OpenManager();
    CKyrGroup* a = AddGroup(*m, "A");
    CKyrGroup* b = AddGroup(*m, "B");
    AddPerson(*m, b, "Erster");
    CKyrPerson* person = AddPerson(*m, a, "Wanderer");
    ASSERT_TRUE(person);
    CKyrCompleteVavovuTest t(person);
    t.SetName("vorher");
    ASSERT_TRUE(m->AddTest(t));
    Poll();
    browser.calls.clear();
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec(platform::Utf8ToCp1252("UPDATE Persons SET GroupID = " + std::to_string(b->ID) +
                                                 ", Town = 'Köln' WHERE ID = " + std::to_string(person->ID))));
    Poll();
    EXPECT_EQ(browser.calls, std::vector<std::string>{"PersonUpdated Wanderer in B"});
    EXPECT_TRUE(a->Persons.empty());
    ASSERT_EQ(b->Persons.size(), 2u);
    EXPECT_EQ(&b->Persons.front(), person);  // the same record, now first in B
    EXPECT_EQ(person->Group, b);
    EXPECT_EQ(person->GroupID, b->ID);
    EXPECT_EQ(person->Town, "Köln");
    EXPECT_EQ(CachedNames(*m, person), std::vector<std::string>{"vorher"});
}

// Another program's lock outlasts the read of the person's older tests but
// ends while the new test waits to be written: the test is stored, and the
// person's list holds the older tests as well, not the new one alone.
TEST_F(DataManagerTest, ATestStoredAfterAFailedReadLeavesTheOlderTestsListed) {
    int personId = 0;
    {
        auto m = OpenManager();
        CKyrPerson* p = AddPerson(*m, AddGroup(*m, "G"), "P");
        CKyrCompleteVavovuTest older(p);
        older.SetName("vorher");
        ASSERT_TRUE(m->AddTest(older));
        personId = p->ID;
    }
    auto m = OpenManager();
    CKyrPerson* p = m->FindPerson(personId);
    ASSERT_TRUE(p);
    ASSERT_EQ(m->TestCache.count(personId), 0u) << "tests are read when first needed";
    struct Lock {
        OtherProgram peer;
        int episodes = 0;
    } lock{Peer()};
    ASSERT_TRUE(lock.peer.Exec("BEGIN EXCLUSIVE"));
    // The first wait gives up at once; the second ends the other program's lock.
    sqlite3_busy_handler(m->GetDatabase()->GetHandle(), [](void* data, int count) {
        auto* l = static_cast<Lock*>(data);
        if (count > 0) return 1;
        if (++l->episodes == 1) return 0;
        l->peer.Exec("ROLLBACK");
        return 1;
    }, &lock);
    CKyrCompleteVavovuTest t(p);
    t.SetName("neu");
    ASSERT_TRUE(m->AddTest(t));
    EXPECT_EQ(lock.episodes, 2);
    EXPECT_EQ(CachedNames(*m, p), (std::vector<std::string>{"vorher", "neu"}));
    EXPECT_EQ(Peer().Count("VavovuTests"), 2);
}

TEST_F(DataManagerTest, OwnWritesComeBackWithoutChangingAnything) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    CKyrCompleteVavovuTest t = SegmentalTest(p, "T1");
    CKyrCompleteVavovuTest* stored = m->AddTest(t);
    ASSERT_TRUE(stored);
    Poll();
    EXPECT_TRUE(browser.calls.empty());
    EXPECT_EQ(m->TestCache.at(p->ID).size(), 1u);
    ASSERT_TRUE(m->DeleteTest(*stored));
    EXPECT_EQ(m->TestCache.count(p->ID), 0u);
    Poll();
    EXPECT_TRUE(browser.calls.empty());
}

TEST_F(DataManagerTest, TestIsWrittenAndDeletedWithAllItsDetailRows) {
    auto m = OpenManager(/*plain=*/true);
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    CKyrCompleteVavovuTest earlier(p);
    earlier.SetName("früher");
    ASSERT_TRUE(m->AddTest(earlier));
    CKyrCompleteVavovuTest t = SegmentalTest(p, "sechs Segmente");
    CKyrCompleteVavovuTest* stored = m->AddTest(t);
    ASSERT_TRUE(stored);
    EXPECT_EQ(t.ID, 2);
    EXPECT_EQ(stored->ID, 2);
    EXPECT_EQ(&m->TestCache.at(p->ID).back(), stored);
    EXPECT_EQ(ShellCounts(), "2 6 6 6\n");

    // The details read back into a copy, as the analysis views do.
    CKyrCompleteVavovuTest copy = *m->FindTestById(2);
    for (int type = 0; type < 6; ++type) copy.SetSegmentOfType(type, nullptr);
    ASSERT_TRUE(m->LoadTestDetails(copy));
    for (int type = 0; type < 6; ++type) {
        const SegmentPtr& s = copy.SegmentOfType(type);
        ASSERT_TRUE(s) << type;
        EXPECT_EQ(s->Type, type);
        EXPECT_FLOAT_EQ(s->FatPercent, 10.5f + type);
        EXPECT_EQ(s->Impedance, 300 + type);
        ASSERT_TRUE(s->Resistance && s->Phase);
        float r1, r5, r50, r250, r500, r1000, x1, x5, x50, x250, x500, x1000;
        s->Resistance->GetResistances(r1, r5, r50, r250, r500, r1000);
        s->Resistance->GetReactances(x1, x5, x50, x250, x500, x1000);
        EXPECT_FLOAT_EQ(r1, 1.f + type);
        EXPECT_FLOAT_EQ(r500, 500);
        EXPECT_FLOAT_EQ(x50, -50);
        EXPECT_FLOAT_EQ(x1000, -1000.f - type);
        EXPECT_FLOAT_EQ(s->Phase->Phase, 6.5f + type);
        EXPECT_EQ(s->Resistance->Segment, s.get());
    }

    // Deleting the cached test itself, whose details were never loaded.
    ASSERT_TRUE(m->DeleteTest(*m->FindTestById(2)));
    EXPECT_EQ(ShellCounts(), "1 0 0 0\n");
    EXPECT_EQ(CachedNames(*m, p), std::vector<std::string>{"früher"});
    // The freed ID goes to the next test, which finds no stale rows.
    CKyrCompleteVavovuTest plainTest(p);
    ASSERT_TRUE(m->AddTest(plainTest));
    EXPECT_EQ(plainTest.ID, 2);
    CKyrCompleteVavovuTest check = plainTest;
    ASSERT_TRUE(m->LoadTestDetails(check));
    EXPECT_FALSE(check.TrunkSegment);
    ASSERT_TRUE(m->DeleteTest(plainTest));
    ASSERT_TRUE(m->DeleteTest(*m->FirstTest(p)));
    EXPECT_EQ(ShellCounts(), "0 0 0 0\n");
    EXPECT_EQ(m->FirstTest(p), nullptr);
}

// A refused detail row takes the whole test back: no rows, no cache entry.
TEST_F(DataManagerTest, FailedWriteLeavesFileModelAndCacheAsTheyWere) {
    auto m = OpenManager(/*plain=*/true);
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    CKyrCompleteVavovuTest first(p);
    first.SetName("erster");
    ASSERT_TRUE(m->AddTest(first));
    {
        OtherProgram peer = Peer(true);
        ASSERT_TRUE(peer.Exec("CREATE TRIGGER no_phase BEFORE INSERT ON VavovuTestPhaseAngles "
                              "BEGIN SELECT RAISE(ABORT, 'Winkel abgelehnt'); END;"));
    }
    CKyrCompleteVavovuTest t = SegmentalTest(p, "abgelehnt");
    EXPECT_EQ(m->AddTest(t), nullptr);
    EXPECT_EQ(t.ID, 0);
    EXPECT_EQ(ShellCounts(), "1 0 0 0\n");
    EXPECT_EQ(CachedNames(*m, p), std::vector<std::string>{"erster"});
    ASSERT_FALSE(messages.recorder->texts.empty());
    EXPECT_NE(messages.recorder->texts.back().find("Winkel abgelehnt"), std::string::npos);

    // A person whose row cannot be deleted keeps its tests, in file and cache.
    {
        OtherProgram peer = Peer(true);
        ASSERT_TRUE(peer.Exec("CREATE TRIGGER keep BEFORE DELETE ON Persons BEGIN SELECT RAISE(ABORT, 'nein'); END;"));
    }
    EXPECT_FALSE(m->DeletePerson(p));
    EXPECT_EQ(ShellCounts(), "1 0 0 0\n");
    ASSERT_EQ(m->FindPerson(p->ID), p);
    EXPECT_EQ(CachedNames(*m, p), std::vector<std::string>{"erster"});

    // A group that cannot be stored never enters the model.
    {
        OtherProgram peer = Peer(true);
        ASSERT_TRUE(peer.Exec("CREATE TRIGGER no_group BEFORE INSERT ON Groups BEGIN SELECT RAISE(ABORT, 'nein'); END;"));
    }
    EXPECT_EQ(AddGroup(*m, "H"), nullptr);
    EXPECT_EQ(m->Groups().size(), 1u);
}

TEST_F(DataManagerTest, PersonWithAnotherProgramsTestsIsNotDeleted) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* keep = AddPerson(*m, g, "Behalten");
    CKyrPerson* free = AddPerson(*m, g, "Frei");
    for (CKyrPerson* p : {keep, free}) {
        CKyrCompleteVavovuTest t = SegmentalTest(p, "eigener");
        ASSERT_TRUE(m->AddTest(t));
    }
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TABLE OtherTests (ID integer primary key, PersonID integer);"
                          "INSERT INTO OtherTests VALUES (1, " + std::to_string(keep->ID) + ");"
                          "INSERT INTO TestReferences VALUES (2, 0, 'Andere Software', 'OtherTests');"
                          "INSERT INTO TestReferences VALUES (3, 0, 'Alte Software', 'GoneTests');"));
    EXPECT_FALSE(m->DeletePerson(keep));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              "Person 'Anna Behalten'\nhas test(s) in the 'Andere Software'.\n\nPlease first remove "
              "test(s) from the other software.");
    EXPECT_EQ(peer.Count("Persons"), 2);
    EXPECT_EQ(peer.Count("VavovuTests"), 2);
    EXPECT_EQ(peer.Count("VavovuTestSegments"), 12);
    EXPECT_EQ(m->FindPerson(keep->ID), keep);
    EXPECT_EQ(CachedNames(*m, keep).size(), 1u);

    // The other person goes with every row of its tests, cached or not.
    const int freeId = free->ID;
    ASSERT_TRUE(peer.Exec(OtherProgramsTest(9, freeId, "fremd eingetragen")));
    ASSERT_TRUE(m->DeletePerson(free));
    EXPECT_EQ(m->FindPerson(freeId), nullptr);
    EXPECT_EQ(peer.Query("SELECT COUNT(*) FROM VavovuTests WHERE PersonID = " + std::to_string(freeId)), "0");
    EXPECT_EQ(peer.Count("VavovuTestSegments"), 6);
    EXPECT_EQ(peer.Count("TestReferences"), 2);  // the reference to a vanished table is gone
    EXPECT_EQ(m->TestCache.count(freeId), 0u);
}

TEST_F(DataManagerTest, DeleteGroupStopsAtTheFirstRefusedPerson) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    AddPerson(*m, g, "A");
    CKyrPerson* b = AddPerson(*m, g, "B");
    AddPerson(*m, g, "C");
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TABLE OtherTests (ID integer, PersonID integer);"
                          "INSERT INTO OtherTests VALUES (1, " + std::to_string(b->ID) + ");"
                          "INSERT INTO TestReferences VALUES (2, 0, 'Andere Software', 'OtherTests');"));
    EXPECT_FALSE(m->DeleteGroup(g));
    ASSERT_EQ(m->Groups().size(), 1u);
    std::vector<std::string> left;
    for (const auto& p : g->Persons) left.push_back(p.LastName);
    EXPECT_EQ(left, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(peer.Count("Persons"), 2);
    EXPECT_EQ(peer.Count("Groups"), 1);
    ASSERT_TRUE(peer.Exec("DELETE FROM OtherTests"));
    EXPECT_TRUE(m->DeleteGroup(g));
    EXPECT_TRUE(m->Groups().empty());
    EXPECT_EQ(peer.Count("Persons"), 0);
}

// A person whose tests were never listed: adding a test loads the older ones
// first, so the cache never shows a part of the person's tests.
TEST_F(DataManagerTest, AddingATestLoadsThePersonsOlderTestsFirst) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec(OtherProgramsTest(1, p->ID, "alt")));
    CKyrCompleteVavovuTest t(p);
    t.SetName("neu");
    ASSERT_TRUE(m->AddTest(t));
    EXPECT_EQ(CachedNames(*m, p), (std::vector<std::string>{"alt", "neu"}));
    EXPECT_TRUE(m->TestNameExists(p, "alt"));
    EXPECT_FALSE(m->TestNameExists(p, "ALT"));
    CKyrCompleteVavovuTest probe;
    probe.SetName("neu");
    probe.SetCreated(t.Created);
    EXPECT_TRUE(m->FindMatchingTest(probe, p));
    EXPECT_EQ(probe.ID, t.ID);
    probe.SetCreated(t.Created + 0.5);
    EXPECT_FALSE(m->FindMatchingTest(probe, p));
    Poll();
    EXPECT_EQ(m->TestCache.at(p->ID).size(), 2u);  // the events add nothing twice
    EXPECT_EQ(m->CountTests(nullptr, p), 2);
    EXPECT_EQ(m->CountTests(g, nullptr), 2);
    EXPECT_EQ(m->CountTests(nullptr, nullptr), 2);
}

// A person removed by another program takes its cache entry along, so a new
// person given the same ID later does not inherit its tests.
TEST_F(DataManagerTest, ReusedPersonIdDoesNotInheritCachedTests) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "Alt");
    const int id = p->ID;
    CKyrCompleteVavovuTest t(p);
    ASSERT_TRUE(m->AddTest(t));
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests; DELETE FROM Persons;"));
    Poll();
    ASSERT_EQ(m->FindPerson(id), nullptr);
    CKyrPerson* fresh = AddPerson(*m, g, "Neu");
    ASSERT_EQ(fresh->ID, id);
    EXPECT_EQ(m->FirstTest(fresh), nullptr);
}

TEST_F(DataManagerTest, WebLinksAndCaches) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "Mitglied");
    CKyrQuorvexLink link;
    link.SetLocalId(p->ID);
    link.SetQuorvexId(4711);
    ASSERT_TRUE(m->AddQuorvexLink(link));
    EXPECT_GT(link.GetId(), 0);  // the ID at once, from the insert
    ASSERT_TRUE(m->FindQuorvexLink(4711));
    EXPECT_EQ(m->FindQuorvexLink(4711)->GetId(), link.GetId());
    CKyrQuorvexLink second;
    second.SetLocalId(p->ID);
    second.SetQuorvexId(815);
    ASSERT_TRUE(m->AddQuorvexLink(second));
    CKyrQuorvexLink found;
    ASSERT_TRUE(m->FindQuorvexLinkByLocalId(p->ID, found));
    EXPECT_EQ(found.GetQuorvexId(), 815);  // map order: the smaller member ID
    Poll();
    EXPECT_EQ(m->QuorvexLinks.size(), 2u);

    // Another program links a member; the event brings it in with its row ID.
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO KyrQuorvexLinks (LocalID, QuorvexID) VALUES (99, 5)"));
    Poll();
    ASSERT_TRUE(m->FindQuorvexLink(5));
    EXPECT_EQ(m->FindQuorvexLink(5)->GetId(), 3);
    ASSERT_TRUE(peer.Exec("DELETE FROM KyrQuorvexLinks WHERE ID = 3"));
    Poll();
    EXPECT_FALSE(m->FindQuorvexLink(5));

    // Deleting the person deletes both of its links.
    ASSERT_TRUE(m->DeletePerson(p));
    EXPECT_TRUE(m->QuorvexLinks.empty());
    EXPECT_EQ(peer.Count("KyrQuorvexLinks"), 0);

    NetworkCacheItem reply = NetworkCacheItem::Make("equipment", R"({"name":"Waage Łódź"})");
    ASSERT_TRUE(m->PutNetworkCacheItem(reply));
    NetworkCacheItem newer = NetworkCacheItem::Make("equipment", R"({"name":"zwei"})");
    newer.SetTimestamp(reply.Timestamp + 1);
    ASSERT_TRUE(m->PutNetworkCacheItem(newer));
    EXPECT_EQ(peer.Count("NetworkCache"), 1);
    NetworkCacheItem out;
    ASSERT_TRUE(m->GetNetworkCacheItem("equipment", out));
    EXPECT_EQ(out.GetValue(), R"({"name":"zwei"})");
    EXPECT_FALSE(m->GetNetworkCacheItem("other", out));

    NetworkCacheItem pending = NetworkCacheItem::Make("end_visit:12", R"({"a":"Łódź"})");
    pending.SetInsertOnly(true);
    ASSERT_TRUE(m->PutNetworkSendItem(pending));
    NetworkCacheItem duplicate = NetworkCacheItem::Make("end_visit:12", "{}");
    duplicate.SetInsertOnly(true);
    EXPECT_FALSE(m->PutNetworkSendItem(duplicate));  // refused: the first item stays
    EXPECT_EQ(m->NetworkSendCache.at("end_visit:12").GetValue(), R"({"a":"Łódź"})");
    EXPECT_EQ(peer.Query("SELECT Value FROM NetworkSendCache"), R"({"a":"Łódź"})");
    EXPECT_TRUE(messages.recorder->texts.empty());

    // A second manager on the file reads the stores back as they were written.
    m.reset();
    auto again = OpenManager();
    EXPECT_EQ(again->NetworkSendCache.at("end_visit:12").GetValue(), R"({"a":"Łódź"})");
    ASSERT_TRUE(again->GetNetworkCacheItem("equipment", out));
    EXPECT_EQ(out.GetValue(), R"({"name":"zwei"})");
    EXPECT_DOUBLE_EQ(out.GetTimestamp(), reply.Timestamp);  // an update keeps the first time stamp
    ASSERT_TRUE(again->RemoveNetworkSendItem(pending));
    EXPECT_FALSE(again->RemoveNetworkSendItem(pending));
    EXPECT_EQ(peer.Count("NetworkSendCache"), 0);
}

// An older file: the resistance table lacks its four newer columns. The
// manager appends them in order and fills the old rows with the no-value mark.
TEST_F(DataManagerTest, OlderFileGetsAllNewerColumns) {
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(db, File(), key));
        ASSERT_TRUE(db::ExecSql(db.GetHandle(),
                                "CREATE TABLE VavovuTestResistances ( TestID integer, Type integer, r5KHz "
                                "double, r50KHz double, r250KHz double, r500KHz double, x5KHz double, x50KHz "
                                "double, x250KHz double, x500KHz double);"
                                "INSERT INTO VavovuTestResistances VALUES (1, 4, 5, 50, 250, 500, -5, -50, -250, -500);"
                                "CREATE TABLE VavovuTestSegments ( TestID integer, Type integer, FatPercent double, "
                                "FatMass double, FFM double, MuscleMass double, FatPercentScore integer, "
                                "MuscleMassScore integer, Impedance integer);"
                                "INSERT INTO VavovuTestSegments (TestID, Type) VALUES (1, 4), (1, 7);"
                                "INSERT INTO VavovuTestResistances (TestID, Type) VALUES (1, 5);"));
    }
    auto m = OpenManager();
    OtherProgram peer = Peer();
    std::string columns;
    for (int cid = 10; cid < 14; ++cid)
        columns += peer.Query("SELECT name FROM pragma_table_info('VavovuTestResistances') WHERE cid = " +
                              std::to_string(cid)) + " ";
    EXPECT_EQ(columns, "r1KHz r1000KHz x1KHz x1000KHz ");
    EXPECT_EQ(peer.Query("SELECT name FROM pragma_table_info('VavovuTests') WHERE cid = 44"), "FatLoseGain");

    CKyrCompleteVavovuTest old;
    old.SetID(1);
    ASSERT_TRUE(m->LoadTestDetails(old));
    ASSERT_TRUE(old.TrunkSegment);
    EXPECT_FALSE(old.BothLegsSegment);  // its resistance row has no segment to go with
    ASSERT_TRUE(old.TrunkSegment->Resistance);
    const CKyrResistance& r = *old.TrunkSegment->Resistance;
    EXPECT_FLOAT_EQ(r.r5KHz, 5);
    EXPECT_FLOAT_EQ(r.x500KHz, -500);
    EXPECT_FLOAT_EQ(r.r1KHz, -999);
    EXPECT_FLOAT_EQ(r.x1000KHz, -999);
    EXPECT_FALSE(old.TrunkSegment->Phase);
}

TEST_F(DataManagerTest, ReloadGivesANewModelAndCache) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    CKyrCompleteVavovuTest t(p);
    ASSERT_TRUE(m->AddTest(t));
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (50, 'Außen');"
                          "INSERT INTO Persons (ID, LastName, GroupID) VALUES (50, 'X', 50);"
                          "INSERT INTO VavovuTests (ID, PersonID) VALUES (50, 50);"));
    ASSERT_TRUE(m->Reload());
    ASSERT_TRUE(m->ReloadAll());
    EXPECT_EQ(m->Groups().size(), 2u);
    EXPECT_EQ(m->TestCache.size(), 2u);
    CKyrPerson* x = m->FindPerson(50);
    ASSERT_TRUE(x);
    EXPECT_EQ(m->FirstTest(x)->Person, x);
    EXPECT_EQ(peer.Count("TestReferences"), 1);
    EXPECT_EQ(peer.Count("SoftwareVersion"), 1);
}

// The other program's table cannot be read here (its module is unknown to this
// engine): not knowing is no licence to delete.
TEST_F(DataManagerTest, PersonIsNotDeletedWhenTheOtherTableCannotBeChecked) {
    auto m = OpenManager(/*plain=*/true);
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "Vorsicht");
    CKyrCompleteVavovuTest t(p);
    ASSERT_TRUE(m->AddTest(t));
    const ShellResult made = RunShell(File(), "CREATE VIRTUAL TABLE OtherTests USING fts4(PersonID);"
                                              "INSERT INTO TestReferences VALUES (2, 0, 'Andere Software', 'OtherTests');");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_FALSE(m->DeletePerson(p));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              "Die Person 'Anna Vorsicht' wurde nicht gelöscht: Es konnte nicht geprüft werden, ob die "
              "Software 'Andere Software' noch Tests dieser Person enthält.");
    EXPECT_EQ(ShellCounts(), "1 0 0 0\n");
    EXPECT_EQ(m->FindPerson(p->ID), p);
}

// Detail rows that another program left without their test row: the next
// test takes an ID they do not name and shows only its own; theirs stay.
TEST_F(DataManagerTest, OrphanDetailRowsDoNotAttachToTheNextTestOfTheirId) {
    auto m = OpenManager(/*plain=*/true);
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    {
        OtherProgram peer = Peer(true);
        ASSERT_TRUE(peer.Exec("INSERT INTO VavovuTestSegments (TestID, Type, FatPercent) VALUES (1, 4, 99), (1, 0, 98);"
                              "INSERT INTO VavovuTestResistances (TestID, Type, r50KHz) VALUES (1, 4, 777);"
                              "INSERT INTO VavovuTestPhaseAngles VALUES (1, 4, 7.7);"));
    }
    CKyrCompleteVavovuTest t = TrunkTest(p, "neu");
    ASSERT_TRUE(m->AddTest(t));
    ASSERT_EQ(t.ID, 2);
    EXPECT_EQ(ShellCounts(), "1 3 1 1\n");
    ExpectTrunkAlone(*m, t);
}

// Readers take the columns by position: when one newer column cannot be added,
// none after it may be, or the later ones would take its place for good.
TEST_F(DataManagerTest, FailedUpgradeKeepsTheColumnOrder) {
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(db, File(), key));
        ASSERT_TRUE(db::ExecSql(
            db.GetHandle(),
            "CREATE TABLE VavovuTestResistances ( TestID integer, Type integer, r5KHz double, r50KHz double, "
            "r250KHz double, r500KHz double, x5KHz double, x50KHz double, x250KHz double, x500KHz double);"
            "INSERT INTO VavovuTestResistances VALUES (1, 4, 5, 50, 250, 500, -5, -50, -250, -500);"
            // Refuses filling the old rows once r1000KHz exists, as a write that fails would.
            "CREATE TRIGGER trap BEFORE UPDATE ON VavovuTestResistances WHEN EXISTS (SELECT 1 FROM "
            "pragma_table_info('VavovuTestResistances') WHERE name = 'r1000KHz') BEGIN SELECT RAISE(ABORT, "
            "'gesperrt'); END;"));
    }
    const auto columns = [&] {
        OtherProgram peer = Peer();
        return peer.Query("SELECT group_concat(name, ' ') FROM pragma_table_info('VavovuTestResistances') "
                          "WHERE cid >= 10");
    };
    OpenManager().reset();
    EXPECT_EQ(columns(), "r1KHz");
    {
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec("DROP TRIGGER trap"));
    }
    OpenManager().reset();
    EXPECT_EQ(columns(), "r1KHz r1000KHz x1KHz x1000KHz");
}

// Tests that leave the cache while a walk over them is under way: the walk
// goes on with the tests that are left and never touches a removed one.
TEST_F(DataManagerTest, WalkSurvivesTestsRemovedUnderIt) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    for (const char* name : {"T1", "T2", "T3"}) {
        CKyrCompleteVavovuTest t(p);
        t.SetName(name);
        ASSERT_TRUE(m->AddTest(t));
    }
    Poll();
    OtherProgram peer = Peer();
    ASSERT_EQ(m->FirstTest(p)->Name, "T1");
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE Name = 'T2'"));
    Poll();
    CKyrCompleteVavovuTest* next = m->NextTest();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Name, "T3");
    EXPECT_EQ(m->NextTest(), nullptr);

    // The person's list goes and a new one comes while the walk is at its end.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE Name <> 'T3'"));
    Poll();
    ASSERT_EQ(m->FirstTest(p)->Name, "T3");
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests;" + OtherProgramsTest(9, p->ID, "T9")));
    Poll();
    EXPECT_EQ(m->NextTest(), nullptr);
    EXPECT_EQ(CachedNames(*m, p), std::vector<std::string>{"T9"});
}

// Another program has just added a person to the group, and no poll has
// brought it into the model yet: deleting the group would leave that person
// and its tests without a group, out of sight for good.
TEST_F(DataManagerTest, GroupWithAPersonTheModelLacksIsNotDeleted) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "Abend");
    AddPerson(*m, g, "Sichtbar");
    Poll();
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO Persons (ID, LastName, FirstName, GroupID) VALUES (50, 'Neu', 'Nina', " +
                          std::to_string(g->ID) + ")"));
    EXPECT_FALSE(m->DeleteGroup(g));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("'Abend'"), std::string::npos) << messages.recorder->texts[0];
    EXPECT_EQ(peer.Count("Persons"), 2);
    EXPECT_EQ(peer.Count("Groups"), 1);
    ASSERT_EQ(m->Groups().size(), 1u);
    EXPECT_EQ(g->Persons.size(), 1u);

    Poll();  // now the model shows the new person, and the group can go
    EXPECT_TRUE(m->DeleteGroup(g));
    EXPECT_EQ(peer.Count("Persons"), 0);
    EXPECT_EQ(peer.Count("Groups"), 0);
    EXPECT_TRUE(m->Groups().empty());
}

// The web link sends a stored test only with its details; details that could
// not be read must not pass for a test without any.
TEST_F(DataManagerTest, UnreadableDetailsAreAFailure) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    CKyrCompleteVavovuTest t = SegmentalTest(p, "T");
    ASSERT_TRUE(m->AddTest(t));
    CKyrCompleteVavovuTest copy = *m->FindTestById(t.ID);
    ASSERT_TRUE(m->LoadTestDetails(copy));
    EXPECT_TRUE(copy.TrunkSegment);
    {
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec("DROP TABLE VavovuTestPhaseAngles"));
    }
    CKyrCompleteVavovuTest again = *m->FindTestById(t.ID);
    EXPECT_FALSE(m->LoadTestDetails(again));
    EXPECT_FALSE(m->LoadTestDetails(std::vector<CKyrCompleteVavovuTest*>{&again}));
    m->GetDatabase()->Close();
    CKyrCompleteVavovuTest closed = *m->FindTestById(t.ID);
    EXPECT_FALSE(m->LoadTestDetails(closed));
}

// Tests that cannot be read must not pass for a person without tests.
TEST_F(DataManagerTest, UnreadableTestsAreReportedNotShownAsNone) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "Huber");
    {
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec(OtherProgramsTest(1, p->ID, "gemessen")));
        ASSERT_TRUE(peer.Exec("ALTER TABLE VavovuTests RENAME TO VavovuTestsGone"));
    }
    EXPECT_EQ(m->FirstTest(p), nullptr);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("Anna Huber"), std::string::npos) << messages.recorder->texts[0];
    EXPECT_NE(messages.recorder->texts[0].find("no such table"), std::string::npos) << messages.recorder->texts[0];
}

// The measurement dialog holds the poll while it is open; meanwhile another
// program deletes the person. The test must not be stored for the ID that the
// next new person will be given, and the stranger's record must go.
TEST_F(DataManagerTest, NothingIsStoredForRecordsAnotherProgramDeleted) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "Reha");
    CKyrGroup* gone = AddGroup(*m, "Alt");
    CKyrPerson* p = AddPerson(*m, g, "Huber");
    CKyrPerson* q = AddPerson(*m, g, "Maier");
    const int pId = p->ID, qId = q->ID, goneId = gone->ID;
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(pId) +
                          "; DELETE FROM Groups WHERE ID = " + std::to_string(goneId)));

    CKyrCompleteVavovuTest t = SegmentalTest(p, "Messung");
    EXPECT_EQ(m->AddTest(t), nullptr);
    EXPECT_EQ(t.Person, nullptr);
    EXPECT_EQ(peer.Count("VavovuTests"), 0);
    EXPECT_EQ(peer.Count("VavovuTestSegments"), 0);

    CKyrPerson newcomer(gone);
    newcomer.SetLastName("Neu");
    EXPECT_EQ(m->AddPerson(newcomer), nullptr);
    EXPECT_EQ(peer.Count("Persons"), 1);
    // The caller may still hold them: they leave the model with the next poll.
    EXPECT_EQ(m->FindPerson(pId), p);
    EXPECT_EQ(m->FindGroup(goneId), gone);
    EXPECT_TRUE(m->IsGone(*p) && m->IsGone(*gone));

    CKyrPerson edited = *q;
    edited.SetLastName("Maier-Huber");
    CKyrGroup renamed;
    renamed.CopyValues(*g);
    renamed.SetName("Reha 2");
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(q->ID) +
                          "; DELETE FROM Groups WHERE ID = " + std::to_string(g->ID)));
    EXPECT_FALSE(m->UpdatePerson(edited));
    EXPECT_FALSE(m->UpdateGroup(renamed));

    EXPECT_EQ(messages.recorder->texts,
              (std::vector<std::string>{
                  "Der Test wurde nicht gespeichert: Die Person 'Anna Huber' wurde inzwischen von einem "
                  "anderen Programm gelöscht.",
                  "Die Person wurde nicht gespeichert: Die Gruppe 'Alt' wurde inzwischen von einem anderen "
                  "Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Person 'Anna Maier-Huber' wurde inzwischen von "
                  "einem anderen Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Gruppe 'Reha 2' wurde inzwischen von einem "
                  "anderen Programm gelöscht."}));
    EXPECT_TRUE(browser.calls.empty());

    // The next records take the freed IDs: a record still in the model under
    // such an ID is gone from the file and goes first. The next person starts
    // without tests, and the delete events that follow remove nothing more.
    CKyrPerson* next = nullptr;
    {
        CKyrGroup fresh;
        fresh.SetName("Neu");
        CKyrGroup* ng = m->AddGroup(fresh);
        next = AddPerson(*m, ng, "Später");
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(next->ID, pId);
    EXPECT_EQ(m->FirstTest(next), nullptr);
    EXPECT_EQ(browser.calls, std::vector<std::string>{"GroupDeleted Reha"});
    Poll();
    EXPECT_EQ(m->FindPerson(pId), next);
    EXPECT_EQ(m->FindPerson(qId), nullptr);
    EXPECT_EQ(m->FindGroup(goneId), nullptr);
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"GroupDeleted Reha", "GroupDeleted Alt"}));
}

// Deleting the newest record and adding one before the next poll gives the new
// one the freed ID; the old delete event must not free the new record, whose
// pointer the caller holds (under AddressSanitizer a use after free).
TEST_F(DataManagerTest, OldDeleteEventSparesTheRecordThatReusedTheId) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "Stamm");
    CKyrPerson* p = AddPerson(*m, g, "Stamm");
    CKyrCompleteVavovuTest first = SegmentalTest(p, "erste");
    ASSERT_TRUE(m->AddTest(first));
    Poll();

    CKyrGroup* oldGroup = AddGroup(*m, "Alt");
    CKyrPerson* oldPerson = AddPerson(*m, g, "Alt");
    CKyrCompleteVavovuTest oldTest = SegmentalTest(p, "alt");
    CKyrCompleteVavovuTest* stored = m->AddTest(oldTest);
    ASSERT_TRUE(stored);
    const int groupId = oldGroup->ID, personId = oldPerson->ID, testId = stored->ID;
    ASSERT_TRUE(m->DeleteTest(*stored));
    ASSERT_TRUE(m->DeletePerson(oldPerson));
    ASSERT_TRUE(m->DeleteGroup(oldGroup));

    CKyrGroup* newGroup = AddGroup(*m, "Neu");
    CKyrPerson* newPerson = AddPerson(*m, g, "Neu");
    CKyrCompleteVavovuTest newTest = SegmentalTest(p, "neu");
    CKyrCompleteVavovuTest* newStored = m->AddTest(newTest);
    ASSERT_TRUE(newGroup && newPerson && newStored);
    ASSERT_EQ(newGroup->ID, groupId);
    ASSERT_EQ(newPerson->ID, personId);
    ASSERT_EQ(newStored->ID, testId);

    Poll();
    EXPECT_TRUE(browser.calls.empty()) << browser.calls.front();
    EXPECT_EQ(m->FindGroup(groupId), newGroup);
    EXPECT_EQ(m->FindPerson(personId), newPerson);
    EXPECT_EQ(m->FindTestById(testId), newStored);
    EXPECT_EQ(newGroup->Name, "Neu");
    EXPECT_EQ(newPerson->LastName, "Neu");
    EXPECT_EQ(newStored->Name, "neu");
    EXPECT_EQ(CachedNames(*m, p), (std::vector<std::string>{"erste", "neu"}));

    // A delete by another program still takes the record out.
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(personId)));
    Poll();
    EXPECT_EQ(m->FindPerson(personId), nullptr);
    EXPECT_EQ(browser.calls, std::vector<std::string>{"PersonDeleted Neu"});
}

// A register read in part would show members as gone and have them entered
// again: a failed read names the table and the engine's reason, and the model
// keeps what it had.
TEST_F(DataManagerTest, UnreadableRegisterIsReportedNotShownAsEmpty) {
    int personsRoot = 0;
    {
        auto m = OpenManager();
        CKyrGroup* g = AddGroup(*m, "G");
        AddPerson(*m, g, "Huber");
        AddPerson(*m, g, "Maier");
        personsRoot = std::stoi(Peer().Query("SELECT rootpage FROM sqlite_master WHERE name = 'Persons'"));
    }
    // A lock held by another program past the busy handler's patience.
    {
        auto m = OpenManager();
        CKyrGroup* g = m->FirstGroup();
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Persons.size(), 2u);
        CKyrPerson* huber = m->FindPerson(g->Persons.front().ID);
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec("BEGIN EXCLUSIVE"));
        sqlite3_busy_handler(m->GetDatabase()->GetHandle(), nullptr, nullptr);
        EXPECT_FALSE(m->Reload());
        ASSERT_TRUE(peer.Exec("ROLLBACK"));
        ASSERT_FALSE(messages.recorder->texts.empty());
        const std::string& text = messages.recorder->texts.back();
        EXPECT_NE(text.find("database is locked"), std::string::npos) << text;
        EXPECT_NE(text.find("konnte nicht gelesen werden"), std::string::npos) << text;
        EXPECT_EQ(m->FirstGroup(), g);
        EXPECT_EQ(m->FindPerson(huber->ID), huber);
        EXPECT_EQ(g->Persons.size(), 2u);
    }
    // A damaged page of the Persons table.
    messages.recorder->texts.clear();
    {
        std::FILE* f = std::fopen(File().c_str(), "r+b");
        ASSERT_TRUE(f);
        std::fseek(f, static_cast<long>(personsRoot - 1) * 1024, SEEK_SET);
        const std::vector<char> garbage(1024, 0x5a);
        std::fwrite(garbage.data(), 1, garbage.size(), f);
        std::fclose(f);
    }
    auto m = OpenManager();
    EXPECT_EQ(m->FirstGroup(), nullptr);  // no group shown without its members
    const auto& texts = messages.recorder->texts;
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.starts_with("Die Tabelle 'Persons' konnte nicht gelesen werden:\n") &&
               t.find("malformed") != std::string::npos;
    })) << texts.front();
}

// The change log drops rows older than a day, read or not (the poll pauses
// while a dialog is open). Missed rows make the register be read afresh;
// rows dropped after they were read change nothing.
TEST_F(DataManagerTest, LogRowsDroppedUnreadReloadTheRegister) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    AddPerson(*m, g, "Huber");
    Poll();
    OtherProgram peer = Peer();
    const std::string ageLog = "UPDATE Change_Log SET TimeStamp = julianday('now', '-2 days');";
    const std::string group = std::to_string(g->ID);

    // Only rows already read are dropped: the new row is an ordinary event.
    ASSERT_TRUE(peer.Exec(ageLog + "INSERT INTO Persons (ID, LastName, GroupID) VALUES (50, 'Eins', " + group + ")"));
    Poll();
    EXPECT_EQ(browser.calls, std::vector<std::string>{"PersonInserted Eins in G"});

    // A row never read is dropped with them: the register is read again.
    browser.calls.clear();
    ASSERT_TRUE(peer.Exec("INSERT INTO Persons (ID, LastName, GroupID) VALUES (51, 'Zwei', " + group + ");" +
                          ageLog + "INSERT INTO Groups (ID, Name) VALUES (60, 'Neu');"));
    ASSERT_EQ(peer.Count("Change_Log"), 1);
    Poll();
    EXPECT_EQ(browser.calls, std::vector<std::string>{"RegisterReloaded"});
    ASSERT_TRUE(m->FindPerson(51));
    EXPECT_EQ(m->FindPerson(51)->LastName, "Zwei");
    EXPECT_TRUE(m->FindGroup(60));
    browser.calls.clear();
    Poll();
    EXPECT_TRUE(browser.calls.empty());
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = 51"));
    Poll();
    EXPECT_EQ(browser.calls, std::vector<std::string>{"PersonDeleted Zwei"});
}

// A message box from inside a write transaction would keep the shared file
// locked for as long as it is open: every message of the data manager is
// shown once the other program can write again.
TEST_F(DataManagerTest, MessagesAreShownOnlyOnceTheFileIsUnlocked) {
    struct LockProbe : platform::MessageBoxService {
        platform::MbResult Show(const std::string& text, const std::string&, platform::MbButtons,
                                platform::MbIcon) override {
            OtherProgram other(file, key);
            sqlite3_busy_timeout(other.db, 0);
            const bool writable = other.Exec("BEGIN IMMEDIATE") && other.Exec("ROLLBACK");
            unlocked.push_back(writable);
            texts.push_back(text);
            return platform::MbResult::Ok;
        }
        std::string file;
        const std::vector<std::uint8_t>* key = nullptr;
        std::vector<bool> unlocked;
        std::vector<std::string> texts;
    };
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* keep = AddPerson(*m, g, "Behalten");
    CKyrPerson* gone = AddPerson(*m, g, "Weg");
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TABLE OtherTests (ID integer primary key, PersonID integer);"
                          "INSERT INTO OtherTests VALUES (1, " + std::to_string(keep->ID) + ");"
                          "INSERT INTO TestReferences VALUES (2, 0, 'Andere Software', 'OtherTests');"
                          "DELETE FROM Persons WHERE ID = " + std::to_string(gone->ID) + ";"
                          "CREATE TRIGGER refuse BEFORE INSERT ON VavovuTestPhaseAngles "
                          "BEGIN SELECT RAISE(ABORT, 'kein Platz'); END;"));
    auto probe = std::make_shared<LockProbe>();
    probe->file = File();
    probe->key = &key;
    const auto previous = platform::SetMessageBoxService(probe);

    EXPECT_FALSE(m->DeletePerson(keep));  // refused inside the delete's transaction
    CKyrCompleteVavovuTest refused = SegmentalTest(keep, "abgewiesen");
    EXPECT_EQ(m->AddTest(refused), nullptr);  // a detail row the engine refuses
    CKyrCompleteVavovuTest orphan = SegmentalTest(gone, "verwaist");
    EXPECT_EQ(m->AddTest(orphan), nullptr);
    platform::SetMessageBoxService(previous);

    EXPECT_EQ(probe->unlocked, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(probe->texts.size(), 3u);
    EXPECT_TRUE(probe->texts[0].starts_with("Person 'Anna Behalten'\nhas test(s)")) << probe->texts[0];
    EXPECT_TRUE(probe->texts[1].starts_with("Die Änderung konnte nicht in der Datenbank gespeichert werden:\n"
                                            "kein Platz"))
        << probe->texts[1];
    EXPECT_TRUE(probe->texts[2].starts_with("Der Test wurde nicht gespeichert: Die Person 'Anna Weg'"))
        << probe->texts[2];
    EXPECT_EQ(peer.Count("VavovuTests"), 0);
    EXPECT_EQ(peer.Count("Persons"), 1);
}

// The copying between files opens a second file with its own data manager:
// each file's changes reach only the manager of that file, while both are
// observed at once.
TEST_F(DataManagerTest, EachFileTellsOnlyItsOwnManager) {
    RecordingBrowser otherBrowser;
    auto main = OpenManager();
    auto copy = OpenManager(false, "copy.s3db", &otherBrowser);
    CKyrGroup* mainGroup = AddGroup(*main, "Haupt");
    CKyrGroup* copyGroup = AddGroup(*copy, "Kopie");
    ASSERT_EQ(mainGroup->ID, copyGroup->ID);  // the same IDs in both files
    OtherProgram peerMain = Peer();
    OtherProgram peerCopy(File("copy.s3db"), &key);
    ASSERT_TRUE(peerCopy.Exec("INSERT INTO Persons (ID, LastName, GroupID) VALUES (7, 'InKopie', 1)"));
    Poll();
    EXPECT_TRUE(browser.calls.empty());
    EXPECT_EQ(main->FindPerson(7), nullptr);
    EXPECT_EQ(otherBrowser.calls, std::vector<std::string>{"PersonInserted InKopie in Kopie"});

    ASSERT_TRUE(peerMain.Exec("INSERT INTO Persons (ID, LastName, GroupID) VALUES (8, 'InHaupt', 1)"));
    ASSERT_TRUE(peerCopy.Exec("DELETE FROM Persons WHERE ID = 7"));
    Poll();
    EXPECT_EQ(browser.calls, std::vector<std::string>{"PersonInserted InHaupt in Haupt"});
    EXPECT_EQ(otherBrowser.calls,
              (std::vector<std::string>{"PersonInserted InKopie in Kopie", "PersonDeleted InKopie"}));
    EXPECT_EQ(copy->FindPerson(8), nullptr);

    // With the copy's manager gone, the main file is still observed.
    copy.reset();
    ASSERT_TRUE(peerMain.Exec("DELETE FROM Persons WHERE ID = 8"));
    Poll();
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"PersonInserted InHaupt in Haupt", "PersonDeleted InHaupt"}));
}

// Another program deletes our newest group, person and test and adds its own
// before our next poll (or while the poll is held during a measurement): IDs
// are the largest plus one, so its records take the same IDs. No write of ours
// may land in its records; the poll then shows its records in place of ours,
// and the objects handed out stay valid until then.
TEST_F(DataManagerTest, IdsAnotherProgramTookOverAreNeverWrittenAsOurs) {
    auto m = OpenManager();
    CKyrGroup* reha = AddGroup(*m, "Reha");
    CKyrGroup* old = AddGroup(*m, "Alt");
    CKyrPerson* lena = AddPerson(*m, reha, "Lang");
    CKyrCompleteVavovuTest first = SegmentalTest(lena, "Erste");
    CKyrCompleteVavovuTest* test = m->AddTest(first);
    ASSERT_TRUE(old && lena && test);
    Poll();
    const std::string groupId = std::to_string(old->ID), personId = std::to_string(lena->ID),
                      testId = std::to_string(test->ID);
    OtherProgram peer = Peer();
    // The other program's records are stamped with its own creation time.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + testId + "; DELETE FROM Persons WHERE ID = " +
                          personId + "; DELETE FROM Groups WHERE ID = " + groupId +
                          "; INSERT INTO Groups (ID, Name, Created) VALUES (" + groupId + ", 'Fremdgruppe', 40000.5);"
                          "INSERT INTO Persons (ID, LastName, FirstName, GroupID, Created) VALUES (" + personId +
                          ", 'Fremd', 'Karl', " + std::to_string(reha->ID) + ", 40000.5);"
                          "INSERT INTO VavovuTests (ID, PersonID, Name, Created) VALUES (" + testId + ", " +
                          personId + ", 'Karls', 40000.5);"));
    const std::string karl = "SELECT LastName || ' ' || GroupID FROM Persons WHERE ID = " + personId;
    const std::string karlsTests = "SELECT group_concat(Name) FROM VavovuTests WHERE PersonID = " + personId;
    const std::string theirGroup = "SELECT Name || ' ' || (SELECT COUNT(*) FROM Persons WHERE GroupID = " + groupId +
                                   ") FROM Groups WHERE ID = " + groupId;
    const int segments = peer.Count("VavovuTestSegments");
    const auto unchanged = [&] {
        EXPECT_EQ(peer.Query(karl), "Fremd " + std::to_string(reha->ID));
        EXPECT_EQ(peer.Query(karlsTests), "Karls");
        EXPECT_EQ(peer.Query(theirGroup), "Fremdgruppe 0");
        EXPECT_EQ(peer.Count("VavovuTestSegments"), segments);
    };

    CKyrCompleteVavovuTest measured = SegmentalTest(lena, "Messung");
    EXPECT_EQ(m->AddTest(measured), nullptr);
    EXPECT_EQ(measured.Person, nullptr);
    CKyrPerson edited = *lena;
    edited.SetWeight(99000);
    EXPECT_FALSE(m->UpdatePerson(edited));
    EXPECT_FALSE(m->DeleteTest(*test));
    EXPECT_FALSE(m->DeletePerson(lena));
    CKyrPerson newcomer(old);
    newcomer.SetLastName("Neu");
    EXPECT_EQ(m->AddPerson(newcomer), nullptr);
    EXPECT_EQ(newcomer.Group, nullptr);
    CKyrGroup renamed;
    renamed.CopyValues(*old);
    renamed.SetName("Umbenannt");
    EXPECT_FALSE(m->UpdateGroup(renamed));
    EXPECT_FALSE(m->DeleteGroup(old));
    CKyrPerson moved = *m->FindPerson(AddPerson(*m, reha, "Berg")->ID);
    moved.SetGroup(old);
    EXPECT_FALSE(m->UpdatePerson(moved));
    unchanged();
    EXPECT_EQ(messages.recorder->texts,
              (std::vector<std::string>{
                  "Der Test wurde nicht gespeichert: Die Person 'Anna Lang' wurde inzwischen von einem anderen "
                  "Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Person 'Anna Lang' wurde inzwischen von einem "
                  "anderen Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Der Test 'Erste' wurde inzwischen von einem anderen "
                  "Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Person 'Anna Lang' wurde inzwischen von einem "
                  "anderen Programm gelöscht.",
                  "Die Person wurde nicht gespeichert: Die Gruppe 'Alt' wurde inzwischen von einem anderen "
                  "Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Gruppe 'Umbenannt' wurde inzwischen von einem "
                  "anderen Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Gruppe 'Alt' wurde inzwischen von einem anderen "
                  "Programm gelöscht.",
                  "Die Änderung wurde nicht gespeichert: Die Gruppe 'Alt' wurde inzwischen von einem anderen "
                  "Programm gelöscht."}));
    // Held, not freed: the records stay until the poll, marked as gone.
    EXPECT_EQ(m->FindPerson(std::stoi(personId)), lena);
    EXPECT_EQ(m->FindGroup(std::stoi(groupId)), old);
    EXPECT_TRUE(m->IsGone(*lena) && m->IsGone(*old));
    EXPECT_EQ(lena->LastName, "Lang");

    browser.calls.clear();
    Poll();
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"TestDeleted", "PersonDeleted Lang", "GroupDeleted Alt",
                                                       "GroupInserted Fremdgruppe", "PersonInserted Fremd in Reha",
                                                       "TestInserted Karls"}));
    CKyrPerson* shown = m->FindPerson(std::stoi(personId));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->FirstName, "Karl");
    EXPECT_FALSE(m->IsGone(*shown));
    EXPECT_EQ(CachedNames(*m, shown), std::vector<std::string>{"Karls"});
    ASSERT_TRUE(m->FindGroup(std::stoi(groupId)));
    EXPECT_EQ(m->FindGroup(std::stoi(groupId))->Name, "Fremdgruppe");

    // Karl's records as now shown are written like any other.
    CKyrPerson karlEdited = *shown;
    karlEdited.SetWeight(81000);
    EXPECT_TRUE(m->UpdatePerson(karlEdited));
    CKyrCompleteVavovuTest karls = SegmentalTest(shown, "Neu");
    EXPECT_TRUE(m->AddTest(karls));
    EXPECT_EQ(peer.Query(karlsTests), "Karls,Neu");
}

namespace {

// A database that lets another program write at one step of the start: when
// the data manager first asks for the named table.
class HookedDatabase : public CKyrDatabase_BDE {
public:
    HookedDatabase(std::string table, std::function<void()> hook)
        : CKyrDatabase_BDE("Kyr Database v.2.0"), table_(std::move(table)), hook_(std::move(hook)) {}
    int CheckTable(const std::string& table) override {
        if (table == table_ && hook_) std::exchange(hook_, nullptr)();
        return CKyrDatabase_BDE::CheckTable(table);
    }

private:
    std::string table_;
    std::function<void()> hook_;
};

}  // namespace

// Another program adds a person while this program starts: before the register
// is read ("Persons" is checked before), or after it ("VavovuTests" after).
// Either way the person shows after the first poll, once.
TEST_F(DataManagerTest, APersonAddedWhileTheProgramStartsIsShown) {
    OpenManager().reset();  // the file with its change log
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (1, 'G')"));
    const struct {
        std::string table;
        int id;
        std::vector<std::string> told;  // a person read with the register is not told again
    } cases[] = {{"Persons", 10, {}}, {"VavovuTests", 11, {"PersonInserted Neu in G"}}};
    for (const auto& [table, id, told] : cases) {
        auto database = std::make_unique<HookedDatabase>(table, [&] {
            ASSERT_TRUE(peer.Exec("INSERT INTO Persons (ID, LastName, GroupID, Created) VALUES (" +
                                  std::to_string(id) + ", 'Neu', 1, 45000.5)"));
        });
        database->SetKey(key.data(), static_cast<int>(key.size()));
        ASSERT_TRUE(database->Open(File()) && database->IsReadable());
        browser.calls.clear();
        CKyrBDataManager m(&browser, std::move(database));
        Poll();
        ASSERT_TRUE(m.FindPerson(id)) << table;
        EXPECT_EQ(m.FindGroup(1)->Persons.size(), static_cast<std::size_t>(id - 9)) << table;
        EXPECT_EQ(browser.calls, told) << table;
    }
}

// A log that was empty when the file was attached (this program created it,
// or another one did and wrote nothing yet): rows dropped unread before the
// first poll still make the register be read afresh.
TEST_F(DataManagerTest, LogRowsDroppedUnreadFromALogEmptyAtAttachReloadTheRegister) {
    auto m = OpenManager();
    OtherProgram peer = Peer();
    ASSERT_EQ(peer.Count("Change_Log"), 0);
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (1, 'G');"
                          "INSERT INTO Persons (ID, LastName, GroupID) VALUES (50, 'Eins', 1);"
                          "UPDATE Change_Log SET TimeStamp = julianday('now', '-2 days');"
                          "INSERT INTO Persons (ID, LastName, GroupID) VALUES (51, 'Zwei', 1);"));
    ASSERT_EQ(peer.Query("SELECT group_concat(ID) FROM Change_Log"), "3");
    Poll();
    EXPECT_EQ(browser.calls, std::vector<std::string>{"RegisterReloaded"});
    EXPECT_TRUE(m->FindPerson(50) && m->FindPerson(51));
}

// Another program deletes our newest group, person and test and leaves what
// refers to them: the group's other member, the person's tests (in our table
// and in its own test table) and web link, the test's detail rows. IDs are the
// largest plus one, so these rows wait under the next IDs: our next group,
// person and test take none of them over, neither now nor after a restart, and
// the leftovers stay as the other program left them.
TEST_F(DataManagerTest, NewRecordsTakeOverNothingLeftUnderTheirIds) {
    auto m = OpenManager();
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TABLE FremdTests (ID integer primary key, PersonID integer, Name text);"
                          "INSERT INTO TestReferences (ID, Created, Software, TableName) "
                          "VALUES (99, 0, 'Fremdprogramm', 'FremdTests');"));
    CKyrGroup* stamm = AddGroup(*m, "Stamm");
    CKyrPerson* anna = AddPerson(*m, stamm, "Stamm");
    CKyrGroup* alt = AddGroup(*m, "Alt");
    CKyrPerson* orphan = AddPerson(*m, alt, "Waise");
    CKyrPerson* member = AddPerson(*m, alt, "Mitglied");
    CKyrCompleteVavovuTest membersTest = SegmentalTest(member, "Mitglied-Messung");
    ASSERT_TRUE(m->AddTest(membersTest));
    CKyrCompleteVavovuTest newest = SegmentalTest(anna, "Neueste");
    CKyrCompleteVavovuTest* newestStored = m->AddTest(newest);
    CKyrQuorvexLink link;
    link.SetLocalId(member->ID);
    link.SetQuorvexId(4711);
    ASSERT_TRUE(orphan && newestStored && m->AddQuorvexLink(link));
    const std::string groupId = std::to_string(alt->ID), personId = std::to_string(member->ID),
                      testId = std::to_string(newestStored->ID);
    Poll();
    ASSERT_TRUE(peer.Exec("INSERT INTO FremdTests VALUES (1, " + personId + ", 'Fremdmessung');"
                          "DELETE FROM VavovuTests WHERE ID = " + testId + "; DELETE FROM Persons WHERE ID = " +
                          personId + "; DELETE FROM Groups WHERE ID = " + groupId));
    Poll();
    ASSERT_FALSE(m->FindGroup(std::stoi(groupId)) || m->FindPerson(std::stoi(personId)));
    const auto leftovers = [&] {
        return peer.Query("SELECT (SELECT group_concat(LastName) FROM Persons WHERE GroupID = " + groupId +
                          ") || ' ' || (SELECT group_concat(Name) FROM VavovuTests WHERE PersonID = " + personId +
                          ") || ' ' || (SELECT group_concat(Name) FROM FremdTests WHERE PersonID = " + personId +
                          ") || ' ' || (SELECT group_concat(QuorvexID) FROM KyrQuorvexLinks WHERE LocalID = " +
                          personId + ") || ' ' || (SELECT COUNT(*) FROM VavovuTestSegments WHERE TestID = " + testId +
                          ") || (SELECT COUNT(*) FROM VavovuTestResistances WHERE TestID = " + testId +
                          ") || (SELECT COUNT(*) FROM VavovuTestPhaseAngles WHERE TestID = " + testId + ")");
    };
    const std::string left = "Waise Mitglied-Messung Fremdmessung 4711 666";
    ASSERT_EQ(leftovers(), left);

    CKyrGroup* group = AddGroup(*m, "Neu");
    CKyrPerson* person = AddPerson(*m, stamm, "Neu");
    CKyrCompleteVavovuTest measured = TrunkTest(anna, "Neue Messung");
    CKyrCompleteVavovuTest* test = m->AddTest(measured);
    ASSERT_TRUE(group && person && test);
    EXPECT_NE(std::to_string(group->ID), groupId);
    EXPECT_NE(std::to_string(person->ID), personId);
    EXPECT_NE(std::to_string(test->ID), testId);
    const int newGroup = group->ID, newPerson = person->ID, newTest = test->ID, annaId = anna->ID;
    EXPECT_EQ(leftovers(), left);
    EXPECT_TRUE(messages.recorder->texts.empty()) << messages.recorder->texts.front();

    const auto inheritsNothing = [&](CKyrBDataManager& manager) {
        CKyrGroup* g = manager.FindGroup(newGroup);
        CKyrPerson* p = manager.FindPerson(newPerson);
        ASSERT_TRUE(g && p);
        EXPECT_TRUE(g->Persons.empty());
        EXPECT_EQ(manager.FirstTest(p), nullptr);
        EXPECT_EQ(manager.CountTests(nullptr, p), 0);
        CKyrQuorvexLink linked;
        EXPECT_FALSE(manager.FindQuorvexLinkByLocalId(newPerson, linked));
        ASSERT_TRUE(manager.FirstTest(manager.FindPerson(annaId)) && manager.FindTestById(newTest));
        ExpectTrunkAlone(manager, *manager.FindTestById(newTest));
    };
    inheritsNothing(*m);
    // What the other program sees under the new IDs: nothing of the old ones.
    EXPECT_EQ(peer.Query("SELECT (SELECT COUNT(*) FROM Persons WHERE GroupID = " + std::to_string(newGroup) +
                         ") || (SELECT COUNT(*) FROM FremdTests WHERE PersonID = " + std::to_string(newPerson) +
                         ") || (SELECT COUNT(*) FROM VavovuTests WHERE PersonID = " + std::to_string(newPerson) + ")"),
              "000");
    Poll();
    inheritsNothing(*m);
    m.reset();
    auto restarted = OpenManager();
    inheritsNothing(*restarted);
}

// Copied and imported tests keep their time of measurement, so a test that
// another program stores under the ID of our deleted newest test may carry the
// same Created. Unless its person and name are ours too it is not our test:
// deleting ours is refused and leaves it, and the poll shows it for its person.
TEST_F(DataManagerTest, AnotherProgramsTestWithOurTimeUnderOurIdIsNotOurs) {
    const struct {
        const char* what;
        bool otherPerson;
        const char* name;
    } cases[] = {{"another person", true, "Messung"}, {"another name", false, "Kopie"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string(c.what) + ".s3db";
        auto m = OpenManager(false, file);
        CKyrGroup* g = AddGroup(*m, "G");
        CKyrPerson* anna = AddPerson(*m, g, "Anna");
        CKyrPerson* ben = AddPerson(*m, g, "Ben");
        CKyrCompleteVavovuTest measured = SegmentalTest(anna, "Messung");
        measured.SetCreated(45000.5);
        CKyrCompleteVavovuTest* ours = m->AddTest(measured);
        ASSERT_TRUE(ours);
        ASSERT_EQ(m->FirstTest(ben), nullptr);
        Poll();
        const std::string id = std::to_string(ours->ID);
        const CKyrPerson* owner = c.otherPerson ? ben : anna;
        OtherProgram peer(File(file), &key);
        ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + id + "; DELETE FROM VavovuTestSegments;"
                              "DELETE FROM VavovuTestResistances; DELETE FROM VavovuTestPhaseAngles;"
                              "INSERT INTO VavovuTests (ID, PersonID, Name, Created) VALUES (" + id + ", " +
                              std::to_string(owner->ID) + ", '" + c.name + "', 45000.5)"));
        const std::string theirs = std::string(c.name) + " " + std::to_string(owner->ID);
        const std::string row = "SELECT Name || ' ' || PersonID FROM VavovuTests WHERE ID = " + id;
        messages.recorder->texts.clear();
        browser.calls.clear();

        EXPECT_FALSE(m->DeleteTest(*ours));
        EXPECT_EQ(messages.recorder->texts,
                  std::vector<std::string>{"Die Änderung wurde nicht gespeichert: Der Test 'Messung' wurde "
                                           "inzwischen von einem anderen Programm gelöscht."});
        EXPECT_EQ(peer.Query(row), theirs);

        Poll();
        EXPECT_EQ(browser.calls, (std::vector<std::string>{"TestDeleted", "TestInserted " + std::string(c.name)}));
        EXPECT_EQ(CachedNames(*m, ben), c.otherPerson ? std::vector<std::string>{"Messung"} : std::vector<std::string>{});
        EXPECT_EQ(CachedNames(*m, anna), c.otherPerson ? std::vector<std::string>{} : std::vector<std::string>{"Kopie"});
        EXPECT_EQ(peer.Query(row), theirs);
    }
}

// Another program's test of our person whose name bytes are Windows-1252 and
// valid UTF-8 alike (C3 BC, its "Ã¼") reads as "ü", which this program would
// store otherwise: the test read is still the row's, and deleting it works.
TEST_F(DataManagerTest, ATestWhoseNameReadsBackOtherwiseIsStillTheRows) {
    auto m = OpenManager();
    CKyrPerson* p = AddPerson(*m, AddGroup(*m, "G"), "P");
    ASSERT_TRUE(Peer().Exec("INSERT INTO VavovuTests (ID, PersonID, Name, Created) VALUES (1, " +
                            std::to_string(p->ID) + ", CAST(X'C3BC' AS TEXT), 45000.5)"));
    Poll();
    EXPECT_EQ(CachedNames(*m, p), std::vector<std::string>{"ü"});
    ASSERT_TRUE(m->DeleteTest(*m->FirstTest(p)));
    EXPECT_TRUE(messages.recorder->texts.empty()) << messages.recorder->texts.front();
    EXPECT_EQ(Peer().Count("VavovuTests"), 0);
}

// The lookups by ID answer at once from an index kept with the model and the
// test cache. After every kind of change, by this program or another one,
// they must still name exactly the record a walk of the model finds, and
// nothing for a record that is gone (its memory freed).
TEST_F(DataManagerTest, LookupsByIdFollowEveryChangeOfTheModel) {
    auto m = OpenManager();
    std::set<int> groupIds, personIds, testIds;  // every ID seen so far
    const auto check = [&](const std::string& step) {
        SCOPED_TRACE(step);
        std::map<int, CKyrGroup*> groups;
        std::map<int, CKyrPerson*> persons;
        std::map<int, CKyrCompleteVavovuTest*> tests;
        for (CKyrGroup* g = m->FirstGroup(); g; g = m->NextGroup()) {
            groups.emplace(g->ID, g);
            for (CKyrPerson& p : g->Persons) {
                persons.emplace(p.ID, &p);
                for (auto* t = m->FirstTest(&p); t; t = m->NextTest()) tests.emplace(t->ID, t);
            }
        }
        for (const auto& [id, g] : groups) groupIds.insert(id);
        for (const auto& [id, p] : persons) personIds.insert(id);
        for (const auto& [id, t] : tests) testIds.insert(id);
        const auto held = [](const auto& map, int id) { return map.contains(id) ? map.at(id) : nullptr; };
        for (const int id : groupIds) EXPECT_EQ(m->FindGroup(id), held(groups, id)) << "group " << id;
        for (const int id : personIds) EXPECT_EQ(m->FindPerson(id), held(persons, id)) << "person " << id;
        for (const int id : testIds) EXPECT_EQ(m->FindTestById(id), held(tests, id)) << "test " << id;
    };
    const auto addTest = [&](CKyrPerson* p, const std::string& name) {
        CKyrCompleteVavovuTest t = TrunkTest(p, name);
        return m->AddTest(t);
    };
    OtherProgram peer = Peer();
    const auto exec = [&](const std::string& sql) {
        ASSERT_TRUE(peer.Exec(sql)) << peer.error;
        Poll();
    };

    CKyrGroup* a = AddGroup(*m, "A");
    CKyrGroup* b = AddGroup(*m, "B");
    CKyrPerson* anna = AddPerson(*m, a, "Anna");
    CKyrPerson* ben = AddPerson(*m, a, "Ben");
    CKyrPerson* cora = AddPerson(*m, b, "Cora");
    ASSERT_TRUE(addTest(anna, "a1") && addTest(anna, "a2") && addTest(ben, "b1") && addTest(cora, "c1"));
    Poll();
    check("this program added groups, persons and tests");

    ASSERT_TRUE(m->DeleteTest(*m->FirstTest(anna)));
    ASSERT_TRUE(m->DeletePerson(ben));
    check("this program deleted a test and a person with its tests");

    // As the browser's drag and drop moves a person: stored, then moved in the model.
    CKyrPerson moved = *anna;
    moved.SetGroup(b);
    ASSERT_TRUE(m->UpdatePerson(moved));
    a->MovePerson(b, anna);
    Poll();
    check("this program moved a person to another group");

    const std::string annaId = std::to_string(anna->ID), coraId = std::to_string(cora->ID);
    exec("INSERT INTO Groups (ID, Name) VALUES (50, 'Fremd');"
         "INSERT INTO Persons (ID, LastName, GroupID) VALUES (60, 'Dora', 50), (61, 'Emil', 50);"
         "INSERT INTO VavovuTests (ID, PersonID, Name) VALUES (70, 60, 'd1'), (71, 61, 'e1'), (72, " + coraId +
         ", 'c2');");
    check("another program added a group, persons and tests");

    exec("UPDATE Persons SET GroupID = 50 WHERE ID = " + coraId + "; UPDATE Persons SET GroupID = " +
         std::to_string(a->ID) + " WHERE ID = 61;");
    check("another program moved persons between groups");

    exec("DELETE FROM VavovuTests WHERE ID = 72; DELETE FROM VavovuTests WHERE PersonID = " + annaId +
         "; DELETE FROM Persons WHERE ID = " + annaId + ";");
    check("another program deleted a test, and a person with its tests");

    exec("DELETE FROM VavovuTests WHERE PersonID IN (SELECT ID FROM Persons WHERE GroupID = 50);"
         "DELETE FROM Persons WHERE GroupID = 50; DELETE FROM Groups WHERE ID = 50;");
    check("another program deleted a group with its persons");

    // Another program reuses a freed person ID before this program polls.
    CKyrPerson* fritz = AddPerson(*m, b, "Fritz");
    ASSERT_TRUE(fritz && addTest(fritz, "f1"));
    const std::string fritzId = std::to_string(fritz->ID);
    exec("DELETE FROM VavovuTests WHERE PersonID = " + fritzId + "; DELETE FROM Persons WHERE ID = " + fritzId +
         "; INSERT INTO Persons (ID, LastName, GroupID, Created) VALUES (" + fritzId + ", 'Gustav', " +
         std::to_string(b->ID) + ", 1);");
    check("another program gave a freed person ID to a new person");
    ASSERT_TRUE(m->FindPerson(std::stoi(fritzId)));
    EXPECT_EQ(m->FindPerson(std::stoi(fritzId))->LastName, "Gustav");

    const int bId = b->ID;
    ASSERT_TRUE(m->ReloadRegister());
    check("the register was read afresh");

    ASSERT_TRUE(m->DeleteGroup(m->FindGroup(bId)));
    check("this program deleted a group with its persons");
}

namespace {

// Every detail of a test, as one text: each segment's values, its records'
// values and whether each record names its segment.
std::string DetailsText(const CKyrCompleteVavovuTest& t) {
    std::string text;
    auto add = [&](double v) { text += " " + std::to_string(v); };
    for (int type = 0; type < 6; ++type) {
        const SegmentPtr& s = t.SegmentOfType(type);
        if (!s) continue;
        text += "\n" + std::to_string(s->Type) + (s->TestID == t.ID ? " own" : " other");
        for (double v : {double(s->FatPercent), double(s->FatMass), double(s->FFM), double(s->MuscleMass),
                         double(s->FatPercentScore), double(s->MuscleMassScore), double(s->Impedance)})
            add(v);
        if (const auto& r = s->Resistance) {
            text += r->Segment == s.get() ? " R" : " R(lost)";
            for (float v : {r->r1KHz, r->r5KHz, r->r50KHz, r->r250KHz, r->r500KHz, r->r1000KHz, r->x1KHz, r->x5KHz,
                            r->x50KHz, r->x250KHz, r->x500KHz, r->x1000KHz})
                add(v);
        }
        if (const auto& ph = s->Phase) {
            text += ph->Segment == s.get() ? " P" : " P(lost)";
            add(ph->Phase);
        }
    }
    return text;
}

}  // namespace

// A group's comparison reads the details of thousands of tests: one query per
// detail table for all of them, giving each test exactly what its own read
// gives it, rows of unknown segments and of other IDs left out as there.
TEST_F(DataManagerTest, ManyTestsReadTheSameDetailsInOneQueryPerTable) {
    auto m = OpenManager();
    CKyrGroup* g = AddGroup(*m, "G");
    CKyrPerson* p = AddPerson(*m, g, "P");
    CKyrPerson* q = AddPerson(*m, g, "Q");
    std::vector<CKyrCompleteVavovuTest> made = {SegmentalTest(p, "sechs"), TrunkTest(p, "Rumpf"),
                                                CKyrCompleteVavovuTest(q), SegmentalTest(q, "andere")};
    made[3].TrunkSegment->SetFatPercent(33.25f);
    made[3].TrunkSegment->Phase->Phase = 4.75f;
    std::vector<int> ids;
    for (CKyrCompleteVavovuTest& t : made) {
        ASSERT_TRUE(m->AddTest(t));
        ids.push_back(t.ID);
    }
    {
        // Another program's rows: an unknown segment type, a record for a
        // segment the test lacks, and rows of a test that is not asked for.
        OtherProgram peer = Peer();
        const std::string trunkTest = std::to_string(ids[1]);
        ASSERT_TRUE(peer.Exec("INSERT INTO VavovuTestSegments (TestID, Type, FatPercent) VALUES (" + trunkTest +
                              ", 9, 1), (999, 4, 2);"
                              "INSERT INTO VavovuTestResistances (TestID, Type, r50KHz) VALUES (" + trunkTest +
                              ", 5, 3), (999, 4, 4);"
                              "INSERT INTO VavovuTestPhaseAngles VALUES (999, 4, 5);"));
    }
    auto copyOf = [&](int id) {
        auto copy = std::make_unique<CKyrCompleteVavovuTest>(*m->FindTestById(id));
        for (int type = 0; type < 6; ++type) copy->SetSegmentOfType(type, nullptr);
        return copy;
    };
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> one, batch;
    for (int id : ids) {
        one.push_back(copyOf(id));
        ASSERT_TRUE(m->LoadTestDetails(*one.back()));
        batch.push_back(copyOf(id));
    }
    batch.push_back(copyOf(ids[0]));  // a test handed over twice gets its details twice
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (auto& t : batch) tests.push_back(t.get());

    {
        const StatementCount statements(m->GetDatabase()->GetHandle());
        ASSERT_TRUE(m->LoadTestDetails(tests));
        EXPECT_EQ(statements.Count(), 3);
    }

    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(DetailsText(*batch[i]), DetailsText(*one[i])) << i;
    EXPECT_EQ(DetailsText(*batch[4]), DetailsText(*one[0]));
    EXPECT_NE(batch[4]->TrunkSegment, batch[0]->TrunkSegment);
    EXPECT_EQ(DetailsText(*batch[2]), "");
    EXPECT_FLOAT_EQ(batch[3]->TrunkSegment->FatPercent, 33.25f);
    EXPECT_FLOAT_EQ(batch[3]->TrunkSegment->Phase->Phase, 4.75f);
    for (int type = 0; type < 6; ++type) {
        const SegmentPtr& s = batch[0]->SegmentOfType(type);
        ASSERT_TRUE(s && s->Resistance && s->Phase) << type;
        EXPECT_EQ(s->Resistance->Segment, s.get());
    }
    EXPECT_TRUE(m->LoadTestDetails(std::vector<CKyrCompleteVavovuTest*>{}));
}

// A list asks for its members' tests one after another: the group's tests are
// read under one lock of the shared file, and a member without tests is not
// asked for again until a test of it arrives.
// Tests stored in turns give each member rows between the rows of others:
// read in batches, every member still gets exactly its own, in stored order.
TEST_F(DataManagerTest, ALargeGroupsTestsAreReadInBatchesEachMemberItsOwnInOrder) {
    constexpr int kMembers = 70;  // more than one batch
    int groupId = 0;
    {
        auto m = OpenManager();
        CKyrGroup* g = AddGroup(*m, "G");
        groupId = g->ID;
        std::vector<CKyrPerson*> members;
        for (int i = 0; i < kMembers; ++i) members.push_back(AddPerson(*m, g, "P" + std::to_string(1000 + i)));
        for (const char* round : {"b", "a", "c"}) {
            for (int i = 0; i < kMembers; i += 1 + i % 3) {  // some members get no tests
                CKyrCompleteVavovuTest t(members[i]);
                t.SetName(std::string(round) + std::to_string(i));
                ASSERT_TRUE(m->AddTest(t));
            }
        }
    }
    auto m = OpenManager();
    CKyrGroup* g = m->FindGroup(groupId);
    ASSERT_TRUE(g);
    const StatementCount reads(m->GetDatabase()->GetHandle(), {"FROM VavovuTests WHERE PersonID"});
    int index = 0;
    std::set<int> withTests;
    for (int i = 0; i < kMembers; i += 1 + i % 3) withTests.insert(i);
    for (CKyrPerson& p : g->Persons) {
        const std::string n = std::to_string(index);
        const std::vector<std::string> expected =
            withTests.contains(index) ? std::vector<std::string>{"b" + n, "a" + n, "c" + n} : std::vector<std::string>{};
        EXPECT_EQ(CachedNames(*m, &p), expected) << p.LastName;
        for (CKyrCompleteVavovuTest* t = m->FirstTest(&p); t; t = m->NextTest()) EXPECT_EQ(t->Person, &p);
        ++index;
    }
    EXPECT_EQ(index, kMembers);
    EXPECT_EQ(reads.Count(), 2);
}

TEST_F(DataManagerTest, AGroupsTestsAreReadUnderOneLockAndOnce) {
    int groupId = 0;
    std::map<std::string, std::vector<std::string>> made = {
        {"A", {"A1", "A2"}}, {"B", {}}, {"C", {"C1"}}, {"D", {}}, {"E", {"E1", "E2", "E3"}}};
    {
        auto m = OpenManager();
        CKyrGroup* g = AddGroup(*m, "G");
        groupId = g->ID;
        for (const auto& [last, names] : made) {
            CKyrPerson* p = AddPerson(*m, g, last);
            for (const std::string& name : names) {
                CKyrCompleteVavovuTest t(p);
                t.SetName(name);
                ASSERT_TRUE(m->AddTest(t));
            }
        }
    }
    auto m = OpenManager();
    CKyrGroup* g = m->FindGroup(groupId);
    ASSERT_TRUE(g);
    // What the walks run: BEGIN opens the one lock, each read names its table.
    std::vector<std::string> ran;
    sqlite3_trace_v2(m->GetDatabase()->GetHandle(), SQLITE_TRACE_STMT, [](unsigned, void* log, void*, void* sql) {
        static_cast<std::vector<std::string>*>(log)->push_back(static_cast<const char*>(sql));
        return 0;
    }, &ran);
    const auto count = [&](const std::string& part) {
        return std::count_if(ran.begin(), ran.end(), [&](const std::string& sql) { return sql.find(part) != std::string::npos; });
    };
    for (int walk = 0; walk < 2; ++walk) {
        SCOPED_TRACE(walk);
        for (CKyrPerson& p : g->Persons) EXPECT_EQ(CachedNames(*m, &p), made[p.LastName]) << p.LastName;
        EXPECT_EQ(count("BEGIN"), 1);
        EXPECT_EQ(count("FROM VavovuTests WHERE PersonID"), 1);  // one statement for the five members
    }
    sqlite3_trace_v2(m->GetDatabase()->GetHandle(), 0, nullptr, nullptr);

    CKyrPerson* b = nullptr;
    for (CKyrPerson& p : g->Persons)
        if (p.LastName == "B") b = &p;
    ASSERT_TRUE(b);
    ASSERT_TRUE(Peer().Exec(OtherProgramsTest(100, b->ID, "B1")));
    Poll();
    EXPECT_EQ(CachedNames(*m, b), (std::vector<std::string>{"B1"}));
}
