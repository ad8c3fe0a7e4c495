// The table controllers on a real enciphered file: every column of every table
// round trips, texts are Windows-1252 on disk, refused writes are reported as
// failures and leave nothing behind, and older files get the newer columns.
#include "DbTestSupport.h"

#include "db/CGroupKyrDataCtrl.h"
#include "db/CKyrBTestDataCtrl.h"
#include "db/CKyrTestrefDataCtrl.h"
#include "db/CPersonKyrDataCtrl.h"
#include "db/Sql.h"

#include <cmath>
#include <map>
#include <sstream>

namespace {

// Adds record builders to the fixture, which supplies db, key, messages, File(), handle() and
// Peer(). Their texts mix apostrophes, letters outside ASCII, line breaks and SQL-like
// punctuation, so each round trip also exercises quoting and the Windows-1252 conversion.
class TablesTest : public OpenFileTest {
protected:
    // Fills every text column of a group but leaves ID and Created to the controller. The
    // apostrophe in the contact's last name and the line break in the info must come back
    // unchanged.
    CKyrGroup MakeGroup(const std::string& name) {
        CKyrGroup g;
        g.SetName(name);
        g.SetContactLastName("O'Brien");
        g.SetContactFirstName("Jürgen");
        g.SetContactPhone("+49 30 1234");
        g.SetContactEmail("jb@example.org");
        g.SetAdditionalInfo("Zeile 1\nZeile 2");
        return g;
    }
    // Fills every person column with a value whose loss would show: the leap day 29.02.1980 as
    // date of birth, German letters outside ASCII, and an info text with a quote, a semicolon and
    // an SQL comment marker. Weight is the integer 65400, which must read back as 65400.
    CKyrPerson MakePerson(CKyrGroup* group, const std::string& last) {
        CKyrPerson p(group);
        p.SetLastName(last);
        p.SetFirstName("Zoë");
        p.SetStreetAddress("Hauptstraße 5");
        p.SetPostCode("80331");
        p.SetTown("München");
        p.SetCountry("Deutschland");
        p.SetPhone("089 123");
        p.SetEMail("m@example.org");
        p.SetSex("F");
        p.SetDateOfBirth(platform::EncodeDate(1980, 2, 29));
        p.SetHeight(172);
        p.SetWeight(65400);
        p.SetAdditionalInfo("Notiz: 'quoted'; -- not SQL");
        return p;
    }
};

// A test with a distinct value in every column, so that a column read from the
// wrong position shows.
CKyrCompleteVavovuTest MakeTest(CKyrPerson* person) {
    // Every float setter below uses a value a float holds exactly, such as 53.25 or -2.25, so
    // EXPECT_FLOAT_EQ compares them without rounding doubt.
    CKyrCompleteVavovuTest t(person);
    t.SetSupervisor("O'Brien");
    t.SetAdditionalInfo("Müller sagt: \"gut\"");
    // The time carries seconds, so a creation time cut to minutes or to the day would fail
    // ExpectSameTest.
    t.SetCreated(platform::EncodeDateTime(2024, 3, 5, 14, 30, 15));
    t.SetName("Test Ä1");
    t.SetModel("VM-850");
    t.SetBodyType(1);
    t.SetGender("F");
    t.SetAgeInTest(44);
    t.SetClothesWeight(1.5);
    t.SetHeight(172.5);
    t.SetWeight(65.25);
    t.SetFatPercent(27.5);
    t.SetFatMass(17.9);
    t.SetFFM(47.3);
    t.SetTBW(34.6);
    t.SetBMI(21.9);
    t.SetBMR(6100.5);
    t.SetImpedance(512);
    t.SetHydration(0.0);
    t.SetMuscleMass(44.1);
    t.SetMuscleMassScore(2);
    t.SetBoneMass(2.9);
    t.SetICW(20.5);
    t.SetECW(14.1);
    t.SetObesity(3.25);
    t.SetVisceralScore(6);
    t.SetBasalMetabolism(1450);
    t.SetRohrer(13);
    t.SetWaistCircum(80.5);
    t.SetHipCircum(99.5);
    t.SetMetabolicAge(39);
    t.SetTBWPercent(53.25f);
    t.SetECWPercent(40.75f);
    t.SetStandardBodyWeight(63.5f);
    // -1 is the only negative value here, distinct from the no-value mark -999 that
    // TestValuesAsStored checks.
    t.SetLegMuscleScore(-1);
    t.SetMuscleMassBalanceA(3);
    t.SetMuscleMassBalanceL(4);
    t.SetStandardFatPercent(23.5f);
    t.SetStandardMuscleMass(45.25f);
    t.SetTargetBodyFatPercent(22);
    t.SetPredictedWeight(62.75f);
    t.SetPredictedFatMass(15.5f);
    t.SetFatLoseGain(-2.25f);
    return t;
}

// Compares two tests field by field; Person and PersonID are left out. The numeric fields are
// grouped into arrays by C++ type, so a failure names the array and index; "double #2", for
// example, is Weight. Doubles use EXPECT_DOUBLE_EQ and floats EXPECT_FLOAT_EQ, both of which allow
// a few units in the last place.
void ExpectSameTest(const CKyrCompleteVavovuTest& a, const CKyrCompleteVavovuTest& b) {
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Supervisor, b.Supervisor);
    EXPECT_EQ(a.AdditionalInfo, b.AdditionalInfo);
    EXPECT_DOUBLE_EQ(a.Created, b.Created);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Model, b.Model);
    EXPECT_EQ(a.BodyType, b.BodyType);
    EXPECT_EQ(a.Gender, b.Gender);
    EXPECT_EQ(a.AgeInTest, b.AgeInTest);
    const double doubles[][2] = {{a.ClothesWeight, b.ClothesWeight}, {a.Height, b.Height},
                                 {a.Weight, b.Weight}, {a.FatPercent, b.FatPercent},
                                 {a.FatMass, b.FatMass}, {a.FFM, b.FFM}, {a.TBW, b.TBW},
                                 {a.BMI, b.BMI}, {a.BMR, b.BMR}, {a.Hydration, b.Hydration},
                                 {a.MuscleMass, b.MuscleMass}, {a.BoneMass, b.BoneMass},
                                 {a.ICW, b.ICW}, {a.ECW, b.ECW}, {a.Obesity, b.Obesity},
                                 {a.WaistCircum, b.WaistCircum}, {a.HipCircum, b.HipCircum}};
    for (std::size_t i = 0; i < std::size(doubles); ++i)
        EXPECT_DOUBLE_EQ(doubles[i][0], doubles[i][1]) << "double #" << i;
    // "int #0" is Impedance and "int #9" is TargetBodyFatPercent.
    const int ints[][2] = {{a.Impedance, b.Impedance}, {a.MuscleMassScore, b.MuscleMassScore},
                           {a.VisceralScore, b.VisceralScore}, {a.BasalMetabolism, b.BasalMetabolism},
                           {a.Rohrer, b.Rohrer}, {a.MetabolicAge, b.MetabolicAge},
                           {a.LegMuscleScore, b.LegMuscleScore},
                           {a.MuscleMassBalanceA, b.MuscleMassBalanceA},
                           {a.MuscleMassBalanceL, b.MuscleMassBalanceL},
                           {a.TargetBodyFatPercent, b.TargetBodyFatPercent}};
    for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(ints[i][0], ints[i][1]) << "int #" << i;
    const float floats[][2] = {{a.TBWPercent, b.TBWPercent}, {a.ECWPercent, b.ECWPercent},
                               {a.StandardBodyWeight, b.StandardBodyWeight},
                               {a.StandardFatPercent, b.StandardFatPercent},
                               {a.StandardMuscleMass, b.StandardMuscleMass},
                               {a.PredictedWeight, b.PredictedWeight},
                               {a.PredictedFatMass, b.PredictedFatMass},
                               {a.FatLoseGain, b.FatLoseGain}};
    for (std::size_t i = 0; i < std::size(floats); ++i)
        EXPECT_FLOAT_EQ(floats[i][0], floats[i][1]) << "float #" << i;
}

}  // namespace

TEST_F(TablesTest, GroupsAndPersonsRoundTripEveryColumn) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrGroup group = MakeGroup("Müller-Team");
    // An ID set before Insert is overwritten: the empty file gives the first group 1, not 77.
    group.SetID(77);
    ASSERT_TRUE(groups.Insert(group));
    EXPECT_EQ(group.ID, 1);  // the file gives the ID, whatever the record held
    // Insert stamps Created. Day 0 formats as 30.12.1899, so 40000 days later falls in 2009, and a
    // value above that is a present time rather than 0.
    EXPECT_GT(group.Created, 40000.0);
    CKyrPerson person = MakePerson(&group, "Müller");
    ASSERT_TRUE(persons.Insert(person));
    EXPECT_EQ(person.ID, 1);

    auto g = groups.LoadGroup(1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Name, "Müller-Team");
    EXPECT_EQ(g->ContactLastName, "O'Brien");
    EXPECT_EQ(g->ContactFirstName, "Jürgen");
    EXPECT_EQ(g->ContactPhone, "+49 30 1234");
    EXPECT_EQ(g->ContactEmail, "jb@example.org");
    EXPECT_EQ(g->AdditionalInfo, "Zeile 1\nZeile 2");
    EXPECT_DOUBLE_EQ(g->Created, group.Created);

    auto p = persons.LoadPerson(1);
    ASSERT_TRUE(p);
    // A single load sets only GroupID. The Group pointer stays null until LoadPersons links the
    // person to a group object, as the next test shows.
    EXPECT_EQ(p->Group, nullptr);
    EXPECT_EQ(p->GroupID, 1);
    const CKyrPerson& e = person;
    EXPECT_EQ(p->LastName, e.LastName);
    EXPECT_EQ(p->FirstName, e.FirstName);
    EXPECT_EQ(p->StreetAddress, e.StreetAddress);
    EXPECT_EQ(p->PostCode, e.PostCode);
    EXPECT_EQ(p->Town, e.Town);
    EXPECT_EQ(p->Country, e.Country);
    EXPECT_EQ(p->Phone, e.Phone);
    EXPECT_EQ(p->EMail, e.EMail);
    EXPECT_EQ(p->Sex, e.Sex);
    EXPECT_DOUBLE_EQ(p->DateOfBirth, e.DateOfBirth);
    EXPECT_EQ(p->Height, 172);
    EXPECT_EQ(p->Weight, 65400);
    EXPECT_DOUBLE_EQ(p->Created, e.Created);
    EXPECT_EQ(p->AdditionalInfo, e.AdditionalInfo);

    // On disk the texts are the Windows-1252 bytes that the other programs read.
    OtherProgram peer = Peer();
    // hex shows the stored bytes themselves. A round trip alone would also pass for any encoding
    // that is read back the way it was written.
    EXPECT_EQ(peer.Query("SELECT hex(LastName) FROM Persons"), "4DFC6C6C6572");
    // The numeric person columns must have the integer storage class, not text or real.
    EXPECT_EQ(peer.Query("SELECT typeof(Height) || typeof(Weight) || typeof(GroupID) FROM Persons"),
              "integerintegerinteger");

    // Updates write every field; a person's Created stays.
    const platform::TDateTime created = person.Created;
    person.SetLastName("Nußbaum");
    // Created is changed in the record so that the check below, against the value saved before,
    // shows Update leaves the stored Created as it was.
    person.SetCreated(1.0);
    ASSERT_TRUE(persons.Update(person));
    EXPECT_EQ(persons.LoadPerson(1)->LastName, "Nußbaum");
    EXPECT_DOUBLE_EQ(persons.LoadPerson(1)->Created, created);
    group.SetName("Neu");
    ASSERT_TRUE(groups.Update(group));
    EXPECT_EQ(groups.LoadGroup(1)->Name, "Neu");
}

TEST_F(TablesTest, GroupAndPersonEdgeCases) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    // A default group, all of whose texts are empty, is still accepted and gets ID 1.
    CKyrGroup empty;
    ASSERT_TRUE(groups.Insert(empty));
    CKyrGroup zeta = MakeGroup("Zeta");
    CKyrGroup alpha = MakeGroup("alpha");
    ASSERT_TRUE(groups.Insert(zeta));
    ASSERT_TRUE(groups.Insert(alpha));
    EXPECT_EQ(Peer().Query("SELECT typeof(Name) || typeof(AdditionalInfo) FROM Groups WHERE ID = 1"),
              "texttext");  // empty texts are stored as '' rather than NULL

    std::list<CKyrGroup> loaded;
    ASSERT_TRUE(groups.LoadGroups(loaded));
    // LoadGroups orders by stored bytes: "" comes first, then "Zeta" before "alpha", because 'Z'
    // is 0x5A and 'a' is 0x61.
    std::vector<std::string> names;
    for (const auto& g : loaded) names.push_back(g.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "Zeta", "alpha"}));  // byte order

    // IDs follow insertion order: weber 1, Adler 2, Zander 3. The sorted load below puts "weber"
    // last for the same byte reason.
    for (const char* last : {"weber", "Adler", "Zander"}) {
        CKyrPerson p = MakePerson(&zeta, last);
        ASSERT_TRUE(persons.Insert(p));
    }
    // This person has no group object and points to group 99, which does not exist. Insert still
    // stores it, as ID 4, and the counts below include it.
    CKyrPerson stray = MakePerson(nullptr, "Ohne");
    stray.GroupID = 99;
    ASSERT_TRUE(persons.Insert(stray));
    // A fresh group object that carries only Zeta's ID. LoadPersons fills its Persons and points
    // each loaded person's Group at this object.
    CKyrGroup target;
    target.SetID(zeta.ID);
    ASSERT_TRUE(persons.LoadPersons(target));
    std::vector<std::string> order;
    for (const auto& p : target.Persons) {
        order.push_back(p.LastName);
        EXPECT_EQ(p.Group, &target);
        EXPECT_EQ(p.GroupID, zeta.ID);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Adler", "Zander", "weber"}));
    CKyrPerson inAlpha = MakePerson(&alpha, "Berg");
    ASSERT_TRUE(persons.Insert(inAlpha));
    // Loading every group in one go gives each group what loading it alone
    // gives, and the row of the unknown group 99 to none.
    ASSERT_TRUE(persons.LoadPersons(loaded));
    std::vector<std::string> all;
    for (const auto& g : loaded)
        for (const auto& p : g.Persons) {
            all.push_back(g.Name + ":" + p.LastName);
            EXPECT_EQ(p.Group, &g);
        }
    EXPECT_EQ(all, (std::vector<std::string>{"Zeta:Adler", "Zeta:Zander", "Zeta:weber", "alpha:Berg"}));
    // With Berg deleted, Zeta has three persons and alpha none. nullptr counts every row: the
    // three plus the stray, 4.
    ASSERT_TRUE(persons.Delete(inAlpha));
    EXPECT_EQ(persons.CountPersons(&zeta), 3);
    EXPECT_EQ(persons.CountPersons(&alpha), 0);
    EXPECT_EQ(persons.CountPersons(nullptr), 4);

    // The highest ID is reused once its row is gone.
    CKyrPerson last = *persons.LoadPerson(4);
    // Person 4 is the stray and holds the highest ID. Once it is deleted the largest remaining ID
    // is 3, so the next Insert gets 3 + 1 = 4.
    ASSERT_TRUE(persons.Delete(last));
    CKyrPerson again = MakePerson(&zeta, "Neu");
    ASSERT_TRUE(persons.Insert(again));
    EXPECT_EQ(again.ID, 4);

    // No row has ID 500. Update and Delete still report success, and loading gives nullptr for
    // persons and groups alike.
    CKyrPerson ghost;
    ghost.SetID(500);
    EXPECT_TRUE(persons.Update(ghost));
    EXPECT_TRUE(persons.Delete(ghost));
    EXPECT_EQ(persons.LoadPerson(500), nullptr);
    EXPECT_EQ(groups.LoadGroup(500), nullptr);
    // No call in this test, including those on the missing ID, may record a message.
    EXPECT_TRUE(messages.recorder->texts.empty());
}

// A write the engine refuses is a failure with a message, the record keeps
// its old ID, and no row is left behind.
TEST_F(TablesTest, RefusedWritesAreFailuresAndLeaveNothing) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrBTestDataCtrl tests(&db);
    CKyrGroup group = MakeGroup("G");
    ASSERT_TRUE(groups.Insert(group));
    CKyrPerson person = MakePerson(&group, "Keller");
    ASSERT_TRUE(persons.Insert(person));
    {
        // The peer lives only in this block, so its connection is closed before the controllers
        // write. Each trigger aborts its statement with the text "nein", which the messages must
        // carry.
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec(
            "CREATE TRIGGER refuse_i BEFORE INSERT ON Persons BEGIN SELECT RAISE(ABORT, 'nein'); END;"
            "CREATE TRIGGER refuse_u BEFORE UPDATE ON Persons BEGIN SELECT RAISE(ABORT, 'nein'); END;"
            "CREATE TRIGGER refuse_d BEFORE DELETE ON Persons BEGIN SELECT RAISE(ABORT, 'nein'); END;"
            "CREATE TRIGGER refuse_t BEFORE INSERT ON VavovuTests BEGIN SELECT RAISE(ABORT, 'nein'); END;"))
            << peer.error;
    }
    CKyrPerson second = MakePerson(&group, "Zweiter");
    // -5 is an ID no Insert would assign, so it shows whether the failed Insert touched the
    // record's ID.
    second.SetID(-5);
    EXPECT_FALSE(persons.Insert(second));
    EXPECT_EQ(second.ID, -5);
    person.SetLastName("Geändert");
    EXPECT_FALSE(persons.Update(person));
    EXPECT_FALSE(persons.Delete(person));
    CKyrCompleteVavovuTest test = MakeTest(&person);
    // A test left at its default ID 0 must keep 0 after the refused insert.
    EXPECT_FALSE(tests.Insert(test));
    EXPECT_EQ(test.ID, 0);
    // One message per refused call: the person's insert, update and delete, and the test's insert.
    // The first carries both the trigger's text and the program's own notice.
    ASSERT_EQ(messages.recorder->texts.size(), 4u);
    EXPECT_NE(messages.recorder->texts[0].find("nein"), std::string::npos);
    EXPECT_NE(messages.recorder->texts[0].find("nicht in der Datenbank gespeichert"), std::string::npos);
    OtherProgram peer = Peer();
    // Only the first person remains, still under its old name, and the tests table stays empty.
    EXPECT_EQ(peer.Count("Persons"), 1);
    EXPECT_EQ(peer.Query("SELECT LastName FROM Persons"), "Keller");
    EXPECT_EQ(peer.Count("VavovuTests"), 0);

    // A table that another program dropped: the engine's reason is shown.
    ASSERT_TRUE(peer.Exec("DROP TABLE Groups"));
    // Cleared so that the two messages below are counted alone.
    messages.recorder->texts.clear();
    CKyrGroup lost = MakeGroup("X");
    EXPECT_FALSE(groups.Insert(lost));
    EXPECT_FALSE(groups.Update(group));
    // The insert's message contains the engine's text among other words; the update's message is
    // exactly the engine's text.
    ASSERT_EQ(messages.recorder->texts.size(), 2u);
    EXPECT_NE(messages.recorder->texts[0].find("no such table"), std::string::npos);
    EXPECT_EQ(messages.recorder->texts[1], "no such table: Groups");
}

TEST_F(TablesTest, TestsRoundTripEveryColumn) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrBTestDataCtrl tests(&db);
    CKyrGroup group = MakeGroup("G");
    ASSERT_TRUE(groups.Insert(group));
    CKyrPerson person = MakePerson(&group, "Müller");
    ASSERT_TRUE(persons.Insert(person));

    CKyrCompleteVavovuTest test = MakeTest(&person);
    ASSERT_TRUE(tests.Insert(test));
    EXPECT_EQ(test.ID, 1);
    auto loaded = tests.LoadTest(1);
    ASSERT_TRUE(loaded);
    // Like persons, a single LoadTest sets only PersonID. LoadPersonTests below links each test to
    // the person object it is given.
    EXPECT_EQ(loaded->Person, nullptr);
    EXPECT_EQ(loaded->PersonID, person.ID);
    ExpectSameTest(test, *loaded);

    TestList cache;
    ASSERT_TRUE(tests.LoadPersonTests(&person, cache));
    ASSERT_EQ(cache.size(), 1u);
    const CKyrCompleteVavovuTest& cached = cache.front();
    EXPECT_EQ(cached.Person, &person);
    ExpectSameTest(test, cached);

    OtherProgram peer = Peer();
    // Impedance must be stored as an integer. The supervisor's apostrophe is checked in hex to see
    // the exact stored bytes.
    EXPECT_EQ(peer.Query("SELECT typeof(Impedance) || ':' || Impedance FROM VavovuTests"), "integer:512");
    EXPECT_EQ(peer.Query("SELECT hex(Supervisor) FROM VavovuTests"), "4F27427269656E");
}

TEST_F(TablesTest, TestValuesAsStored) {
    CKyrBTestDataCtrl tests(&db);
    // There is no Persons row with ID 3; the tests table accepts the test anyway.
    CKyrPerson person;
    person.SetID(3);
    CKyrCompleteVavovuTest unset(&person);  // every value the no-value mark
    ASSERT_TRUE(tests.Insert(unset));
    EXPECT_NEAR(unset.Created, platform::Now(), 1.0 / 24);  // Created 0 becomes now
    auto back = tests.LoadTest(unset.ID);
    EXPECT_DOUBLE_EQ(back->Created, unset.Created);
    EXPECT_DOUBLE_EQ(back->Hydration, 1.0);  // -999 counts as set
    EXPECT_EQ(back->Impedance, -999);
    EXPECT_FLOAT_EQ(back->FatLoseGain, -999.0f);
    EXPECT_DOUBLE_EQ(back->Weight, -999.0);

    // Another program stored a real hydration value: the person's list reduces
    // it to the flag, a single load gives it as stored.
    OtherProgram peer = Peer();
    // With no WHERE clause this sets every row; there is only the one.
    ASSERT_TRUE(peer.Exec("UPDATE VavovuTests SET Hydration = 37.5"));
    TestList cache;
    // LoadPersonTests appends to cache. That is why the person without tests below leaves it at
    // one entry rather than emptying it.
    ASSERT_TRUE(tests.LoadPersonTests(&person, cache));
    EXPECT_DOUBLE_EQ(cache.front().Hydration, 1.0);
    EXPECT_DOUBLE_EQ(tests.LoadTest(unset.ID)->Hydration, 37.5);

    // A person without tests adds nothing to what the list holds.
    CKyrPerson nobody;
    nobody.SetID(4);
    ASSERT_TRUE(tests.LoadPersonTests(&nobody, cache));
    EXPECT_EQ(cache.size(), 1u);
    // An ID that no row has yields nullptr.
    EXPECT_EQ(tests.LoadTest(999), nullptr);

    // Deleting the highest test frees its ID for the next one.
    ASSERT_TRUE(tests.Delete(unset));
    // Deleting the only, and so the highest, test leaves the table empty, so the next test gets
    // the deleted one's ID.
    CKyrCompleteVavovuTest next(&person);
    ASSERT_TRUE(tests.Insert(next));
    EXPECT_EQ(next.ID, unset.ID);
}

TEST_F(TablesTest, CountsByPersonGroupAndFile) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrBTestDataCtrl tests(&db);
    CKyrGroup a = MakeGroup("A"), b = MakeGroup("B");
    ASSERT_TRUE(groups.Insert(a));
    ASSERT_TRUE(groups.Insert(b));
    CKyrPerson pa = MakePerson(&a, "A"), pb = MakePerson(&b, "B");
    ASSERT_TRUE(persons.Insert(pa));
    ASSERT_TRUE(persons.Insert(pb));
    // Person 42 exists only as an object, with no Persons row and no group.
    CKyrPerson orphan;
    orphan.SetID(42);
    // pa gets two tests, orphan one and pb none.
    for (CKyrPerson* p : {&pa, &pa, &orphan}) {
        CKyrCompleteVavovuTest t(p);
        ASSERT_TRUE(tests.Insert(t));
    }
    EXPECT_EQ(tests.CountPersonTests(&pa), 2);
    EXPECT_EQ(tests.CountPersonTests(&pb), 0);
    // nullptr counts the whole table: 2 + 1 = 3.
    EXPECT_EQ(tests.CountPersonTests(nullptr), 3);
    // Group counts follow the group's persons: a holds pa with 2 tests. The orphan's test counts
    // for no group and pb's group has none.
    EXPECT_EQ(tests.CountGroupTests(a), 2);
    EXPECT_EQ(tests.CountGroupTests(b), 0);
}

// An older file: the test table without its twelve newer columns. The upgrade
// appends them in the order the other programs expect, fills the old rows with
// the no-value mark, and a second upgrade changes nothing.
TEST_F(TablesTest, OlderFileGetsTheNewerColumns) {
    // Made through the raw handle before any CKyrBTestDataCtrl exists, so the table starts in the
    // older layout of 33 columns, cid 0 to 32, with one row that fills only some of them.
    ASSERT_TRUE(db::ExecSql(
        handle(),
        "CREATE TABLE VavovuTests ( ID integer primary key not null, PersonID integer, Supervisor "
        "varchar(75), AdditionalInfo text, Created double, Name varchar(75), Model varchar(75), "
        "BodyType integer, Gender varchar(1), AgeInTest integer, ClothesWeight float, Height float, "
        "Weight float, FatPercent float, FatMass float, FFM float, TBW float, BMI float, BMR float, "
        "Impedance integer, Hydration float, MuscleMass float, MuscleMassScore integer, BoneMass "
        "float, ICW float, ECW float, Obesity float, VisceralScore integer, BasalMetabolism integer, "
        "Rohrer integer, WaistCircum float, HipCircum float, MetabolicAge integer);"
        "INSERT INTO VavovuTests (ID, PersonID, Name, Weight, MetabolicAge) VALUES (1, 7, 'alt', 80.5, 41);"));
    CKyrBTestDataCtrl tests(&db);
    // The twelve newer columns with their type and default. Whether the default is written -999.0
    // or -999, the loads below read -999.
    const struct {
        const char* column;
        const char* type;
        const char* def;
    } upgrade[] = {{"TBWPercent", "float", "-999.0"},       {"ECWPercent", "float", "-999.0"},
                   {"StandardBodyWeight", "float", "-999.0"}, {"LegMuscleScore", "integer", "-999"},
                   {"MuscleMassBalanceA", "integer", "-999"}, {"MuscleMassBalanceL", "integer", "-999"},
                   {"StandardFatPercent", "float", "-999"},   {"StandardMuscleMass", "float", "-999"},
                   {"TargetBodyFatPercent", "integer", "-999"}, {"PredictedWeight", "float", "-999"},
                   {"PredictedFatMass", "float", "-999"},     {"FatLoseGain", "float", "-999"}};
    // AddColumnIfMissing returns 1 here, where it adds each column, and also further down, where
    // each column already exists.
    for (const auto& u : upgrade) EXPECT_EQ(tests.AddColumnIfMissing(u.column, u.type, u.def), 1);

    OtherProgram peer = Peer();
    std::string columns;
    // The older layout ends at cid 32, so the twelve appended columns must sit at cid 33 to 44 in
    // the listed order.
    for (int cid = 33; cid < 45; ++cid)
        columns += peer.Query("SELECT name FROM pragma_table_info('VavovuTests') WHERE cid = " +
                              std::to_string(cid)) + " ";
    EXPECT_EQ(columns,
              "TBWPercent ECWPercent StandardBodyWeight LegMuscleScore MuscleMassBalanceA "
              "MuscleMassBalanceL StandardFatPercent StandardMuscleMass TargetBodyFatPercent "
              "PredictedWeight PredictedFatMass FatLoseGain ");
    // Even in the old row filled by defaults, float columns hold real values and integer columns
    // integers.
    EXPECT_EQ(peer.Query("SELECT typeof(TBWPercent) || typeof(LegMuscleScore) FROM VavovuTests"), "realinteger");

    // The old row keeps its own values and reads the defaults in the new columns.
    auto old = tests.LoadTest(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Name, "alt");
    EXPECT_DOUBLE_EQ(old->Weight, 80.5);
    EXPECT_EQ(old->MetabolicAge, 41);
    EXPECT_FLOAT_EQ(old->TBWPercent, -999.0f);
    EXPECT_FLOAT_EQ(old->StandardBodyWeight, -999.0f);
    EXPECT_EQ(old->LegMuscleScore, -999);
    EXPECT_EQ(old->TargetBodyFatPercent, -999);
    EXPECT_FLOAT_EQ(old->FatLoseGain, -999.0f);

    // Comparing the CREATE text before and after the repeated calls shows they left the table's
    // definition as it was.
    const std::string schema = peer.Query("SELECT sql FROM sqlite_master WHERE name = 'VavovuTests'");
    for (const auto& u : upgrade) EXPECT_EQ(tests.AddColumnIfMissing(u.column, u.type, u.def), 1);
    EXPECT_EQ(peer.Query("SELECT sql FROM sqlite_master WHERE name = 'VavovuTests'"), schema);
    // A column outside the twelve is added the same way. Its integer default reads back as -999.0
    // because the column is declared float.
    EXPECT_EQ(tests.AddColumnIfMissing("Bad", "float", "-999"), 1);
    EXPECT_EQ(peer.Query("SELECT Bad FROM VavovuTests"), "-999.0");
}

TEST_F(TablesTest, TablesAreCreatedOnceWithTheirCounterTriggers) {
    {
        // Constructing each controller once creates its missing tables; the block ends before the
        // checks.
        CGroupKyrDataCtrl groups(&db);
        CPersonKyrDataCtrl persons(&db);
        CKyrBTestDataCtrl tests(&db);
        CKyrTestrefDataCtrl refs(&db);
        CKyrVersionDataCtrl versions(&db);
    }
    // A table made in this run gets its counter triggers only at the next
    // construction, as the other programs expect the counts.
    OtherProgram peer = Peer();
    EXPECT_EQ(peer.Query("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger'"), "0");
    // CheckTable reports 1 for counter_table after the first construction and 0 after the second.
    EXPECT_EQ(db.CheckTable("counter_table"), 1);
    // The final comparison leaves out counter_table and must equal this full schema. So the second
    // construction may add counter_table and nothing else.
    const std::string schema = peer.Query("SELECT group_concat(sql) FROM sqlite_master");
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrBTestDataCtrl tests(&db);
    CKyrTestrefDataCtrl refs(&db);
    CKyrVersionDataCtrl versions(&db);
    EXPECT_EQ(db.CheckTable("counter_table"), 0);
    // Temporary triggers belong to the connection that made them, so they are counted through this
    // program's own handle: nine after the second construction.
    db::SqlStatement st(handle(), "SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger'");
    ASSERT_EQ(st.Step(), SQLITE_ROW);
    EXPECT_EQ(st.ColumnInt(0), 9);
    CKyrGroup g = MakeGroup("G");
    ASSERT_TRUE(groups.Insert(g));
    int n = 0;
    // A single group insert moves the counter to 1.
    db.ReadCounter(n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(peer.Query("SELECT group_concat(sql) FROM sqlite_master WHERE name <> 'counter_table'"), schema);
}

TEST_F(TablesTest, TestReferencesAndVersions) {
    CKyrTestrefDataCtrl refs(&db);
    CKyrVersionDataCtrl versions(&db);
    CKyrTestref own;
    own.SetSoftware("Nimbara Software");
    own.SetTableName("VavovuTests");
    // With Created left at 0, Insert sets it to now and gives the first reference ID 1. A Created
    // that is given, as for the next reference, is kept.
    ASSERT_TRUE(refs.Insert(own));
    EXPECT_EQ(own.ID, 1);
    EXPECT_NEAR(own.Created, platform::Now(), 1.0 / 24);
    CKyrTestref other;
    other.SetSoftware("Andere Software");
    other.SetTableName("OtherTests");
    other.SetCreated(12345.5);
    ASSERT_TRUE(refs.Insert(other));
    EXPECT_DOUBLE_EQ(other.Created, 12345.5);
    CKyrTestref gone;
    gone.SetSoftware("Alt");
    gone.SetTableName("GoneTests");
    ASSERT_TRUE(refs.Insert(gone));
    // A table name that carries SQL. The checks below show it is used only as a name: the
    // reference is pruned, its query answers false, and OtherTests keeps its row.
    CKyrTestref hostile;
    hostile.SetSoftware("Böse");
    hostile.SetTableName("OtherTests WHERE 1; DROP TABLE OtherTests; --");
    ASSERT_TRUE(refs.Insert(hostile));

    OtherProgram peer = Peer();
    // The peer creates the tables of the first two references; GoneTests and the hostile name stay
    // without a table. NoPersons has no PersonID column.
    ASSERT_TRUE(peer.Exec("CREATE TABLE OtherTests (ID integer, PersonID integer);"
                          "INSERT INTO OtherTests VALUES (1, 5);"
                          "CREATE TABLE VavovuTests (ID integer, PersonID integer);"
                          "CREATE TABLE NoPersons (ID integer);"));
    std::vector<CKyrTestref> all;
    ASSERT_TRUE(refs.LoadAll(all));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].Software, "Andere Software");
    EXPECT_EQ(all[3].Software, "Böse");
    // PruneReferences drops each reference whose table is missing, from the vector and from the
    // file alike, and keeps the rest in order.
    ASSERT_TRUE(refs.PruneReferences(all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].TableName, "VavovuTests");
    EXPECT_EQ(all[1].TableName, "OtherTests");
    EXPECT_EQ(peer.Count("TestReferences"), 2);

    CKyrPerson five, six;
    five.SetID(5);
    six.SetID(6);
    EXPECT_EQ(refs.PersonHasTests(other, five), std::optional<bool>(true));
    EXPECT_EQ(refs.PersonHasTests(other, six), std::optional<bool>(false));
    EXPECT_EQ(refs.PersonHasTests(hostile, five), std::optional<bool>(false));
    CKyrTestref noColumn;
    noColumn.SetTableName("NoPersons");
    // A table without a PersonID column answers false rather than failing.
    EXPECT_EQ(refs.PersonHasTests(noColumn, five), std::optional<bool>(false));
    EXPECT_EQ(peer.Count("OtherTests"), 1);
    // Once the file is closed the query cannot run, so the answer is nullopt. The file is then
    // reopened for the version checks.
    db.Close();
    EXPECT_EQ(refs.PersonHasTests(other, five), std::nullopt);  // no answer is not "none"
    ASSERT_TRUE(db.Open(File()));

    // Preset, to see that GetVersion returns true and leaves the value alone when no row exists.
    std::string version = "unverändert";
    EXPECT_TRUE(versions.GetVersion("Nimbara Software", version));
    EXPECT_EQ(version, "unverändert");
    EXPECT_TRUE(versions.Update("Nimbara Software", "9.9"));  // no row: nothing changes
    EXPECT_EQ(peer.Count("SoftwareVersion"), 0);
    ASSERT_TRUE(versions.Insert("Nimbara Software", "3.0.0"));
    ASSERT_TRUE(versions.Update("Nimbara Software", "3.0.1"));
    EXPECT_TRUE(versions.GetVersion("Nimbara Software", version));
    EXPECT_EQ(version, "3.0.1");
    // After an update, LastChange is not before Created.
    EXPECT_EQ(peer.Query("SELECT Created < LastChange OR Created = LastChange FROM SoftwareVersion"), "1");
}

// Rows that refer to the ID a new row would get (largest plus one) are what a
// record another program deleted left behind: the new row takes the first ID
// above that nothing refers to, and leaves those rows alone. References far
// above the largest ID do not move it; tables the file lacks refer to nothing.
TEST_F(TablesTest, NewRowsTakeTheFirstIdNothingRefersTo) {
    // Detail tables of a test, created only in the last case. Each row's TestID is a value the new
    // test's ID must avoid.
    const char* kDetails =
        "CREATE TABLE VavovuTestSegments (TestID integer, Type integer);"
        "CREATE TABLE VavovuTestResistances (TestID integer, Type integer);"
        "CREATE TABLE VavovuTestPhaseAngles (TestID integer, Type integer, Phase double);";
    // Each case gives what is left behind, the table that gets the new row and the ID that row
    // must get. Every file starts with group 1, person 1 and test 1, so with nothing left over the
    // new ID is 2.
    const struct {
        const char* what;
        const char* table;
        std::string leftovers;
        int id;
    } cases[] = {
        {"a person, nothing left", "Persons", "", 2},
        {"a person, tests left", "Persons", "INSERT INTO VavovuTests (ID, PersonID) VALUES (7, 2), (8, 3), (9, 3);", 4},
        {"a person, its web link left", "Persons",
         "CREATE TABLE KyrQuorvexLinks(ID INTEGER PRIMARY KEY AUTOINCREMENT, LocalID INTEGER NOT NULL, QuorvexID "
         "INTEGER NOT NULL); INSERT INTO KyrQuorvexLinks (LocalID, QuorvexID) VALUES (2, 4711);",
         3},
        {"a person, tests left in another program's table", "Persons",
         "CREATE TABLE \"Fremde Tests\" (ID integer, PersonID integer); INSERT INTO \"Fremde Tests\" VALUES (1, 2);"
         "CREATE TABLE OhnePerson (ID integer, Person integer); INSERT INTO OhnePerson VALUES (1, 3);"
         "INSERT INTO TestReferences (ID, Software, TableName) VALUES (5, 'Fremd', 'Fremde Tests'), "
         "(6, 'Ohne', 'OhnePerson'), (7, 'Weg', 'Entfernt');",
         3},
        {"a person, references far above", "Persons", "INSERT INTO VavovuTests (ID, PersonID) VALUES (7, 1000);", 2},
        {"a group, persons left", "Groups", "INSERT INTO Persons (ID, GroupID) VALUES (50, 2), (51, 3);", 4},
        {"a test, detail rows left", "VavovuTests",
         std::string(kDetails) + "INSERT INTO VavovuTestSegments VALUES (2, 4); INSERT INTO VavovuTestResistances "
                                 "VALUES (3, 4); INSERT INTO VavovuTestPhaseAngles VALUES (4, 4, 6.5);",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file, so the leftovers of one case cannot shift another's IDs.
        const std::string file = File(std::string(c.what) + ".s3db");
        CKyrDatabase_BDE other("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(other, file, key));
        CGroupKyrDataCtrl groups(&other);
        CPersonKyrDataCtrl persons(&other);
        CKyrBTestDataCtrl tests(&other);
        CKyrTestrefDataCtrl refs(&other);
        CKyrGroup group = MakeGroup("G");
        CKyrPerson person = MakePerson(&group, "Erste");
        ASSERT_TRUE(groups.Insert(group) && persons.Insert(person));
        CKyrCompleteVavovuTest first = MakeTest(&person);
        ASSERT_TRUE(tests.Insert(first));
        OtherProgram peer(file, &key);
        ASSERT_TRUE(peer.Exec(c.leftovers)) << peer.error;
        // Rows per table: only the new row may be added, nothing of the leftovers taken away.
        const auto rowsPerTable = [&] {
            // Counts the rows of every table the peer sees, quoting each name because some contain
            // spaces.
            std::map<std::string, int> rows;
            std::stringstream names(peer.Query("SELECT group_concat(name, '|') FROM sqlite_master WHERE type = 'table'"));
            for (std::string name; std::getline(names, name, '|');) rows[name] = peer.Count("\"" + name + "\"");
            return rows;
        };
        std::map<std::string, int> expected = rowsPerTable();
        // Only the table that gets the new row may grow, and by exactly one; the leftovers stay as
        // they are.
        ++expected[c.table];

        int id = 0;
        if (std::string(c.table) == "Groups") {
            CKyrGroup added = MakeGroup("Neu");
            ASSERT_TRUE(groups.Insert(added));
            id = added.ID;
        } else if (std::string(c.table) == "Persons") {
            CKyrPerson added = MakePerson(&group, "Neu");
            ASSERT_TRUE(persons.Insert(added));
            id = added.ID;
        } else {
            CKyrCompleteVavovuTest added = MakeTest(&person);
            ASSERT_TRUE(tests.Insert(added));
            id = added.ID;
        }
        // In "tests left", tests refer to persons 2 and 3, so 4 is the first free ID. In "another
        // program's table", only "Fremde Tests" counts, because OhnePerson has no PersonID column
        // and Entfernt does not exist, which gives 3. In the detail case, TestIDs 2, 3 and 4 push
        // the new test to 5.
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(rowsPerTable(), expected);
    }
    // No case may record a message. The streamed front() is evaluated only when the expectation
    // fails.
    EXPECT_TRUE(messages.recorder->texts.empty()) << messages.recorder->texts.front();
}

// A table that refers to persons but cannot be read (another program's view
// over a table it dropped): whether the ID is free cannot be told, so nothing
// is stored and the engine's reason is shown.
TEST_F(TablesTest, ANewPersonIsRefusedWhenAReferenceCannotBeRead) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    CKyrTestrefDataCtrl refs(&db);
    CKyrGroup group = MakeGroup("G");
    ASSERT_TRUE(groups.Insert(group));
    OtherProgram peer = Peer();
    // Kaputt is a view whose underlying table is dropped, so reading it fails. The reference in
    // TestReferences makes the person insert consult it.
    ASSERT_TRUE(peer.Exec("CREATE TABLE Weg (ID integer, PersonID integer);"
                          "CREATE VIEW Kaputt AS SELECT ID, PersonID FROM Weg; DROP TABLE Weg;"
                          "INSERT INTO TestReferences (ID, Software, TableName) VALUES (5, 'Fremd', 'Kaputt');"))
        << peer.error;
    CKyrPerson person = MakePerson(&group, "Neu");
    // -5 shows whether the refused Insert touched the record's ID.
    person.SetID(-5);
    EXPECT_FALSE(persons.Insert(person));
    EXPECT_EQ(person.ID, -5);
    EXPECT_EQ(peer.Count("Persons"), 0);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    // The message carries the engine's reason, which names the dropped table Weg.
    EXPECT_NE(messages.recorder->texts[0].find("Weg"), std::string::npos) << messages.recorder->texts[0];
}
