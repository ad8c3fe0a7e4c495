// Manual entry: the checks, the derived values, and the test stored in a real
// file with the model name "Manual".
#include "MeasureFixture.h"
#include "measure/CKyrManualEntryCtrl.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

using measure::ManualDerived;
using measure::ManualInputs;
using platform::LoadStr;

namespace {

// All required fields are filled with valid texts, and the date and time are fixed at 2 May 2024,
// 10:30. Waist, Hip and Height2 keep their defaults, and BodyType defaults to 0.
ManualInputs Inputs(const std::string& sex, int age, const std::string& height, const std::string& weight,
                    const std::string& fat, int bodyType = 0) {
    ManualInputs in;
    in.Sex = sex;
    in.Age = std::to_string(age);
    in.Height = height;
    in.Weight = weight;
    in.Fat = fat;
    in.BodyType = bodyType;
    in.Date = platform::EncodeDate(2024, 5, 2);
    in.Time = platform::EncodeTime(10, 30, 0);
    return in;
}

TEST(ManualEntry, DerivedValues) {
    struct Case {
        ManualInputs in;
        bool metric;
        ManualDerived out;
    };
    auto waistAndHip = Inputs("M", 30, "180", "80", "20");
    waistAndHip.Waist = "90";
    waistAndHip.Hip = "100";
    auto hipMissing = waistAndHip;
    hipMissing.Hip = "NA";
    auto imperial = Inputs("M", 30, "5", "176", "20");
    imperial.Height2 = "9";
    // Worked numbers: 80 kg at 20 % fat gives 16 fat and 64 fat-free, and BMI is 80 / 1.8² =
    // 24.691358, shown as 24.69136. A comma is read as the decimal mark: 80,5 gives 80.5 / 3.24 =
    // 24.84568. A hip of "NA" leaves the ratio empty, while 90 / 100 gives 0.9. Body type 1
    // changes only the water value.
    const Case cases[] = {
        {Inputs("M", 30, "180", "80", "20"), true, {"16", "64", "24.69136", "52", "1856", ""}},
        {Inputs("F", 40, "165", "60", "25"), true, {"15", "45", "22.03857", "33", "1323", ""}},
        {Inputs("M", 30, "180", "80", "20", 1), true, {"16", "64", "24.69136", "56", "1856", ""}},
        {Inputs("F", 40, "165", "60", "25", 1), true, {"15", "45", "22.03857", "36", "1323", ""}},
        {waistAndHip, true, {"16", "64", "24.69136", "52", "1856", "0.9"}},
        {hipMissing, true, {"16", "64", "24.69136", "52", "1856", ""}},
        {Inputs("M", 30, "180", "80,5", "20"), true, {"16.1", "64.4", "24.84568", "52.325", "1863", ""}},
        // 5 ft 9 in is 175 cm; 176 lb are 79.904 kg.
        {imperial, false, {"35.2", "140.8", "26.0911", "114.4", "1830", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.Sex + " " + c.in.Height + " " + c.in.Weight);
        const ManualDerived d = measure::ComputeDerivedValues(c.in, c.metric);
        EXPECT_EQ(d.FatMass, c.out.FatMass);
        EXPECT_EQ(d.FFM, c.out.FFM);
        EXPECT_EQ(d.BMI, c.out.BMI);
        EXPECT_EQ(d.TBW, c.out.TBW);
        EXPECT_EQ(d.BMR, c.out.BMR);
        EXPECT_EQ(d.WHR, c.out.WHR);
    }
}

TEST(ManualEntry, EveryCheckOfContinue) {
    struct Case {
        const char* what;
        bool metric;
        void (*change)(ManualInputs&);
        int message;
    };
    // Each case changes one field of valid inputs, and 0 means no complaint. A lone "." as fat
    // counts as no fat. Heights of 119 and 251 cm fail with the same code, and so do ages of 0 and
    // -1. A waist without a hip passes, and imperial ranges have codes of their own.
    const Case cases[] = {
        {"fine", true, [](ManualInputs&) {}, 0},
        {"no age", true, [](ManualInputs& i) { i.Age = ""; }, 7032},
        {"no fat", true, [](ManualInputs& i) { i.Fat = ""; }, 7033},
        {"a lone point as fat", true, [](ManualInputs& i) { i.Fat = "."; }, 7033},
        {"no height", true, [](ManualInputs& i) { i.Height = ""; }, 7034},
        {"no feet", false, [](ManualInputs& i) { i.Height = ""; }, 7036},
        {"no inches", false, [](ManualInputs& i) { i.Height2 = ""; }, 7037},
        {"no weight", true, [](ManualInputs& i) { i.Weight = ""; }, 7035},
        {"no sex", true, [](ManualInputs& i) { i.Sex = ""; }, 7038},
        {"no body type", true, [](ManualInputs& i) { i.BodyType = -1; }, 7039},
        {"119 cm", true, [](ManualInputs& i) { i.Height = "119"; }, 7040},
        {"251 cm", true, [](ManualInputs& i) { i.Height = "251"; }, 7040},
        {"19.9 kg", true, [](ManualInputs& i) { i.Weight = "19.9"; }, 7041},
        {"300,5 kg", true, [](ManualInputs& i) { i.Weight = "300,5"; }, 7041},
        {"waist 1.2.3", true, [](ManualInputs& i) { i.Waist = "1.2.3"; i.Hip = "100"; }, 7171},
        {"hip 151", true, [](ManualInputs& i) { i.Waist = "85.5"; i.Hip = "151"; }, 7172},
        {"waist alone", true, [](ManualInputs& i) { i.Waist = "20"; }, 0},
        {"3 ft", false, [](ManualInputs& i) { i.Height = "3"; }, 7042},
        {"12 in", false, [](ManualInputs& i) { i.Height2 = "12"; }, 7043},
        {"40 lb", false, [](ManualInputs& i) { i.Weight = "40"; }, 7044},
        {"waist 60 in", false, [](ManualInputs& i) { i.Waist = "60"; i.Hip = "40"; }, 7181},
        {"hip 18 in", false, [](ManualInputs& i) { i.Waist = "30"; i.Hip = "18"; }, 7182},
        {"fat 99.5", true, [](ManualInputs& i) { i.Fat = "99.5"; }, 7045},
        {"tested before birth", true, [](ManualInputs& i) { i.Age = "-1"; }, 7046},
        {"tested at birth", true, [](ManualInputs& i) { i.Age = "0"; }, 7046},
    };
    for (const auto& c : cases) {
        // The imperial base is 5 ft 9 in and 176 lb, the same person as the metric base.
        auto in = c.metric ? Inputs("M", 30, "180", "80", "20") : Inputs("M", 30, "5", "176", "20");
        if (!c.metric) in.Height2 = "9";
        c.change(in);
        EXPECT_EQ(measure::ValidateManualInputs(in, c.metric), c.message) << c.what;
    }
}

TEST(ManualEntry, EveryCheckOfSave) {
    struct Case {
        const char* what;
        void (*change)(ManualInputs&, ManualDerived&);
        int message;
    };
    // The derived values are those ComputeDerivedValues gives for the base inputs, so "fine" also
    // shows that its own output passes the save checks.
    const Case cases[] = {
        {"fine", [](ManualInputs&, ManualDerived&) {}, 0},
        {"empty BMI", [](ManualInputs&, ManualDerived& d) { d.BMI = ""; }, 7047},
        {"no sex", [](ManualInputs& i, ManualDerived&) { i.Sex = ""; }, 7048},
        {"no body type", [](ManualInputs& i, ManualDerived&) { i.BodyType = -1; }, 7049},
        {"height", [](ManualInputs& i, ManualDerived&) { i.Height = "260"; }, 7050},
        {"fat", [](ManualInputs& i, ManualDerived&) { i.Fat = "100"; }, 7051},
        {"BMI", [](ManualInputs&, ManualDerived& d) { d.BMI = "99.1"; }, 7052},
        {"BMR", [](ManualInputs&, ManualDerived& d) { d.BMR = "99"; }, 7053},
        {"weight", [](ManualInputs& i, ManualDerived&) { i.Weight = "301"; }, 7054},
        {"fat mass", [](ManualInputs&, ManualDerived& d) { d.FatMass = "251"; }, 7055},
        {"fat-free mass", [](ManualInputs&, ManualDerived& d) { d.FFM = "14"; }, 7056},
        {"body water", [](ManualInputs&, ManualDerived& d) { d.TBW = "9.9"; }, 7057},
    };
    for (const auto& c : cases) {
        auto in = Inputs("M", 30, "180", "80", "20");
        auto d = measure::ComputeDerivedValues(in, true);
        c.change(in, d);
        EXPECT_EQ(measure::ValidateManualSave(in, d, true), c.message) << c.what;
    }
}

TEST(ManualEntry, KeysOfTheNumberEdits) {
    // With true, '.' and ',' together count as one decimal mark: "80,5" refuses a '.'. With false
    // several points are accepted, but letters are still refused. Backspace passes in either mode.
    EXPECT_TRUE(measure::AcceptsKey("80", '5', true));
    EXPECT_TRUE(measure::AcceptsKey("80", ',', true));
    EXPECT_FALSE(measure::AcceptsKey("80.5", '.', true)) << "a second point in weight or fat";
    EXPECT_FALSE(measure::AcceptsKey("80,5", '.', true));
    EXPECT_TRUE(measure::AcceptsKey("1.2", '.', false)) << "the waist takes several";
    EXPECT_FALSE(measure::AcceptsKey("80", 'a', false));
    EXPECT_TRUE(measure::AcceptsKey("80", '\b', true));
}

class ManualView : public measure::ManualEntryView {
public:
    // Each ShowInputs also clears the derived values and counts a reset, so resets tallies how
    // often the form started over.
    void ShowInputs(const ManualInputs& i) override { inputs = i; derived = {}; ++resets; }
    void ShowDerived(const ManualDerived& d) override { derived = d; }
    void SetInputsLocked(bool l) override { locked = l; }
    // Records the name offered. An unset answer acts as a cancelled dialog and returns false;
    // otherwise the name, the supervisor and the notes are filled in.
    bool RunSaveDialog(measure::SaveEntries& e) override {
        offered.push_back(e.TestName);
        if (!answer) return false;
        e.TestName = *answer;
        e.Supervisor = "Jana";
        e.AdditionalInfo = notes;
        return true;
    }
    void CloseDialog() override { closed = true; }
    ManualInputs inputs;
    ManualDerived derived;
    bool locked = false, closed = false;
    int resets = 0;
    std::optional<std::string> answer;
    std::string notes;
    std::vector<std::string> offered;
};

class ManualEntryTest : public MeasureTest {
protected:
    ManualView view;
};

TEST_F(ManualEntryTest, StartsFromThePerson) {
    // ResetForm fills the form from the person in kg and cm, with the waist shown as "NA". The
    // ages show the birthday on 14 March: 38 the day before, 39 on it. A date before the birth
    // year gives "-1".
    measure::CKyrManualEntryCtrl ctrl(view, *data, *person);
    ctrl.ResetForm();
    EXPECT_EQ(ctrl.Caption(), "Manuelle Dateneingabe - Anna Berg");
    EXPECT_EQ(view.inputs.Weight, "70");
    EXPECT_EQ(view.inputs.Height, "168");
    EXPECT_EQ(view.inputs.Sex, "F");
    EXPECT_EQ(view.inputs.Waist, "NA");
    EXPECT_EQ(ctrl.AgeText(platform::EncodeDate(2024, 3, 13)), "38");
    EXPECT_EQ(ctrl.AgeText(platform::EncodeDate(2024, 3, 14)), "39");
    EXPECT_EQ(ctrl.AgeText(platform::EncodeDate(1985, 3, 13)), "-1");

    // With the flag false the form is imperial: 175 cm becomes 5 ft 9 in, and 70 kg becomes pounds
    // cut to "154.185".
    DBTools::SIPreferredFlag = false;
    person->SetHeight(175);
    measure::CKyrManualEntryCtrl us(view, *data, *person);
    us.ResetForm();
    EXPECT_EQ(view.inputs.Height, "5");
    EXPECT_EQ(view.inputs.Height2, "9");
    EXPECT_EQ(view.inputs.Weight, "154.185");  // 70 kg in lb, seven digits at most
}

TEST_F(ManualEntryTest, SavesAManualTestWithItsNotesAndBMRInKilojoules) {
    measure::CKyrManualEntryCtrl ctrl(view, *data, *person);
    auto in = Inputs("F", 40, "165", "60", "25");
    in.Waist = "85.5";
    in.Hip = "100";
    // Continue checks the inputs, locks them, and shows the derived values.
    ctrl.ContinueClicked(in);
    EXPECT_TRUE(view.locked);
    EXPECT_EQ(view.derived.BMR, "1323");
    view.answer = " Handmessung";
    view.notes = "Waage defekt";
    ctrl.SaveClicked(in, view.derived);
    EXPECT_EQ(view.offered.front(), "AB 02.05.2024 - 1") << "dated by the date picker";
    ASSERT_TRUE(ctrl.Saved());
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(Shown(), std::vector<std::string>{LoadStr(7069)});
    const CKyrCompleteVavovuTest& t = *ctrl.Test();
    EXPECT_EQ(t.Model, "Manual");
    // The leading space of the answer is not stored.
    EXPECT_EQ(t.Name, "Handmessung");
    EXPECT_EQ(t.Impedance, 1);
    EXPECT_EQ(t.Gender, "F");
    EXPECT_EQ(t.BodyType, 0);
    EXPECT_EQ(t.AgeInTest, 40);
    // BMR is stored as 1323 × 4.184 = 5535.4, which reads back as 5535 when cast to integer.
    EXPECT_DOUBLE_EQ(t.BMR, 1323 * 4.184);
    EXPECT_DOUBLE_EQ(t.WaistCircum, 85.5);
    EXPECT_DOUBLE_EQ(t.Created, platform::EncodeDateTime(2024, 5, 2, 10, 30, 0));
    // The notes are followed by a space and five loaded texts.
    EXPECT_EQ(t.AdditionalInfo, "Waage defekt " + LoadStr(7064) + LoadStr(7065) + LoadStr(7066) +
                                    LoadStr(7067) + LoadStr(7068));
    EXPECT_EQ(person->Weight, 70000) << "a manual test leaves the person's weight";
    auto peer = Peer();
    EXPECT_EQ(peer.Query("SELECT Model FROM VavovuTests"), "Manual");
    EXPECT_EQ(peer.Query("SELECT CAST(BMR AS INTEGER) FROM VavovuTests"), "5535");
}

TEST_F(ManualEntryTest, ImperialEntryIsStoredMetric) {
    DBTools::SIPreferredFlag = false;
    measure::CKyrManualEntryCtrl ctrl(view, *data, *person);
    auto in = Inputs("M", 30, "5", "176", "20", 1);
    in.Height2 = "9";
    in.Waist = "30";
    in.Hip = "40";
    ctrl.ContinueClicked(in);
    ASSERT_TRUE(view.locked) << ::testing::PrintToString(Shown());
    view.answer = "US";
    ctrl.SaveClicked(in, view.derived);
    ASSERT_TRUE(ctrl.Saved()) << ::testing::PrintToString(Shown());
    const auto& t = *ctrl.Test();
    // Imperial inputs are stored in metric: 5 ft 9 in as 175 cm, 176 lb as 79.904 kg, and a 30 in
    // waist as 76.2 cm. Body type 1 is stored as 2.
    EXPECT_DOUBLE_EQ(t.Height, 175);
    EXPECT_NEAR(t.Weight, 79.904, 1e-4);
    EXPECT_EQ(t.BodyType, 2) << "manual tests mark athletic with 2";
    EXPECT_NEAR(t.WaistCircum, 76.2, 1e-9);
    EXPECT_NEAR(t.TBW, 55.93, 0.01);
}

TEST_F(ManualEntryTest, CheckFailuresAndCancelledSaves) {
    measure::CKyrManualEntryCtrl ctrl(view, *data, *person);
    ctrl.ResetForm();
    auto in = Inputs("F", 40, "165", "", "25");
    // A missing weight shows its message and leaves the inputs unlocked.
    ctrl.ContinueClicked(in);
    EXPECT_EQ(Shown(), std::vector<std::string>{LoadStr(7035)});
    EXPECT_FALSE(view.locked);

    in.Weight = "60";
    ctrl.ContinueClicked(in);
    ASSERT_TRUE(view.locked);
    // Cancelled, and the user keeps the dialog: it starts over from the person.
    messages.recorder->answers = {platform::MbResult::No};
    ctrl.SaveClicked(in, view.derived);
    EXPECT_EQ(Shown().back(), LoadStr(7063));
    EXPECT_FALSE(view.locked);
    // Two resets: one from ResetForm at the start, one when the cancelled save started the form
    // over from the person.
    EXPECT_EQ(view.resets, 2);
    EXPECT_FALSE(view.closed);
    // Cancelled again, and the user closes it: nothing stored.
    ctrl.ContinueClicked(in);
    messages.recorder->answers = {platform::MbResult::Yes};
    ctrl.SaveClicked(in, view.derived);
    EXPECT_TRUE(view.closed);
    EXPECT_FALSE(ctrl.Saved());
    EXPECT_EQ(Peer().Count("VavovuTests"), 0);
}

TEST_F(ManualEntryTest, AFailedSaveKeepsTheEntries) {
    measure::CKyrManualEntryCtrl ctrl(view, *data, *person);
    auto in = Inputs("F", 40, "165", "60", "25");
    ctrl.ContinueClicked(in);
    // The trigger aborts every insert into the table from the peer connection, so the save fails
    // inside the database.
    ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse BEFORE INSERT ON VavovuTests "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    view.answer = "Versuch";
    ctrl.SaveClicked(in, view.derived);
    EXPECT_FALSE(ctrl.Saved());
    EXPECT_FALSE(view.closed);
    EXPECT_TRUE(view.locked);
    // The failure shows its message and keeps the dialog open and locked. After the trigger is
    // dropped, the same inputs store exactly one test.
    EXPECT_EQ(Shown().back(), LoadStr(6501));
    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse"));
    ctrl.SaveClicked(in, view.derived);
    EXPECT_TRUE(ctrl.Saved());
    EXPECT_EQ(Peer().Count("VavovuTests"), 1);
}

// The person goes while the dialog is open: one message tells the user whose
// entry was not stored, nothing is written, and a second press tells it again
// without touching the freed person.
TEST_F(ManualEntryTest, APersonDeletedByAnotherProgramIsNamedAndNothingIsStored) {
    measure::CKyrManualEntryCtrl ctrl(view, *data, *person);
    auto in = Inputs("F", 40, "165", "60", "25");
    ctrl.ContinueClicked(in);
    const int id = person->ID;
    // The row is deleted through the peer connection, while the model still holds the person.
    ASSERT_TRUE(Peer().Exec("DELETE FROM Persons WHERE ID = " + std::to_string(id)));
    view.answer = "Handmessung";
    ctrl.SaveClicked(in, view.derived);
    EXPECT_FALSE(ctrl.Saved());
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::FormatStr(LoadStr(9208), {"Anna", "Berg"})});
    // Marked gone, it leaves the model with the next poll; no object held is freed.
    EXPECT_TRUE(data->IsGone(*person));
    // The poll removes the gone person from the model.
    DatabaseEvents::GetInstance().Poll();
    EXPECT_EQ(data->FindPerson(id), nullptr);
    EXPECT_EQ(Peer().Count("VavovuTests"), 0);

    Shown().clear();
    ctrl.SaveClicked(in, view.derived);
    // The second press gives the same message again and does not ask for a name, so offered keeps
    // its single entry.
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::FormatStr(LoadStr(9208), {"Anna", "Berg"})});
    EXPECT_EQ(view.offered.size(), 1u) << "no name is asked for a test that cannot be stored";
    EXPECT_EQ(Peer().Count("VavovuTests"), 0);
}

}  // namespace
