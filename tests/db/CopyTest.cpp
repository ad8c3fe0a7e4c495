// Copying between two real database files (one enciphered with the standard
// key, one plain): only what the other side lacks is added, tests keep their
// segments, resistances and phase angles under the destination's own IDs, and
// a second synchronisation adds nothing.
#include "DbTestSupport.h"

#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabaseCopier.h"

#include "platform/StringTable.h"

#include <filesystem>
#include <memory>

namespace {

class CopyTest : public DbTest {
protected:
    std::unique_ptr<CKyrBDataManager> Open(const std::string& name, bool plain) {
        auto database = std::make_unique<CKyrDatabase_BDE>(name);
        if (!plain) database->SetKey(key.data(), static_cast<int>(key.size()));
        EXPECT_TRUE(database->Open(File(name)) && database->IsReadable());
        return std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    }
    static CKyrGroup* Group(CKyrBDataManager& m, const std::string& name, const std::string& contact) {
        CKyrGroup g;
        g.SetName(name);
        g.ContactLastName = contact;
        return m.AddGroup(g);
    }
    static CKyrPerson* Person(CKyrBDataManager& m, CKyrGroup* g, const std::string& first, const std::string& sex,
                              double born) {
        CKyrPerson p(g);
        p.SetLastName("Müller");
        p.SetFirstName(first);
        p.SetSex(sex);
        p.DateOfBirth = born;
        return m.AddPerson(p);
    }
    static void Test(CKyrBDataManager& m, CKyrPerson* p, const std::string& name, bool segmental = false) {
        CKyrCompleteVavovuTest t(p);
        t.SetName(name);
        t.SetModel(segmental ? "VM-890" : "VM-810");
        t.SetCreated(45000.5);
        for (int type = 0; segmental && type < 6; ++type) {
            auto s = std::make_shared<CKyrSegmentVavovuTest>(&t);
            s->SetType(type);
            s->SetFatPercent(10.5f + type);
            s->SetResistance(std::make_shared<CKyrResistance>(s.get(), 1.f + type, 5, 50, 250, 500, 1000, -1, -5,
                                                              -50, -250, -500, -1000.f - type));
            s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 6.5f + type));
            t.SetSegmentOfType(type, s);
        }
        ASSERT_TRUE(m.AddTest(t));
    }
    std::string Counts(const std::string& name, bool plain) {
        OtherProgram peer(File(name), plain ? nullptr : &key);
        std::string out;
        for (const char* table : {"Groups", "Persons", "VavovuTests", "VavovuTestSegments",
                                  "VavovuTestResistances", "VavovuTestPhaseAngles"})
            out += std::to_string(peer.Count(table)) + " ";
        return out;
    }
    static std::string Added(const CKyrDatabaseCopier::Result& r) {
        return std::to_string(r.Groups) + " " + std::to_string(r.Persons) + " " + std::to_string(r.Tests) +
               (r.Ok() ? "" : " failed");
    }

    std::vector<std::uint8_t> key = StandardKey();
};

TEST_F(CopyTest, SynchronisingTwiceAddsNothingTheSecondTime) {
    {
        auto a = Open("a.s3db", false);
        CKyrGroup* run = Group(*a, "Laufgruppe", "Meier");
        CKyrPerson* anna = Person(*a, run, "Anna", "F", 33000);
        Test(*a, anna, "Erster");
        Test(*a, anna, "Segmente", true);
        Person(*a, run, "Ben", "M", 34000);
        Group(*a, "Leer", "");

        auto b = Open("b.s3db", true);
        CKyrGroup* same = Group(*b, "Laufgruppe", "Meier");
        CKyrPerson* annaB = Person(*b, same, "Anna", "F", 33000);
        Test(*b, annaB, "Erster");       // the same test: not copied
        Test(*b, annaB, "Erster (B)");  // another name: copied
        Person(*b, same, "Anna", "F", 33001);  // another birth date: another person
        CKyrGroup* other = Group(*b, "Laufgruppe", "Schulz");  // another contact: another group
        Person(*b, other, "Carl", "M", 30000);

        // Import, then export, as the synchronisation does.
        EXPECT_EQ(Added(CKyrDatabaseCopier(*b, *a).Copy()), "1 2 1");
        EXPECT_EQ(Added(CKyrDatabaseCopier(*a, *b).Copy()), "1 1 1");
        EXPECT_EQ(Added(CKyrDatabaseCopier(*b, *a).Copy()), "0 0 0");
        EXPECT_EQ(Added(CKyrDatabaseCopier(*a, *b).Copy()), "0 0 0");
    }
    EXPECT_EQ(Counts("a.s3db", false), "3 4 3 6 6 6 ");
    EXPECT_EQ(Counts("b.s3db", true), "3 4 3 6 6 6 ");

    // Freshly opened files still match in full.
    auto a = Open("a.s3db", false);
    auto b = Open("b.s3db", true);
    EXPECT_EQ(Added(CKyrDatabaseCopier(*a, *b).Copy()), "0 0 0");
    EXPECT_EQ(Added(CKyrDatabaseCopier(*b, *a).Copy()), "0 0 0");
    EXPECT_TRUE(messages.recorder->texts.empty());
}

TEST_F(CopyTest, CopiedTestKeepsItsDetailsUnderTheDestinationsIds) {
    {
        auto a = Open("a.s3db", false);
        CKyrGroup* g = Group(*a, "G", "");
        Person(*a, g, "Zoe", "F", 1);  // IDs in the source differ from the destination's
        Test(*a, Person(*a, g, "Anna", "F", 33000), "Segmente", true);
        auto b = Open("b.s3db", true);
        CKyrGroup* first = Group(*b, "Eigene", "");
        Test(*b, Person(*b, first, "Eigene", "M", 2), "Eigener");
        EXPECT_EQ(Added(CKyrDatabaseCopier(*a, *b).Copy()), "1 2 1");
    }
    auto b = Open("b.s3db", true);
    OtherProgram peer(File("b.s3db"), nullptr);
    EXPECT_EQ(peer.Query("SELECT ID || ' ' || PersonID FROM VavovuTests WHERE Name = 'Segmente'"), "2 3");
    EXPECT_EQ(peer.Query("SELECT ID FROM Persons WHERE FirstName = 'Anna'"), "3");
    EXPECT_EQ(peer.Query("SELECT GroupID FROM Persons WHERE FirstName = 'Anna'"), "2");

    CKyrPerson* anna = b->FindPerson(3);
    ASSERT_TRUE(anna);
    CKyrCompleteVavovuTest copy = *b->FirstTest(anna);
    ASSERT_TRUE(b->LoadTestDetails(copy));
    for (int type = 0; type < 6; ++type) {
        const SegmentPtr& s = copy.SegmentOfType(type);
        ASSERT_TRUE(s && s->Resistance && s->Phase) << type;
        EXPECT_FLOAT_EQ(s->FatPercent, 10.5f + type);
        float r1, r5, r50, r250, r500, r1000, x1, x5, x50, x250, x500, x1000;
        s->Resistance->GetResistances(r1, r5, r50, r250, r500, r1000);
        s->Resistance->GetReactances(x1, x5, x50, x250, x500, x1000);
        EXPECT_FLOAT_EQ(r1, 1.f + type);
        EXPECT_FLOAT_EQ(x1000, -1000.f - type);
        EXPECT_FLOAT_EQ(s->Phase->Phase, 6.5f + type);
    }
}

}  // namespace

namespace {

// Another program deletes the destination's group or person while the copy
// runs: from inside the progress callback, which may also poll (the dialog
// runs window messages there). The copy goes on with what it can reach, skips
// the rest of that group or person, names each record left out, and never
// touches a record it no longer has (AddressSanitizer would say so).
class CopyUnderAnotherProgramTest : public CopyTest {
protected:
    // Runs the copy from a to b; at the progress of person `at` of group 1 the
    // other program runs `sql` on b, then the poll runs when asked.
    CKyrDatabaseCopier::Result CopyWhile(CKyrBDataManager& a, CKyrBDataManager& b, int at, const std::string& sql,
                                         bool poll) {
        OtherProgram peer(File("b.s3db"), nullptr);
        CKyrDatabaseCopier copier(a, b);
        copier.SetProgressCallback([&](const CKyrDatabaseCopier::Progress& p) {
            if (p.Group != 1 || p.Person != at) return;
            EXPECT_TRUE(peer.Exec(sql)) << peer.error;
            if (poll) DatabaseEvents::GetInstance().Poll();
        });
        return copier.Copy();
    }
    void StartAfresh() {
        std::filesystem::remove(File("a.s3db"));
        std::filesystem::remove(File("b.s3db"));
        messages.recorder->texts.clear();
    }
    static std::string Line(int id, std::initializer_list<std::string> args) {
        return platform::FormatStr(platform::LoadStr(id), args);
    }
};

}  // namespace

TEST_F(CopyUnderAnotherProgramTest, AGroupDeletedDuringTheCopySkipsTheRestOfIt) {
    for (const bool poll : {false, true}) {
        SCOPED_TRACE(poll ? "polled" : "not polled");
        StartAfresh();
        auto a = Open("a.s3db", false);
        CKyrGroup* run = Group(*a, "Lauf", "Meier");
        for (const char* first : {"Anna", "Ben", "Carl"}) Test(*a, Person(*a, run, first, "F", 33000), "T");
        Test(*a, Person(*a, Group(*a, "Zwei", ""), "Dora", "F", 33000), "T");
        auto b = Open("b.s3db", true);
        Group(*b, "Lauf", "Meier");

        const auto r = CopyWhile(*a, *b, 2, "DELETE FROM Groups WHERE Name = 'Lauf'", poll);
        EXPECT_EQ(Added(r), "1 2 2 failed");
        EXPECT_EQ(r.Failures,
                  (std::vector<std::string>{Line(9804, {"Ben", "Müller"}), Line(9804, {"Carl", "Müller"})}));
        EXPECT_EQ(Counts("b.s3db", true), "1 2 2 0 0 0 ");
        const std::vector<std::string> told =
            poll ? std::vector<std::string>{} : std::vector<std::string>{Line(9209, {"Lauf"})};
        EXPECT_EQ(messages.recorder->texts, told);
    }
}

TEST_F(CopyUnderAnotherProgramTest, APersonDeletedDuringTheCopyOfItsTestsSkipsTheRestOfThem) {
    for (const bool poll : {false, true}) {
        SCOPED_TRACE(poll ? "polled" : "not polled");
        StartAfresh();
        auto a = Open("a.s3db", false);
        CKyrGroup* run = Group(*a, "Lauf", "Meier");
        CKyrPerson* anna = Person(*a, run, "Anna", "F", 33000);
        for (const char* name : {"Eins", "Zwei", "Drei"}) Test(*a, anna, name, true);
        Test(*a, Person(*a, run, "Ben", "M", 34000), "Vier");
        auto b = Open("b.s3db", true);
        Person(*b, Group(*b, "Lauf", "Meier"), "Anna", "F", 33000);

        const auto r = CopyWhile(*a, *b, 1, "DELETE FROM Persons WHERE FirstName = 'Anna'", poll);
        if (poll) {
            // The poll showed Anna gone before she was looked for: she is copied anew.
            EXPECT_EQ(Added(r), "0 2 4");
            EXPECT_EQ(Counts("b.s3db", true), "1 2 4 18 18 18 ");
            EXPECT_TRUE(messages.recorder->texts.empty());
            continue;
        }
        EXPECT_EQ(Added(r), "0 1 1 failed");
        EXPECT_EQ(r.Failures, (std::vector<std::string>{Line(9805, {"Eins", "Anna", "Müller"}),
                                                        Line(9805, {"Zwei", "Anna", "Müller"}),
                                                        Line(9805, {"Drei", "Anna", "Müller"})}));
        EXPECT_EQ(Counts("b.s3db", true), "1 1 1 0 0 0 ");
        EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{Line(9208, {"Anna", "Müller"})});
    }
}
