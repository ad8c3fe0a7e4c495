/*
 * Builds the shared test data: a group named "Studio Süd" with two persons, a simple test for one
 * of them and a segmental test with six segments for the other. Tests copy Simple or Segmental and
 * change single values, or change a person through Max and Jana so that the tests referring to
 * that person show the change. Lines splits exported text into lines for row-by-row checks.
 * ExpectGolden compares exported bytes with a stored file, and rewrites that file first when the
 * environment asks for it.
 */
#pragma once
// The records the export tests write: a simple test without segments and a
// multi-frequency segmental one, of persons in a group, with the texts the
// single-test view shows for them.
#include "export/SingleTestExport.h"
#include "model/CKyrGroup.h"
#include "platform/DateTime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Max and Jana are the pointers Group.AddPerson returns, so changes made through them are seen by
// every test whose person they are.
struct ExportFixtures {
    CKyrGroup Group;
    CKyrPerson* Max = nullptr;
    CKyrPerson* Jana = nullptr;
    CKyrCompleteVavovuTest Simple;
    CKyrCompleteVavovuTest Segmental;

    // The persons are added before the tests because SetPerson takes their pointers.
    ExportFixtures() {
        Group.SetName("Studio Süd");
        Max = AddPerson(1, "Müller", "Max", "M", platform::EncodeDate(1980, 5, 12));
        Jana = AddPerson(2, "Öztürk", "Jana", "F", platform::EncodeDate(1991, 11, 3));

        Simple.SetPerson(Max);
        Simple.SetName("Test 1");
        Simple.SetCreated(platform::EncodeDateTime(2021, 6, 7, 14, 3, 22));
        Simple.SetSupervisor("Anna");
        Simple.SetGender("M");
        Simple.SetBodyType(0);
        Simple.SetAgeInTest(41);
        Simple.SetHeight(180);
        // 72.45 lies on a rounding boundary at one decimal; the exports show it as 72,5.
        Simple.SetWeight(72.45);
        Simple.SetFatPercent(18.3);
        Simple.SetFatMass(13.26);
        Simple.SetFFM(59.19);
        Simple.SetTBW(43.3);
        Simple.SetBMI(22.36);
        Simple.SetBMR(7000.9);
        Simple.SetImpedance(512);
        Simple.SetVisceralScore(12);

        Segmental.SetPerson(Jana);
        Segmental.SetName("Segmentmessung");
        Segmental.SetCreated(platform::EncodeDateTime(2021, 3, 5, 14, 7, 0));
        // The segmental test has an empty supervisor, so supervisor cells can be checked empty.
        Segmental.SetSupervisor("");
        Segmental.SetGender("F");
        Segmental.SetBodyType(2);
        Segmental.SetAgeInTest(29);
        Segmental.SetHeight(182.4);
        Segmental.SetWeight(70.0);
        Segmental.SetFatPercent(27.05);
        Segmental.SetFatMass(18.9);
        Segmental.SetFFM(51.1);
        Segmental.SetTBW(37.4);
        Segmental.SetBMI(21.0);
        Segmental.SetBMR(-999.0);
        Segmental.SetImpedance(540);
        Segmental.SetBoneMass(2.6);
        Segmental.SetMetabolicAge(25);
        Segmental.SetWaistCircum(80);
        Segmental.SetHipCircum(100);
        Segmental.SetMuscleMass(48.5);
        Segmental.SetECW(15.2);
        Segmental.SetICW(22.2);
        Segmental.SetLegMuscleScore(3);
        Segmental.SetMuscleMassBalanceA(-1);
        Segmental.SetMuscleMassBalanceL(0);
        // One segment for each type from 0 to 5, each built by MakeSegment.
        for (int type = 0; type <= 5; ++type) Segmental.SetSegmentOfType(type, MakeSegment(type));
    }

    CKyrPerson* AddPerson(int id, const std::string& last, const std::string& first, const std::string& sex,
                          platform::TDateTime born) {
        // The person is built on the stack and handed to the group; the pointer AddPerson returns
        // is kept, because p ends with this function.
        CKyrPerson p(&Group);
        p.SetID(id);
        p.SetLastName(last);
        p.SetFirstName(first);
        p.SetSex(sex);
        p.SetDateOfBirth(born);
        return Group.AddPerson(p);
    }

    // Values that differ by segment; the right arm has no phase record, the
    // trunk's resistance is not measured at 1 kHz.
    static SegmentPtr MakeSegment(int type) {
        auto s = std::make_shared<CKyrSegmentVavovuTest>(nullptr);
        s->SetType(type);
        // Each value is offset by the type, so every segment's cells differ; for example, type 3
        // gets fat 23.25 and impedance 230.
        s->SetFatPercent(20.25f + type);
        s->SetFatMass(2.5f + type);
        s->SetFFM(8.75f + type);
        s->SetMuscleMass(10.0f + type);
        s->SetImpedance(200 + 10 * type);
        const float r = 300.0f + type;
        // For type 1, r is 301, giving resistances 301.04, 291, 280.5, 271, 261 and 250.45,
        // followed by the same six negative values for every type.
        s->SetResistance(std::make_shared<CKyrResistance>(s.get(), type == 4 ? -999.0f : r + 0.04f, r - 10, r - 20.5f,
                                                          r - 30, r - 40, r - 50.55f, -10.0f, -20.5f, -30.0f,
                                                          -25.25f, -15.0f, -5.0f));
        if (type != 2) s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 5.35f + 0.1f * type));
        return s;
    }

    // What the single-test view shows for a test.
    static SingleTestViewTexts ViewOf(const CKyrCompleteVavovuTest& test) {
        // The grid is the same fixed set of rows for any test and ends with one empty row.
        SingleTestViewTexts v;
        v.TestName = test.Name;
        // Needs a test that has a person; one with a null person cannot be passed here.
        v.PersonTested = test.Person->LastName + " " + test.Person->FirstName;
        v.Date = platform::DateTimeToStr(test.Created);
        v.DateBirth = platform::DateToStr(test.Person->DateOfBirth);
        // Any gender other than "M" is shown as "Frau".
        v.Sex = test.Gender == "M" ? "Mann" : "Frau";
        v.Supervisor = test.Supervisor;
        // Only a test named "Test 1" gets an info text; all others get an empty one.
        v.Info = test.Name == "Test 1" ? "nach dem Training" : "";
        v.Grid = {{"Gewicht [kg]", "72,5"}, {"Fett [%]", "18,3"}, {"BMI", "22,4"}, {"Impedanz [Ohm]", "512"}, {"", ""}};
        return v;
    }
};

// The text's lines without their line breaks.
inline std::vector<std::string> Lines(const std::string& text) {
    // getline drops each '\n' but keeps a '\r', and text ending in a break gives no empty last
    // line; empty text gives no lines.
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares with the golden file byte for byte; NIMBARA_UPDATE_GOLDEN=1 writes it.
inline void ExpectGolden(const std::string& bytes, const std::string& name) {
    // NIMBARA_EXPORT_GOLDEN must be defined as the golden files' folder when the tests are built.
    const std::filesystem::path file = std::filesystem::path(NIMBARA_EXPORT_GOLDEN) / name;
    // Any value of the variable, once it is set, rewrites the file, so the comparison below then
    // passes against the fresh bytes.
    if (std::getenv("NIMBARA_UPDATE_GOLDEN")) std::ofstream(file, std::ios::binary) << bytes;
    std::ifstream in(file, std::ios::binary);
    // A missing file stops this helper at once, before any comparison.
    ASSERT_TRUE(in) << "missing golden file " << file;
    // Reads the whole file in binary mode, so CRLF and Latin-1 bytes are compared exactly.
    const std::string golden(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes, golden) << "differs from " << file;
}
