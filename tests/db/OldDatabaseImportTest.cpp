// The import of the old Paradox database on real tables written with pxlib
// (memo texts longer than the record's part, umlauts in Windows-1252, blank
// cells) into a real enciphered file: what arrives, that a second import adds
// nothing, and that a damaged table or row stops the import with a message
// naming it and leaves the file byte for byte as it was.
#include "DbTestSupport.h"
#include "OldTables.h"

#include "db/CKyrBDataManager.h"
#include "db/COldDatabase.h"
#include "db/OldDataError.h"
#include "db/OldTestNames.h"
#include "db/ParadoxFileCheck.h"
#include "db/ParadoxTable.h"
#include "model/NoValue.h"
#include "platform/Cp1252.h"
#include "platform/StringTable.h"
#include "support/NumberLocale.h"

#include <clocale>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A note far longer than the record's part of the memo: it lives in a block
// of its own in the .MB file.
std::string LongNote() {
    std::string note;
    while (note.size() < 5000) note += "Notiz über Ernährung und Übungen; ";
    return note;
}

// The VX-250 table with its measured integers as long integers, whose blank
// pxlib reads as -2147483648.
std::vector<PxColumn> BCTestWithLongs() {
    std::vector<PxColumn> columns = kOldBCTest;
    for (PxColumn& c : columns)
        if (c.type == pxfShort) c = {c.name, pxfLong, 4};
    return columns;
}

// Bytes of a table file, little-endian.
void Poke(const std::filesystem::path& file, std::streamoff at, const std::vector<unsigned char>& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    for (const unsigned char b : bytes) f.put(static_cast<char>(b));
}
std::uint32_t Peek32(const std::filesystem::path& file, std::streamoff at) {
    std::ifstream f(file, std::ios::binary);
    f.seekg(at);
    unsigned char b[4] = {};
    f.read(reinterpret_cast<char*>(b), 4);
    return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
}

constexpr std::streamoff kHeaderSize = 2048;  // of every table pxlib writes
constexpr std::streamoff kFieldInfo = 0x78;   // type and width of each field

// Where a cell lies in a table ParadoxWriter wrote: its first records follow
// one another in the first block.
std::streamoff CellAt(const std::vector<PxColumn>& columns, int row, const std::string& column) {
    std::streamoff at = -1, size = 0;
    for (const PxColumn& c : columns) {
        if (c.name == column) at = size;
        size += c.length;
    }
    EXPECT_GE(at, 0) << column;
    return kHeaderSize + 6 + row * size + at;
}

// Cell bytes of NaN and the infinities as a Paradox number keeps them (sign
// bit flipped, a negative number inverted); pxlib itself writes no NaN.
const std::vector<unsigned char> kNaN = {0xff, 0xf8, 0, 0, 0, 0, 0, 0};
const std::vector<unsigned char> kInfinity = {0xff, 0xf0, 0, 0, 0, 0, 0, 0};
const std::vector<unsigned char> kMinusInfinity = {0x00, 0x0f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

class OldDatabaseImportTest : public DbTest {
protected:
    void SetUp() override {
        old = dir.path() / "KyrDB20";
        std::filesystem::create_directories(old);
        key = StandardKey();
    }
    std::unique_ptr<CKyrBDataManager> OpenManager() {
        auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        database->SetKey(key.data(), static_cast<int>(key.size()));
        EXPECT_TRUE(database->Open(File()));
        return std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    }
    // Two groups, three persons; Anna has three VX-250 tests on one day and
    // two VB-610 tests, Bernd one VB-610 test, Clara none.
    void WriteOldDatabase(const std::string& bernsTime = "02/03/2004 09:00:00 AM") {
        {
            ParadoxWriter groups(old / "GROUPS.DB", layouts.at("GROUPS"));
            groups.Add({"7", W("Läufer"), W("Jürgen"), W("Groß"), "0711", W("Treffen dienstags"), "j@x.de",
                        "2001-03-04 10:20:30"});
            groups.Add({"9", "Kurs B", "", "", "", "", "", "2002-01-01 00:00:00"});
        }
        {
            ParadoxWriter persons(old / "PERSONS.DB", layouts.at("PERSONS"));
            persons.Add({"11", "7", "Anna", W("Müller"), W("Hauptstraße 1"), "70173", "Stuttgart", "Germany", "0711 1",
                         "a@x.de", "F", "1970-05-17", "65500.7", "168", W(LongNote()), "2001-03-05 08:00:00"});
            persons.Add({"12", "7", "Bernd", W("Köhler"), "", "", "", "", "", "", "M", "1965-01-02", "80000",
                         "181", "", ""});
            persons.Add({"13", "9", "Clara", W("Weiß"), "", "", "", "", "", "", "F", "1980-12-31", "", "", "", ""});
        }
        {
            ParadoxWriter bc(old / "BCTest.DB", layouts.at("BCTest"));
            bc.Add(VX250Row("11", "02/01/2003 12:15:00 AM", W(LongNote())));
            bc.Add(VX250Row("11", "02.01.2003 01:05:30 PM", W("kurz: Übung")));
            bc.Add(VX250Row("11", "02/01/2003 12:30:00 PM"));
            bc.Add(VX250Row("12", bernsTime));
        }
        {
            ParadoxWriter vb(old / "VB610.DB", layouts.at("VB610"));
            vb.Add({"11", VB610Memo("05/06/03   14:30  "), "Sam", W("Nachmessung für Anna")});
            vb.Add({"11", VB610Memo("07/08/49   07:05  ", "81.25"), "Sam", ""});
            vb.Add({"12", VB610Memo("31/12/50   23:59  "), "", ""});
        }
    }
    bool Import(CKyrBDataManager& m, bool tests = true) {
        result = {};
        const bool ok = m.ImportOldDatabase((old / "").string(), {}, tests, result);
        m.Reload();
        m.ReloadAll();
        return ok;
    }
    int Count(const std::string& table) { return OtherProgram(File(), &key).Count(table); }
    std::string FileBytes() { return TempDir::Read(File()); }
    static CKyrPerson* Person(CKyrBDataManager& m, const std::string& last) {
        for (CKyrGroup* g = m.FirstGroup(); g; g = m.NextGroup())
            for (auto& p : g->Persons)
                if (p.LastName == last) return &p;
        return nullptr;
    }
    static std::vector<CKyrCompleteVavovuTest*> Tests(CKyrBDataManager& m, CKyrPerson* p) {
        std::vector<CKyrCompleteVavovuTest*> out;
        for (auto* t = m.FirstTest(p); t; t = m.NextTest()) out.push_back(t);
        return out;
    }

    std::filesystem::path old;
    std::vector<std::uint8_t> key;
    OldImportResult result;
    // The columns WriteOldDatabase writes each table with.
    std::map<std::string, std::vector<PxColumn>> layouts = {
        {"GROUPS", kOldGroups}, {"PERSONS", kOldPersons}, {"BCTest", kOldBCTest}, {"VB610", kOldVB610}};
};

TEST_F(OldDatabaseImportTest, GroupsPersonsAndTestsArriveWithTheirTextsDatesAndSegments) {
    WriteOldDatabase();
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(result.Groups, 2);
    EXPECT_EQ(result.Persons, 3);
    EXPECT_EQ(result.Tests, 7);
    EXPECT_EQ(Count("VavovuTestSegments"), 15);

    CKyrPerson* anna = Person(*m, "Müller");
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->Group->Name, "Läufer");
    EXPECT_EQ(anna->Group->ContactLastName, "Groß");
    EXPECT_EQ(anna->Group->AdditionalInfo, "Treffen dienstags");
    EXPECT_EQ(anna->StreetAddress, "Hauptstraße 1");
    EXPECT_EQ(anna->AdditionalInfo, LongNote());
    EXPECT_EQ(anna->Weight, 65500);  // the integer part
    EXPECT_EQ(anna->Height, 168);
    EXPECT_EQ(anna->DateOfBirth, platform::EncodeDate(1970, 5, 17));
    ASSERT_TRUE(Person(*m, "Weiß"));

    const auto tests = Tests(*m, anna);
    ASSERT_EQ(tests.size(), 5u);
    std::map<std::string, CKyrCompleteVavovuTest*> byName;
    for (auto* t : tests) byName[t->Name] = t;
    // Three tests of one day and table are numbered; "12:15 AM" is a quarter
    // past midnight, "12:30 PM" half past noon, "01:05:30 PM" five past one.
    ASSERT_TRUE(byName.count("AM 01.02.2003 - 1") && byName.count("AM 01.02.2003 - 2") &&
                byName.count("AM 01.02.2003 - 3"));
    EXPECT_EQ(byName["AM 01.02.2003 - 1"]->Created, platform::EncodeDateTime(2003, 2, 1, 0, 15, 0));
    EXPECT_EQ(byName["AM 01.02.2003 - 2"]->Created, platform::EncodeDateTime(2003, 2, 1, 13, 5, 30));
    EXPECT_EQ(byName["AM 01.02.2003 - 3"]->Created, platform::EncodeDateTime(2003, 2, 1, 12, 30, 0));
    const auto* vx = byName["AM 01.02.2003 - 1"];
    EXPECT_EQ(vx->AdditionalInfo, LongNote());
    EXPECT_EQ(byName["AM 01.02.2003 - 2"]->AdditionalInfo, "kurz: Übung");
    EXPECT_EQ(vx->Supervisor, "Jürgen");
    EXPECT_EQ(vx->Model, "VX-250");
    EXPECT_EQ(vx->BodyType, 0);
    EXPECT_EQ(vx->Weight, 65.0);
    EXPECT_EQ(vx->Impedance, 520);
    EXPECT_DOUBLE_EQ(vx->FatPercent, 28.5);
    EXPECT_EQ(vx->AgeInTest, 33);

    // The VB-610 memo: day before month, two-digit years 49 and 50 either side of 2000.
    ASSERT_TRUE(byName.count("AM 05.06.2003 - 1") && byName.count("AM 07.08.2049 - 1"));
    auto* vb = byName["AM 05.06.2003 - 1"];
    EXPECT_EQ(vb->Created, platform::EncodeDateTime(2003, 6, 5, 14, 30, 0));
    EXPECT_EQ(vb->Model, "VB-610");
    EXPECT_EQ(vb->AdditionalInfo, "Nachmessung für Anna");
    EXPECT_EQ(vb->Gender, "M");
    EXPECT_EQ(vb->BodyType, 0);
    EXPECT_EQ(vb->Height, 180);
    EXPECT_DOUBLE_EQ(vb->Weight, 80.5);
    EXPECT_EQ(vb->BMR, 7800);
    ASSERT_TRUE(m->LoadTestDetails(*vb));
    ASSERT_TRUE(vb->TrunkSegment && vb->RightLegSegment && vb->LeftArmSegment);
    EXPECT_FALSE(vb->BothLegsSegment);
    EXPECT_EQ(vb->TrunkSegment->Impedance, 500);
    EXPECT_FLOAT_EQ(vb->TrunkSegment->MuscleMass, 28.25f);
    EXPECT_EQ(vb->RightLegSegment->Impedance, 250);
    EXPECT_FLOAT_EQ(vb->RightLegSegment->FatPercent, 21.5f);
    EXPECT_FLOAT_EQ(vb->LeftArmSegment->FFM, 3.2f);
    EXPECT_DOUBLE_EQ(byName["AM 07.08.2049 - 1"]->Weight, 81.25);

    const auto bernd = Tests(*m, Person(*m, "Köhler"));
    ASSERT_EQ(bernd.size(), 2u);
    EXPECT_TRUE(std::any_of(bernd.begin(), bernd.end(), [](auto* t) {
        return t->Created == platform::EncodeDateTime(1950, 12, 31, 23, 59, 0);
    }));
}

// Blank cells, as the old program left fields nobody filled in: every column
// type reads as "not set", and the import goes on.
TEST_F(OldDatabaseImportTest, BlankCellsOfEveryColumnReadAsNotSet) {
    const std::vector<PxColumn> bcLongs = BCTestWithLongs();
    {
        ParadoxWriter groups(old / "GROUPS.DB", kOldGroups);
        groups.Add({"", "Leer"});
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons);
        persons.Add({"21", "", "Ida", "Blank"});
        ParadoxWriter bc(old / "BCTest.DB", bcLongs);
        bc.Add({"21"});
        std::vector<std::string> noWeight = VX250Row("21", "02/01/2003 10:00:00 AM");
        noWeight[7] = "";
        bc.Add(noWeight);
        ParadoxWriter vb(old / "VB610.DB", kOldVB610);
        vb.Add({"21"});
    }
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m)) << result.Error;
    CKyrPerson* ida = Person(*m, "Blank");
    ASSERT_TRUE(ida);
    EXPECT_EQ(ida->Group->Name, "Leer");
    EXPECT_EQ(ida->DateOfBirth, 0.0);
    EXPECT_EQ(ida->Weight, kNoValue);
    EXPECT_EQ(ida->Height, kNoValue);
    EXPECT_EQ(ida->Sex, "");
    EXPECT_EQ(ida->AdditionalInfo, "");
    // A test without its time of measurement cannot be placed: left out, and counted.
    EXPECT_EQ(result.Tests, 1);
    EXPECT_EQ(result.Undated, 2);
    const auto tests = Tests(*m, ida);
    ASSERT_EQ(tests.size(), 1u);
    const CKyrCompleteVavovuTest& noWeight = *tests.front();
    EXPECT_EQ(noWeight.Created, platform::EncodeDateTime(2003, 2, 1, 10, 0, 0));
    EXPECT_EQ(noWeight.Weight, kNoValueD);
    EXPECT_EQ(noWeight.Height, 168.0);
    EXPECT_EQ(noWeight.Impedance, 520);

    // Read as not set, the person and the test are found again.
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(result.Groups + result.Persons + result.Tests, 0);
}

// A row left blank but for its key: nothing of it is set, and nothing stops.
TEST_F(OldDatabaseImportTest, ABlankTestRowReadsAsNothingMeasured) {
    const std::vector<PxColumn> bcLongs = BCTestWithLongs();
    {
        ParadoxWriter bc(old / "BCTest.DB", bcLongs);
        bc.Add({"21"});
    }
    COldDatabase database((old / "").string());
    CKyrPerson ida;
    ida.SetOldID("21");
    TestList tests;
    CKyrBTestDataCtrl::ReadOldVX250Tests(database, ida, tests);
    ASSERT_EQ(tests.size(), 1u);
    const CKyrCompleteVavovuTest& blank = tests.front();
    EXPECT_EQ(blank.Created, 0.0);
    for (const double v : {blank.Height, blank.Weight, blank.FatPercent, blank.FatMass, blank.FFM, blank.TBW,
                           blank.BMI, blank.BMR})
        EXPECT_EQ(v, kNoValueD);
    EXPECT_EQ(blank.Impedance, kNoValue);
    EXPECT_EQ(blank.AgeInTest, kNoValue);
    EXPECT_EQ(blank.Supervisor, "");
    EXPECT_EQ(blank.Gender, "");
}

// One column of every Paradox type the old tables can hold.
const std::vector<PxColumn> kEveryType = {
    {"A", pxfAlpha, 10},   {"D", pxfDate, 4},   {"S", pxfShort, 2},   {"L", pxfLong, 4},
    {"C", pxfCurrency, 8}, {"N", pxfNumber, 8}, {"B", pxfLogical, 1}, {"M", pxfMemoBLOb, 12},
    {"T", pxfTime, 4},     {"TS", pxfTimestamp, 8}, {"I", pxfAutoInc, 4}};

// One column of every type, blank and filled (negative values too): blank
// reads as the caller's "not set", a value as written, and a reading the type
// cannot give (a date from a number, a number from a date) refuses the column.
TEST_F(OldDatabaseImportTest, EveryColumnTypeReadsBlankAndValue) {
    const std::vector<PxColumn>& columns = kEveryType;
    // T text, N integer and real number, D date-time.
    const std::map<std::string, std::string> reads = {
        {"A", "TND"}, {"D", "D"}, {"S", "TN"}, {"L", "TN"}, {"C", "N"}, {"N", "TN"},
        {"B", "N"},   {"M", "TND"}, {"T", "D"}, {"TS", "D"}, {"I", "TN"}};
    {
        ParadoxWriter all(old / "ALL.DB", columns);
        all.Add({});
        all.Add({W("Käse"), "2003-02-01", "-12", "-70000", "-1.25", "-0.5", "1", W("Notiz über alles"), "45296000",
                 "2003-02-01 12:34:56", "7"});
    }
    ParadoxTable table(old / "ALL.DB");
    ASSERT_EQ(table.RecordCount(), 2);
    table.Read(0);
    for (const PxColumn& c : columns) {
        if (c.type == pxfAutoInc) continue;  // pxlib counts it on by itself
        SCOPED_TRACE(c.name);
        const auto as = [&](char reading) { return reads.at(c.name).find(reading) != std::string::npos; };
        if (as('T')) EXPECT_EQ(table.Text(c.name), "");
        else EXPECT_THROW(table.Text(c.name), OldDataError);
        if (as('N')) {
            EXPECT_EQ(table.Integer(c.name, -7), -7);
            EXPECT_EQ(table.Real(c.name, -7.5), -7.5);
        } else {
            EXPECT_THROW(table.Integer(c.name, -7), OldDataError);
            EXPECT_THROW(table.Real(c.name, -7.5), OldDataError);
        }
        if (as('D')) EXPECT_EQ(table.DateTime(c.name), 0.0);
        else EXPECT_THROW(table.DateTime(c.name), OldDataError);
    }
    table.Read(1);
    EXPECT_EQ(table.Text("A"), "Käse");
    EXPECT_EQ(table.DateTime("D"), platform::EncodeDate(2003, 2, 1));
    EXPECT_EQ(table.Integer("S", 0), -12);
    EXPECT_EQ(table.Integer("L", 0), -70000);
    EXPECT_EQ(table.Real("C", 0), -1.25);
    EXPECT_EQ(table.Real("N", 0), -0.5);
    EXPECT_EQ(table.Integer("B", 0), 1);
    EXPECT_EQ(table.Text("M"), "Notiz über alles");
    EXPECT_NEAR(table.DateTime("T"), platform::EncodeTime(12, 34, 56), 1e-9);
    EXPECT_NEAR(table.DateTime("TS"), platform::EncodeDateTime(2003, 2, 1, 12, 34, 56), 1e-9);
    EXPECT_EQ(table.Integer("I", 0), 7);
    EXPECT_EQ(table.Text("L"), "-70000");
}

// Bytes no field of their type holds: each reads as a blank cell.
TEST_F(OldDatabaseImportTest, ValuesOutsideTheirTypesRangeReadAsBlank) {
    struct Case {
        const char* column;
        std::vector<unsigned char> bytes;
    };
    const std::vector<Case> cases = {
        {"D", {0xff, 0xff, 0xff, 0xff}},  // day 2147483647
        {"D", {0x80, 0x00, 0x00, 0x00}},  // day 0, before 1 January of the year 1
        {"D", {0x7f, 0xff, 0xff, 0xff}},  // day -1
        {"D", {0x80, 0x37, 0xb9, 0xdc}},  // 1 January 10000
        {"T", {0x85, 0x26, 0x5c, 0x00}},  // 24:00:00.000
        {"T", {0x7f, 0xff, 0xff, 0xff}},  // -1 ms
        {"TS", {0xff, 0xf8, 0, 0, 0, 0, 0, 0}},  // NaN
        {"TS", {0xff, 0xf0, 0, 0, 0, 0, 0, 0}},  // infinity
        {"TS", {0xc3, 0x00, 0, 0, 0, 0, 0, 0}},  // in the year 17839
        {"N", {0xff, 0xf8, 0, 0, 0, 0, 0, 0}},  // NaN
        {"N", {0x00, 0x07, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},  // -NaN
        {"N", {0xff, 0xf0, 0, 0, 0, 0, 0, 0}},  // infinity
        {"N", {0x00, 0x0f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},  // minus infinity
        {"C", {0xff, 0xf0, 0, 0, 0, 0, 0, 0}},
        {"B", {0x82}},
    };
    {
        ParadoxWriter all(old / "ALL.DB", kEveryType);
        for (std::size_t n = 0; n < cases.size(); ++n)
            all.Add({"", "2003-02-01", "", "", "1.5", "2.5", "1", "", "45296000", "2003-02-01 12:34:56"});
    }
    for (std::size_t n = 0; n < cases.size(); ++n)
        Poke(old / "ALL.DB", CellAt(kEveryType, int(n), cases[n].column), cases[n].bytes);
    ParadoxTable table(old / "ALL.DB");
    for (std::size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        table.Read(int(n));
        const std::string column = cases[n].column;
        if (column == "D" || column == "T" || column == "TS") {
            EXPECT_EQ(table.DateTime(column), 0.0);
        } else {
            EXPECT_EQ(table.Real(column, -7.5), -7.5);
        }
        // The row's other cells keep their values.
        if (column != "N") {
            EXPECT_EQ(table.Real("N", 0), 2.5);
        }
        if (column != "D") {
            EXPECT_EQ(table.DateTime("D"), platform::EncodeDate(2003, 2, 1));
        }
    }
}

TEST_F(OldDatabaseImportTest, ASecondImportAddsNothing) {
    WriteOldDatabase();
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m)) << result.Error;
    const int groups = Count("Groups"), persons = Count("Persons"), tests = Count("VavovuTests"),
              segments = Count("VavovuTestSegments");
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(result.Groups + result.Persons + result.Tests, 0);
    EXPECT_EQ(Count("Groups"), groups);
    EXPECT_EQ(Count("Persons"), persons);
    EXPECT_EQ(Count("VavovuTests"), tests);
    EXPECT_EQ(Count("VavovuTestSegments"), segments);
    EXPECT_TRUE(messages.recorder->texts.empty());
}

// Equal records of the old database stay apart, and a rerun finds each again.
TEST_F(OldDatabaseImportTest, EqualOldRecordsStayTwoAndARerunStillAddsNothing) {
    {
        ParadoxWriter groups(old / "GROUPS.DB", kOldGroups);
        groups.Add({"1", "Kurs", "", "", "", "", "", ""});
        groups.Add({"2", "Kurs", "", "", "", "", "", ""});
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons);
        for (const char* group : {"1", "2"})
            persons.Add({group == std::string("1") ? "5" : "6", group, "Eva", "Lang", "", "", "", "", "", "", "F",
                         "1990-01-01", "", "", "", ""});
    }
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(Count("Groups"), 2);
    EXPECT_EQ(Count("Persons"), 2);
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(Count("Groups"), 2);
    EXPECT_EQ(Count("Persons"), 2);
}

TEST_F(OldDatabaseImportTest, AnExistingGroupAndPersonTakeTheOldTests) {
    WriteOldDatabase();
    auto m = OpenManager();
    CKyrGroup g;
    g.SetName("Läufer");
    g.SetContactFirstName("Jürgen");
    g.SetContactLastName("Groß");
    CKyrGroup* group = m->AddGroup(g);
    CKyrPerson p(group);
    p.SetFirstName("Anna");
    p.SetLastName("Müller");
    p.SetSex("F");
    p.SetDateOfBirth(platform::EncodeDate(1970, 5, 17));
    const int annaId = m->AddPerson(p)->ID;
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(result.Groups, 1);
    EXPECT_EQ(result.Persons, 2);
    EXPECT_EQ(Count("Groups"), 2);
    EXPECT_EQ(Count("Persons"), 3);
    EXPECT_EQ(OtherProgram(File(), &key).Query("SELECT COUNT(*) FROM VavovuTests WHERE PersonID = " +
                                               std::to_string(annaId)),
              "5");
}

TEST_F(OldDatabaseImportTest, WithoutTestsOnlyGroupsAndPersonsArrive) {
    WriteOldDatabase();
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m, false)) << result.Error;
    EXPECT_EQ(Count("Persons"), 3);
    EXPECT_EQ(Count("VavovuTests"), 0);
    // The tests come with a later import; the persons are found again.
    ASSERT_TRUE(Import(*m, true)) << result.Error;
    EXPECT_EQ(Count("Persons"), 3);
    EXPECT_EQ(Count("VavovuTests"), 7);
}

// A test row that cannot be read in the middle of the import stops it at its
// person, names it, and leaves the file as it was: not the persons before it,
// nor the group of the failing person.
TEST_F(OldDatabaseImportTest, AnUnreadableTestRowStopsTheImportAndLeavesTheFileAsItWas) {
    WriteOldDatabase("02/03/2004 x9:00:00 AM");
    auto m = OpenManager();
    const std::string before = FileBytes();
    EXPECT_FALSE(Import(*m));
    EXPECT_NE(result.Error.find("Bernd Köhler"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("BCTest.DB"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("Zeile 4"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("CreationDateTime"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find(platform::LoadStr(9837)), std::string::npos);
    EXPECT_EQ(result.Groups + result.Persons + result.Tests, 0);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(m->Groups().size(), 0u);
    EXPECT_TRUE(messages.recorder->texts.empty());
}

TEST_F(OldDatabaseImportTest, DatesOutsideTheCalendarAreErrorsOfTheirRow) {
    for (const char* when : {"13/01/2003 10:00:00 AM", "02/30/2003 10:00:00 AM", "02/01/2003 10:61:00 AM",
                             "02/01/2003 01:05:30 PMX", "02/01/03 10:00"}) {
        SCOPED_TRACE(when);
        std::filesystem::remove_all(old);
        std::filesystem::create_directories(old);
        WriteOldDatabase(when);
        std::filesystem::remove(File());
        auto m = OpenManager();
        const bool ok = Import(*m);
        // "PMX" holds "PM": 13:05:30 is a valid time.
        EXPECT_EQ(ok, std::string(when).find("PMX") != std::string::npos) << result.Error;
        if (!ok) {
            EXPECT_NE(result.Error.find("Bernd Köhler"), std::string::npos);
        }
    }
}

struct Damage {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
    std::string named;  // in the message
};

class DamagedOldDatabaseTest : public OldDatabaseImportTest, public ::testing::WithParamInterface<int> {};

// The message that refuses a column of a type the import cannot read as it wants.
std::string WrongType(const std::string& table, const std::string& column) {
    using platform::FormatStr, platform::LoadStr;
    return FormatStr(LoadStr(9825), {table, FormatStr(LoadStr(9845), {column})});
}

// The message that refuses a table whose key stands in more than one row.
std::string RepeatedKey(const std::string& table, const std::string& column, const std::string& value) {
    using platform::FormatStr, platform::LoadStr;
    return FormatStr(LoadStr(9825), {table, FormatStr(LoadStr(9847), {column, value})});
}

// The table name's area: after the field infos, the name's pointer and one
// pointer per field; 261 bytes in the version 7 tables pxlib writes, all zero
// without a name.
constexpr std::streamoff NameAreaOf(std::size_t fields) { return kFieldInfo + 6 * std::streamoff(fields) + 4; }
constexpr std::size_t kNameArea = 261;
void FillNameArea(const std::filesystem::path& table, std::size_t fields, std::size_t bytes) {
    std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(NameAreaOf(fields));
    f << std::string(bytes, 'N');
}

// A memo that names a length of 3.75 GiB, in the record and in its block
// alike (eight bytes changed): Anna's note, long enough for a block of its own.
void HugeMemo(const std::filesystem::path& d) {
    const std::streamoff tail = kHeaderSize + 6 + 253 + 10;  // first record, the note's pointer after its leader
    const std::uint32_t block = Peek32(d / "PERSONS.DB", tail) & 0xffffff00u;
    Poke(d / "PERSONS.DB", tail + 4, {0x00, 0x00, 0x00, 0xf0});
    Poke(d / "PERSONS.MB", block + 3, {0x00, 0x00, 0x00, 0xf0});
}

// The header gives fields (by their place) another type and width, as a
// foreign writer might; the widths still add up to the record's size.
struct FieldInfo {
    int field;
    unsigned char type, width;
};
std::function<void(const std::filesystem::path&)> Retyped(const std::string& table, std::vector<FieldInfo> fields) {
    return [=](const std::filesystem::path& d) {
        for (const FieldInfo& f : fields) Poke(d / table, kFieldInfo + 2 * f.field, {f.type, f.width});
    };
}

// PERSONS without records, its header ending ten bytes into the table name.
void CutInTheName(const std::filesystem::path& d) {
    const std::streamoff end = NameAreaOf(kOldPersons.size()) + 10;
    { ParadoxWriter persons(d / "PERSONS.DB", kOldPersons); }
    FillNameArea(d / "PERSONS.DB", kOldPersons.size(), 10);
    std::filesystem::resize_file(d / "PERSONS.DB", std::uintmax_t(end));
    Poke(d / "PERSONS.DB", 2, {std::uint8_t(end & 0xff), std::uint8_t(end >> 8)});
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> list = {
        {"cut GROUPS", [](const auto& d) { std::filesystem::resize_file(d / "GROUPS.DB", 3000); }, "GROUPS.DB"},
        {"GROUPS counting a million records", [](const auto& d) { Poke(d / "GROUPS.DB", 6, {0x40, 0x42, 0x0f}); },
         "GROUPS.DB"},
        {"no PERSONS", [](const auto& d) { std::filesystem::remove(d / "PERSONS.DB"); }, "PERSONS"},
        {"PERSONS not a table",
         [](const auto& d) { std::ofstream(d / "PERSONS.DB", std::ios::trunc) << "no table"; }, "PERSONS.DB"},
        {"cut BCTest", [](const auto& d) { std::filesystem::resize_file(d / "BCTest.DB", 3000); }, "BCTest.DB"},
        // pxlib followed this one for ever.
        {"PERSONS block linked to itself", [](const auto& d) { Poke(d / "PERSONS.DB", kHeaderSize, {1, 0}); },
         "PERSONS.DB"},
        // pxlib reads an enciphered table from the wrong places, and a fuzzer
        // found it following a chain of blocks past the file for ever.
        {"PERSONS enciphered", [](const auto& d) { Poke(d / "PERSONS.DB", 0x5c, {0x00, 0x08}); }, "PERSONS.DB"},
        // "Height" a number of 8 bytes in a field of 2: read past the record.
        {"PERSONS Height typed as a number", [](const auto& d) { Poke(d / "PERSONS.DB", kFieldInfo + 2 * 13, {0x06}); },
         "Height"},
        // Past the test rows found at first: only the memo fails, at Anna.
        {"no VB610.MB", [](const auto& d) { std::filesystem::remove(d / "VB610.MB"); }, "VB610.MB"},
        {"VB610.MB cut", [](const auto& d) { std::filesystem::resize_file(d / "VB610.MB", 4200); }, "VB610.MB"},
        {"PERSONS memo of 3.75 GiB", HugeMemo, "PERSONS.MB"},
        // Types of the width expected, read as they were, gave a birth in the
        // year 3839 and a weight of -693593.
        {"PERSONS DateOfBirth typed as a long integer",
         [](const auto& d) { Poke(d / "PERSONS.DB", kFieldInfo + 2 * 11, {pxfLong}); },
         WrongType("PERSONS.DB", "DateOfBirth")},
        {"PERSONS Weight typed as a time stamp",
         [](const auto& d) { Poke(d / "PERSONS.DB", kFieldInfo + 2 * 12, {pxfTimestamp}); },
         WrongType("PERSONS.DB", "Weight")},
        {"GROUPS Created typed as a number",
         [](const auto& d) { Poke(d / "GROUPS.DB", kFieldInfo + 2 * 7, {pxfNumber}); },
         WrongType("GROUPS.DB", "Created")},
        {"BCTest Supervisor typed as bytes",
         [](const auto& d) { Poke(d / "BCTest.DB", kFieldInfo + 2 * 1, {pxfBytes}); },
         WrongType("BCTest.DB", "Supervisor")},
        // pxlib copied the name with strlen and read on past its buffer.
        {"PERSONS table name without its zero",
         [](const auto& d) { FillNameArea(d / "PERSONS.DB", kOldPersons.size(), kNameArea); }, "PERSONS.DB"},
        {"PERSONS header ending in its table name", CutInTheName, "PERSONS.DB"},
        // Types of the same kind and width that mean something else. Taken as
        // they were, a birth date became 30 December 1899, a group's name an
        // empty text and a note its memo pointer's bytes.
        {"PERSONS DateOfBirth typed as a time", Retyped("PERSONS.DB", {{11, pxfTime, 4}}),
         WrongType("PERSONS.DB", "DateOfBirth")},
        {"PERSONS DateOfBirth typed as a time stamp, Email 4 bytes shorter",
         Retyped("PERSONS.DB", {{9, pxfAlpha, 36}, {11, pxfTimestamp, 8}}), WrongType("PERSONS.DB", "DateOfBirth")},
        {"GROUPS Created typed as a date, ContactEmail 4 bytes longer",
         Retyped("GROUPS.DB", {{6, pxfAlpha, 44}, {7, pxfDate, 4}}), WrongType("GROUPS.DB", "Created")},
        {"GROUPS Name typed as a memo", Retyped("GROUPS.DB", {{1, pxfMemoBLOb, 40}}), WrongType("GROUPS.DB", "Name")},
        {"PERSONS AdditionalInfo typed as alpha", Retyped("PERSONS.DB", {{14, pxfAlpha, 20}}),
         WrongType("PERSONS.DB", "AdditionalInfo")},
        {"BCTest CreationDateTime typed as a memo", Retyped("BCTest.DB", {{3, pxfMemoBLOb, 30}}),
         WrongType("BCTest.DB", "CreationDateTime")},
        {"VB610 TestData typed as alpha", Retyped("VB610.DB", {{1, pxfAlpha, 30}}), WrongType("VB610.DB", "TestData")},
        {"GROUPS AdditionalInfo typed as a formatted memo", Retyped("GROUPS.DB", {{5, pxfFmtMemoBLOb, 20}}),
         WrongType("GROUPS.DB", "AdditionalInfo")},
        // Each copy of a key took all rows of the next table once more.
        {"GROUPS ID 7 twice",
         [](const auto& d) {
             ParadoxWriter groups(d / "GROUPS.DB", kOldGroups);
             groups.Add({"7", W("Läufer")});
             groups.Add({"7", W("Läufer 2")});
         },
         RepeatedKey("GROUPS.DB", "ID", "7")},
        {"PERSONS ID 11 twice",
         [](const auto& d) {
             ParadoxWriter persons(d / "PERSONS.DB", kOldPersons);
             persons.Add({"11", "7", "Anna", W("Müller")});
             persons.Add({"11", "9", "Anna", "Lang"});
         },
         RepeatedKey("PERSONS.DB", "ID", "11")},
    };
    return list;
}

// Runs `import` in a child process with its address space bounded to 512 MiB
// above what it holds and an alarm far beyond any sound run, so that a hang
// or a huge allocation fails the test instead of stopping or swamping the
// suite. True when the child ended by itself with `import`'s true.
bool ImportsBounded(const std::function<bool()>& import) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        _exit(import() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_P(DamagedOldDatabaseTest, StopsWithAMessageNamingTheTableAndLeavesTheFileAsItWas) {
    const Damage& damage = Damages()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(damage.name);
    WriteOldDatabase();
    damage.apply(old);
    OpenManager().reset();
    const std::string before = FileBytes();
    EXPECT_TRUE(ImportsBounded([&] {
        auto m = OpenManager();
        const bool refused = !Import(*m) && result.Error.find(damage.named) != std::string::npos;
        if (!refused) std::fprintf(stderr, "%s\n", result.Error.c_str());
        return refused;
    }));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(Count("Groups"), 0);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedOldDatabaseTest, ::testing::Range(0, int(Damages().size())));

// What an import stored, in a fixed order: each group with its persons and
// their tests, every value the old tables gave them.
std::string Stored(CKyrBDataManager& m) {
    std::vector<std::string> lines;
    for (CKyrGroup* g = m.FirstGroup(); g; g = m.NextGroup())
        for (auto& p : g->Persons) {
            std::ostringstream person;
            person.precision(17);
            person << g->Name << '|' << g->ContactLastName << '|' << p.FirstName << '|'
                   << p.LastName << '|' << p.DateOfBirth << '|' << p.Weight << '|' << p.Height << '|'
                   << p.AdditionalInfo.size();
            std::vector<std::string> tests;
            for (auto* t = m.FirstTest(&p); t; t = m.NextTest()) {
                std::ostringstream test;
                test.precision(17);
                test << t->Name << '|' << t->Created << '|' << t->Model << '|' << t->Height << '|' << t->Weight << '|'
                     << t->FatPercent << '|' << t->BMR << '|' << t->Impedance << '|' << t->AgeInTest;
                tests.push_back(test.str());
            }
            std::sort(tests.begin(), tests.end());
            for (const auto& t : tests) person << "\n  " << t;
            lines.push_back(person.str());
        }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// A column of the old tables and the field types it may and may not have.
struct TypedColumn {
    std::string table, column;
    std::vector<char> accepted, refused;
};

int WidthOf(char type) {
    switch (type) {
    case pxfShort: return 2;
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime: return 4;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp: return 8;
    case pxfLogical: return 1;
    case pxfBytes: return 10;
    default: return 20;  // texts and memos
    }
}

// A type that reads as the same value is taken, whatever type the old program
// gave the column: a key that is an autoincrement integer, money for a number.
// A type whose reading would change the meaning (a time for a date, a memo for
// a text and back, yes/no, bytes, pictures, a number for a whole number) is
// refused by name. Every value is written as the column's usual type holds it.
const std::vector<TypedColumn> kTypedColumns = {
    {"GROUPS", "ID", {pxfShort, pxfLong, pxfAutoInc},
     {pxfNumber, pxfCurrency, pxfAlpha, pxfLogical, pxfDate, pxfTime, pxfTimestamp, pxfMemoBLOb, pxfBytes}},
    {"PERSONS", "ID", {pxfShort, pxfLong, pxfAutoInc}, {pxfNumber, pxfCurrency}},
    {"PERSONS", "GroupID", {pxfShort, pxfLong, pxfAutoInc}, {pxfNumber, pxfCurrency}},
    {"BCTest", "Id", {pxfShort, pxfLong, pxfAutoInc}, {pxfNumber, pxfAlpha}},
    {"VB610", "Id", {pxfShort, pxfLong, pxfAutoInc}, {pxfCurrency}},
    // Clara's height and weight are blank, which an autoincrement column never is.
    {"PERSONS", "Height", {pxfShort, pxfLong}, {pxfNumber, pxfCurrency, pxfLogical, pxfTime}},
    {"BCTest", "Impedance", {pxfShort, pxfLong, pxfAutoInc}, {pxfNumber, pxfLogical}},
    {"PERSONS", "Weight", {pxfNumber, pxfCurrency, pxfLong}, {pxfLogical, pxfDate, pxfTimestamp}},
    {"BCTest", "Fat", {pxfNumber, pxfCurrency}, {pxfLogical, pxfTimestamp, pxfAlpha}},
    {"BCTest", "BMR", {pxfNumber, pxfCurrency, pxfShort, pxfLong, pxfAutoInc}, {pxfBytes}},
    {"PERSONS", "DateOfBirth", {pxfDate}, {pxfTime, pxfTimestamp, pxfLong, pxfNumber, pxfAlpha, pxfMemoBLOb}},
    {"GROUPS", "Created", {pxfTimestamp}, {pxfDate, pxfTime, pxfNumber}},
    {"PERSONS", "LastName", {pxfAlpha}, {pxfMemoBLOb, pxfFmtMemoBLOb, pxfBytes, pxfShort}},
    {"PERSONS", "AdditionalInfo", {pxfMemoBLOb}, {pxfAlpha, pxfFmtMemoBLOb, pxfBLOb, pxfGraphic}},
    {"VB610", "TestData", {pxfMemoBLOb}, {pxfAlpha, pxfFmtMemoBLOb, pxfBLOb}},
    {"BCTest", "CreationDateTime", {pxfAlpha}, {pxfMemoBLOb, pxfTimestamp}},
};

TEST_F(OldDatabaseImportTest, TypesThatReadTheSameValueAreImportedAndOthersRefusedByName) {
    WriteOldDatabase();
    std::string usual;
    {
        auto m = OpenManager();
        ASSERT_TRUE(Import(*m)) << result.Error;
        usual = Stored(*m);
        CKyrPerson* anna = Person(*m, "Müller");
        ASSERT_TRUE(anna);
        ASSERT_EQ(anna->Group->Name, "Läufer");
        ASSERT_EQ(anna->Weight, 65500);
        ASSERT_EQ(Tests(*m, anna).size(), 5u);
        ASSERT_EQ(Tests(*m, Person(*m, "Köhler")).size(), 2u);
    }
    const auto retype = [&](const TypedColumn& c, char type) {
        std::vector<PxColumn> columns = layouts.at(c.table);
        for (PxColumn& column : columns)
            if (column.name == c.column) column = {c.column, type, WidthOf(type)};
        return columns;
    };
    const auto usualType = [&](const TypedColumn& c) {
        for (const PxColumn& column : layouts.at(c.table))
            if (column.name == c.column) return column.type;
        ADD_FAILURE() << c.column;
        return char(0);
    };
    // Each accepted type into a new file, from tables written with it.
    for (const TypedColumn& c : kTypedColumns)
        for (const char type : c.accepted) {
            if (type == usualType(c)) continue;  // the import above
            SCOPED_TRACE(c.table + "." + c.column + " accepted as type " + std::to_string(int(type)));
            std::filesystem::remove(File());
            const std::vector<PxColumn> usualColumns = layouts.at(c.table);
            layouts[c.table] = retype(c, type);
            WriteOldDatabase();
            layouts[c.table] = usualColumns;
            auto m = OpenManager();
            ASSERT_TRUE(Import(*m)) << result.Error;
            EXPECT_EQ(result.Groups, 2);
            EXPECT_EQ(result.Persons, 3);
            EXPECT_EQ(result.Tests, 7);
            EXPECT_EQ(Stored(*m), usual);
        }
    // Each refused type stops the import before it stores anything.
    WriteOldDatabase();
    std::filesystem::remove(File());
    auto m = OpenManager();
    for (const TypedColumn& c : kTypedColumns)
        for (const char type : c.refused) {
            SCOPED_TRACE(c.table + "." + c.column + " refused as type " + std::to_string(int(type)));
            const auto keep = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
                for (const char* ext : {".DB", ".MB"})
                    std::filesystem::copy_file(from / (c.table + ext), to / (c.table + ext),
                                               std::filesystem::copy_options::overwrite_existing);
            };
            keep(old, dir.path());
            { ParadoxWriter retyped(old / (c.table + ".DB"), retype(c, type)); }
            EXPECT_FALSE(Import(*m));
            EXPECT_NE(result.Error.find(WrongType(c.table + ".DB", c.column)), std::string::npos) << result.Error;
            EXPECT_EQ(Count("Groups"), 0);
            keep(dir.path(), old);
        }
}

// The table rewritten with blocks of 1 KiB, `blocks` of them, each full of
// copies of its first record, each sound by itself. Returns the number of
// records.
int RepeatFirstRecord(const std::filesystem::path& file, std::size_t blocks) {
    const std::string table = TempDir::Read(file);
    const auto le16 = [](std::string& bytes, std::size_t at, unsigned v) {
        bytes[at] = char(v & 0xff);
        bytes[at + 1] = char(v >> 8);
    };
    const std::size_t header = kHeaderSize, record = std::uint8_t(table[0]) | std::uint8_t(table[1]) << 8;
    const std::size_t perBlock = (1024 - 6) / record;
    std::string out = table.substr(0, header);
    out[5] = 1;  // KiB per block
    const std::size_t records = perBlock * blocks;
    le16(out, 6, unsigned(records & 0xffff));
    le16(out, 8, unsigned(records >> 16));
    le16(out, 0x0c, unsigned(blocks));
    le16(out, 0x0e, 1);
    le16(out, 0x10, unsigned(blocks));
    for (std::size_t b = 1; b <= blocks; ++b) {
        std::string block(1024, '\0');
        le16(block, 0, b < blocks ? unsigned(b + 1) : 0);
        le16(block, 2, unsigned(b - 1));
        le16(block, 4, unsigned((perBlock - 1) * record));
        for (std::size_t r = 0; r < perBlock; ++r) block.replace(6 + r * record, record, table, header + 6, record);
        out += block;
    }
    TempDir::Write(file, out);
    return int(records);
}

// GROUPS made 16 MiB, as a hostile writer can: every block full of copies of
// its first group ("Läufer", ID 7). Returns the number of blocks.
int SixteenMegabyteGroups(const std::filesystem::path& folder) {
    const int blocks = int(((16u << 20) - kHeaderSize) / 1024);
    RepeatFirstRecord(folder / "GROUPS.DB", std::size_t(blocks));
    return blocks;
}

// Every copy of the group took Anna's and Bernd's rows and tests once more:
// 163,820 persons and their tests to store, each insert slower than the one
// before (10,000 copies took two and a half minutes). The key is given more
// than once: refused, after reading each block the header promises once.
TEST_F(OldDatabaseImportTest, AHostileGroupsTableOf16MbIsRefusedAfterNoMoreWorkThanItsHeaderPromises) {
    WriteOldDatabase();
    const int blocks = SixteenMegabyteGroups(old);
    ASSERT_EQ(std::filesystem::file_size(old / "GROUPS.DB"), 16u << 20);
    OpenManager().reset();
    const std::string before = FileBytes();
    EXPECT_TRUE(ImportsBounded([&] {
        auto m = OpenManager();
        return !Import(*m) && result.Error.find(RepeatedKey("GROUPS.DB", "ID", "7")) != std::string::npos;
    }));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(Count("Groups"), 0);

    COldDatabase database((old / "").string());
    EXPECT_THROW(database.RequireUniqueKey("GROUPS", "ID"), OldDataError);
    EXPECT_EQ(database.Table("GROUPS")->RecordCount(), blocks * 5);
    EXPECT_EQ(database.Table("GROUPS")->BlocksRead(), blocks);
}

// The work of storing a group does not grow with the persons already in the
// file. Each new group's free ID was looked for by reading every person: a
// GROUPS of 16 MiB (606,134 groups, each sound) took more than 20 minutes to
// import into a file of 5,000 persons, without a step of the progress bar.
// The engine's count of the instructions it ran is the measure.
TEST_F(OldDatabaseImportTest, StoringAGroupTakesNoMoreWorkForEveryPersonAlreadyStored) {
    {
        ParadoxWriter groups(old / "GROUPS.DB", kOldGroups);
        for (int g = 1; g <= 300; ++g) groups.Add({std::to_string(g), "Kurs " + std::to_string(g)});
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons);
    }
    std::vector<long long> work;
    for (const int stored : {0, 5000}) {
        std::filesystem::remove(File());
        auto m = OpenManager();
        CKyrGroup present;
        present.SetName("Bestand");
        const int group = m->AddGroup(present)->ID;
        if (stored > 0) {
            ASSERT_TRUE(OtherProgram(File(), &key)
                            .Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(stored) + ") INSERT INTO Persons (ID, LastName, GroupID) SELECT i, " +
                                  "'P' || i, " + std::to_string(group) + " FROM n"));
        }
        long long steps = 0;
        sqlite3_progress_handler(
            m->GetDatabase()->GetHandle(), 10,
            [](void* count) {
                ++*static_cast<long long*>(count);
                return 0;
            },
            &steps);
        ASSERT_TRUE(m->ImportOldDatabase((old / "").string(), {}, true, result)) << result.Error;
        sqlite3_progress_handler(m->GetDatabase()->GetHandle(), 0, nullptr, nullptr);
        EXPECT_EQ(result.Groups, 300);
        work.push_back(steps);
    }
    EXPECT_LT(work[1], 2 * work[0]) << work[0] << " instructions (x10) with no persons stored, " << work[1]
                                    << " with 5,000";
}

// One person's 114,000 VX-250 tests of one day, as a 16 MB BCTest left
// them: each name's number was found by searching all earlier tests once per
// number tried, about half a million comparisons a row once 998 were taken
// (286 s). The names' look-ups are counted: no more than one per row. The
// progress moves with the tests, in at most a thousand steps.
TEST_F(OldDatabaseImportTest, ManyTestsOfOneDayAreNamedWithWorkLinearInTheRows) {
    {
        ParadoxWriter groups(old / "GROUPS.DB", kOldGroups);
        groups.Add({"7", W("Läufer")});
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons);
        persons.Add({"11", "7", "Anna", W("Müller"), "", "", "", "", "", "", "F", "1970-05-17"});
        ParadoxWriter bc(old / "BCTest.DB", kOldBCTest);
        bc.Add(VX250Row("11", "02/01/2003 09:15:00 AM"));
    }
    // Seven records of 141 bytes in each block of 1 KiB.
    const int kRows = RepeatFirstRecord(old / "BCTest.DB", (114000 + 6) / 7);
    ASSERT_EQ(kRows, 114002);
    ASSERT_GT(std::filesystem::file_size(old / "BCTest.DB"), 16000000u);
    auto m = OpenManager();
    std::vector<std::pair<int, int>> steps;
    const OldImportCallbacks callbacks{{}, [&](int p, int max) { steps.emplace_back(p, max); }};
    const long long lookupsBefore = OldTestNames::Lookups();
    ASSERT_TRUE(m->ImportOldDatabase((old / "").string(), callbacks, true, result)) << result.Error;
    const long long lookups = OldTestNames::Lookups() - lookupsBefore;
    EXPECT_EQ(result.Tests, kRows);
    EXPECT_LE(lookups, kRows) << "name look-ups for " << kRows << " rows";

    OtherProgram file(File(), &key);
    EXPECT_EQ(file.Query("SELECT COUNT(DISTINCT Name) FROM VavovuTests"), "999");
    EXPECT_EQ(file.Query("SELECT COUNT(*) FROM VavovuTests WHERE Name = 'AM 01.02.2003 - '"),
              std::to_string(kRows - 998));
    for (const char* name : {"AM 01.02.2003 - 1", "AM 01.02.2003 - 2", "AM 01.02.2003 - 998"})
        EXPECT_EQ(file.Query(std::string("SELECT COUNT(*) FROM VavovuTests WHERE Name = '") + name + "'"), "1")
            << name;

    const int total = 1 + kRows;
    ASSERT_FALSE(steps.empty());
    EXPECT_LE(steps.size(), 1002u);
    EXPECT_EQ(steps.back(), std::make_pair(total, total));
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].second, total);
        EXPECT_GT(steps[i].first, steps[i - 1].first);
    }

    // A second import finds every test present and adds none.
    m->Reload();
    m->ReloadAll();
    ASSERT_TRUE(m->ImportOldDatabase((old / "").string(), {}, true, result)) << result.Error;
    EXPECT_EQ(result.Tests, 0);
    EXPECT_EQ(Count("VavovuTests"), kRows);
}

// The names of one person's tests of one table, in table order: the lowest
// number no earlier test of the list has under that name, counted per day; the
// day alone once 998 are taken.
TEST(OldTestNamesTest, EachTestTakesTheLowestNumberNoEarlierTestHasThatDay) {
    const std::string a = "AM 01.02.2003 - ", b = "AM 02.02.2003 - ";
    struct Case {
        const char* name;
        std::vector<std::string> earlier;  // names already in the list
        std::vector<std::string> stems;    // of the tests named in turn
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"three of a day", {}, {a, a, a}, {a + "1", a + "2", a + "3"}},
        {"two days in turn", {}, {a, b, a, b, b}, {a + "1", b + "1", a + "2", b + "2", b + "3"}},
        {"gaps among the names present", {a + "2", a + "4", b + "1"}, {a, a, a, a, b},
         {a + "1", a + "3", a + "5", a + "6", b + "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldTestNames names;
        for (const auto& n : c.earlier) names.Add(n);
        std::vector<std::string> got;
        for (const auto& stem : c.stems) got.push_back(names.Take(stem));
        EXPECT_EQ(got, c.names);
    }
    // 998 numbered names; the next ones are the day alone, and a number of
    // the day that was never taken is found still.
    OldTestNames names;
    names.Add(a + "500");
    std::vector<std::string> got;
    for (int i = 0; i < 1000; ++i) got.push_back(names.Take(a));
    EXPECT_EQ(got[0], a + "1");
    EXPECT_EQ(got[498], a + "499");
    EXPECT_EQ(got[499], a + "501");
    EXPECT_EQ(got[996], a + "998");
    EXPECT_EQ(got[997], a);
    EXPECT_EQ(got[999], a);
    EXPECT_EQ(names.Take(b), b + "1");
}

TEST_F(OldDatabaseImportTest, AFolderWithoutTestTablesImportsGroupsAndPersons) {
    WriteOldDatabase();
    for (const char* f : {"BCTest.DB", "BCTest.MB", "VB610.DB", "VB610.MB"}) std::filesystem::remove(old / f);
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(Count("Persons"), 3);
    EXPECT_EQ(Count("VavovuTests"), 0);
}

// Each person and each of its old test rows is a step: Anna with five tests,
// Bernd with two, Clara with none. Without the tests, the persons only.
TEST_F(OldDatabaseImportTest, ProgressCountsThePersonsAndTheirTestsAndNeverPassesItsMaximum) {
    WriteOldDatabase();
    for (const bool tests : {true, false}) {
        std::filesystem::remove(File());
        auto m = OpenManager();
        std::vector<std::string> texts;
        std::vector<std::pair<int, int>> steps;
        OldImportCallbacks callbacks{[&](const std::string& t) { texts.push_back(t); },
                                     [&](int p, int max) { steps.emplace_back(p, max); }};
        ASSERT_TRUE(m->ImportOldDatabase((old / "").string(), callbacks, tests, result)) << result.Error;
        EXPECT_EQ(texts, (std::vector<std::string>{platform::LoadStr(7070), platform::LoadStr(tests ? 7090 : 7071)}));
        const int total = tests ? 10 : 3;
        std::vector<std::pair<int, int>> expected;
        for (int p = 0; p <= total; ++p) expected.emplace_back(p, total);
        EXPECT_EQ(steps, expected);
    }
}

// Values no field of their type holds, as a foreign or broken writer leaves
// them: a date of FF FF FF FF, NaN and infinities in number cells. Each is a blank cell. Taken as they were, the date was
// stored as day 2146790053 and read back as 0, NaN as 0 entering the group's
// means, and every later import added the person and the test once more.
TEST_F(OldDatabaseImportTest, ValuesOutsideTheirTypesRangeAreBlankAndALaterImportAddsNothing) {
    WriteOldDatabase();
    Poke(old / "PERSONS.DB", CellAt(kOldPersons, 0, "DateOfBirth"), {0xff, 0xff, 0xff, 0xff});
    Poke(old / "BCTest.DB", CellAt(kOldBCTest, 0, "Fat"), kNaN);
    Poke(old / "BCTest.DB", CellAt(kOldBCTest, 0, "FatMass"), kInfinity);
    Poke(old / "BCTest.DB", CellAt(kOldBCTest, 0, "FFM"), kMinusInfinity);
    Poke(old / "BCTest.DB", CellAt(kOldBCTest, 3, "BMR"), kNaN);
    auto m = OpenManager();
    ASSERT_TRUE(Import(*m)) << result.Error;
    EXPECT_EQ(result.Persons, 3);
    EXPECT_EQ(result.Tests, 7);
    CKyrPerson* anna = Person(*m, "Müller");
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->DateOfBirth, 0.0);
    std::map<std::string, CKyrCompleteVavovuTest*> byName;
    for (auto* t : Tests(*m, anna)) byName[t->Name] = t;
    ASSERT_TRUE(byName.count("AM 01.02.2003 - 1"));
    const CKyrCompleteVavovuTest& first = *byName["AM 01.02.2003 - 1"];
    EXPECT_EQ(first.FatPercent, kNoValueD);
    EXPECT_EQ(first.FatMass, kNoValueD);
    EXPECT_EQ(first.FFM, kNoValueD);
    EXPECT_DOUBLE_EQ(first.TBW, 34.0);
    const auto bernd = Tests(*m, Person(*m, "Köhler"));
    EXPECT_TRUE(std::any_of(bernd.begin(), bernd.end(), [](auto* t) { return t->Model == "VX-250" && t->BMR == kNoValueD; }));

    const int persons = Count("Persons"), tests = Count("VavovuTests");
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(Import(*m)) << result.Error;
        EXPECT_EQ(result.Groups + result.Persons + result.Tests, 0);
        EXPECT_EQ(Count("Persons"), persons);
        EXPECT_EQ(Count("VavovuTests"), tests);
    }
}

// pxlib copies the table name with strlen and reads the field names after it
// byte by byte up to their zeros: a name whose zero is not in the header had
// it read bytes it never filled (valgrind: strlen in px_strdup from
// get_px_head). The names are checked before pxlib opens the file.
TEST_F(OldDatabaseImportTest, TableAndFieldNamesMustEndWithinTheHeader) {
    const std::filesystem::path table = old / "GROUPS.DB";
    const std::streamoff names = NameAreaOf(kOldGroups.size());
    struct Case {
        const char* name;
        std::size_t filled;     // bytes of the name area written over
        std::streamoff header;  // the header cut to this size, with no records; 0: whole
        bool sound;
    };
    for (const Case& c : std::vector<Case>{{"as pxlib writes it", 0, 0, true},
                                           {"a name filling its area but one byte", kNameArea - 1, 0, true},
                                           {"a name filling its area", kNameArea, 0, false},
                                           {"the header cut in the name", 10, names + 10, false},
                                           {"the header cut in the field names", 0, names + std::streamoff(kNameArea) + 2, false}}) {
        SCOPED_TRACE(c.name);
        {
            ParadoxWriter groups(table, kOldGroups);
            if (!c.header) groups.Add({"7", "Kurs"});
        }
        FillNameArea(table, kOldGroups.size(), c.filled);
        if (c.header) {
            std::filesystem::resize_file(table, std::uintmax_t(c.header));
            Poke(table, 2, {std::uint8_t(c.header & 0xff), std::uint8_t(c.header >> 8)});
        }
        EXPECT_EQ(ParadoxDataBlocks(table).has_value(), c.sound);
        if (c.sound) {
            ParadoxTable read(table);
            read.Read(0);
            EXPECT_EQ(read.Text("Name"), "Kurs");
        } else {
            EXPECT_THROW(ParadoxTable{table}, OldDataError);
        }
    }
}

// The header names the code page of the table's texts (memos too): the DOS
// code pages of the old language drivers put "ü" at 0x81, Windows-1252 at
// 0xFC. Read as Windows-1252 whatever the header said, "M\x81ller" became
// "M", a control character and "ller".
TEST_F(OldDatabaseImportTest, TextsAreReadInTheCodePageTheHeaderNames) {
    struct Case {
        int codePage;
        std::string lastName, note, noteRead;
    };
    // 0x9D: "¥" in 437, "Ø" in 850.
    for (const Case& c : std::vector<Case>{{437, "M\x81ller", "Gr\x81\xe1" "e \x9d", "Grüße ¥"},
                                           {850, "M\x81ller", "Gr\x81\xe1" "e \x9d", "Grüße Ø"},
                                           {1252, "M\xfcller", "Gr\xfc\xdf" "e \xd8", "Grüße Ø"}}) {
        SCOPED_TRACE(c.codePage);
        std::filesystem::remove_all(dir.path() / "kyr.s3db");
        {
            ParadoxWriter groups(old / "GROUPS.DB", kOldGroups, c.codePage);
            groups.Add({"7", "Kurs"});
            ParadoxWriter persons(old / "PERSONS.DB", kOldPersons, c.codePage);
            persons.Add({"11", "7", "Anna", c.lastName, "", "", "", "", "", "", "F", "1970-05-17", "", "", c.note});
        }
        auto m = OpenManager();
        ASSERT_TRUE(Import(*m, false)) << result.Error;
        CKyrPerson* anna = Person(*m, "Müller");
        ASSERT_TRUE(anna);
        EXPECT_EQ(anna->AdditionalInfo, c.noteRead);
        ASSERT_TRUE(Import(*m, false)) << result.Error;
        EXPECT_EQ(result.Persons, 0);
    }
}

// A code page the import has no table for is refused before anything is
// read, naming it; the file stays as it was.
TEST_F(OldDatabaseImportTest, ACodePageItCannotReadIsRefused) {
    WriteOldDatabase();
    {
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons, 866);
        persons.Add({"11", "7", "Anna", "M\xa3\xab\xab\xa5\xe0"});
    }
    auto m = OpenManager();
    const std::string before = FileBytes();
    EXPECT_FALSE(Import(*m));
    EXPECT_NE(result.Error.find(platform::FormatStr(
                  platform::LoadStr(9825), {"PERSONS.DB", platform::FormatStr(platform::LoadStr(9846), {"866"})})),
              std::string::npos)
        << result.Error;
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(Count("Persons"), 0);
}

// A number too large for its integer column is named in the message as a
// person reads it, with the desktop's decimal mark. Printed in full, a weight
// of 2.5e300 filled the message with 301 digits.
TEST_F(OldDatabaseImportTest, ANumberTooLargeForItsColumnIsNamedReadably) {
    WriteOldDatabase();
    {
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons);
        persons.Add({"11", "7", "Anna", "Lang", "", "", "", "", "", "", "F", "1970-05-17", "2.5e300"});
        ParadoxWriter all(old / "ALL.DB", kEveryType);
        all.Add({"", "", "", "", "", "-3.75e12"});
    }
    struct Case {
        const char* locale;
        std::string weight, number;
    };
    for (const Case& c : std::vector<Case>{{"C", "2.5e+300", "-3.75e+12"}, {"de_DE.UTF-8", "2,5e+300", "-3,75e+12"}}) {
        SCOPED_TRACE(c.locale);
        NumberLocale locale(c.locale);
        ASSERT_TRUE(locale.Active()) << "locale missing: run scripts/setup.sh";
        using platform::FormatStr, platform::LoadStr;
        auto m = OpenManager();
        const std::string before = FileBytes();
        EXPECT_FALSE(Import(*m));
        EXPECT_NE(result.Error.find(FormatStr(LoadStr(9830), {"Weight", c.weight})), std::string::npos) << result.Error;
        EXPECT_LT(result.Error.size(), 400u);
        EXPECT_EQ(FileBytes(), before);

        ParadoxTable table(old / "ALL.DB");
        table.Read(0);
        try {
            table.Integer("N", 0);
            ADD_FAILURE() << "read as an integer";
        } catch (const OldDataError& e) {
            EXPECT_NE(std::string(e.what()).find(FormatStr(LoadStr(9830), {"N", c.number})), std::string::npos)
                << e.what();
        }
    }
}

// The field cutters of the VB-610 memo, under a German locale whose decimal
// mark is ",": the memo's "." still reads as the decimal mark.
TEST(OldFieldCutters, CutAtTheSeparatorAndReadOneWhenThereIsNone) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        std::string text, separator;
        int integer;
        double real;
        std::string rest;
    };
    for (const Case& c : std::vector<Case>{{"12/05/03", "/", 12, 12.0, "05/03"},
                                           {"23.5,7", ",", 1, 23.5, "7"},
                                           {"23,5;", ";", 1, 23.5, ""},
                                           {" 7,x", ",", 7, 7.0, "x"},
                                           {"abc,x", ",", 1, 1.0, "x"},
                                           {"no separator", ",", 1, 1.0, "no separator"},
                                           {",", ",", 1, 1.0, ""}}) {
        SCOPED_TRACE(c.text);
        std::string a = c.text, b = c.text;
        EXPECT_EQ(CKyrBTestDataCtrl::NextIntField(a, c.separator), c.integer);
        EXPECT_DOUBLE_EQ(CKyrBTestDataCtrl::NextFloatField(b, c.separator), c.real);
        EXPECT_EQ(a, c.rest);
        EXPECT_EQ(b, c.rest);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
