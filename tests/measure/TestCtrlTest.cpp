// The measurement dialog's logic against a stand-in measurement thread: the
// steps and their checks, the settings page, the poll, the result rows, and
// saving into a real file.
#include "MeasureFixture.h"
#include "measure/CKyrTestCtrl.h"
#include "platform/StringTable.h"
#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using measure::CKyrTestCtrl;
using measure::TestSettingsInputs;
using platform::LoadStr;

namespace {

// Drives CKyrTestCtrl through a RecordingTestView and a FakeProtocol built by an injected factory,
// covering the settings page, the timer poll, the result rows and saving into the database file.
// Ctrl builds a started controller, ToMeasuring presses Continue twice to reach step 2, Measured
// writes the values into the test and only then sets the fake's state and code, and
// MeasureTimerTick is the only call that reads them. Tests that play another program open a second
// connection through Peer() and add triggers, locks, deletions or page limits, then check that the
// measurement is kept for another press. The fixture's fields record what the factory was asked
// for and how often.
class TestCtrlTest : public MeasureTest {
protected:
    // A controller whose thread is a FakeProtocol (null for "VS-431", as the real factory).
    std::unique_ptr<CKyrTestCtrl> Ctrl(bool startSucceeds = true) {
        // The controller works on the fixture's view, data manager and person, so every test reads
        // its effects from view and the data manager.
        auto ctrl = std::make_unique<CKyrTestCtrl>(view, *data, *person);
        // The lambda captures this and reads ports when called, so a test that changes ports
        // before building the controller changes what the settings page lists.
        ctrl->SetPortLister([this] { return ports; });
        // Records model, mode and call count before deciding, so a test can check what was asked
        // for even when no object is returned.
        ctrl->SetProtocolFactory([this, startSucceeds](const std::string& model, CKyrCompleteVavovuTest* test,
                                                       int mode) -> std::unique_ptr<CKyrBaseProtocol> {
            madeFor = model;
            madeMode = mode;
            ++made;
            // Returning null here drives the controller's path for a model with no protocol.
            if (model == "VS-431") return nullptr;
            auto p = std::make_unique<FakeProtocol>(test, mode, startSucceeds);
            // protocol points into the object handed to the controller, so it is usable only while
            // that object is alive; it keeps the previous fake when the factory returns null.
            protocol = p.get();
            return p;
        });
        // Begin fills the view before any click; tests read view.clothes right after Ctrl without
        // pressing anything.
        ctrl->Begin();
        return ctrl;
    }
    // Presses "Fortfahren" until the measurement runs.
    void ToMeasuring(CKyrTestCtrl& ctrl, const TestSettingsInputs& in = {}) {
        // The first press moves from step 0 to the settings page, the second starts the
        // measurement; an ASSERT in this void helper ends only the helper, not the calling test.
        ctrl.ContinueClicked(in);
        ctrl.ContinueClicked(in);
        ASSERT_EQ(ctrl.Step(), 2);
    }
    // The thread's result, as it publishes it: the test first, the code last.
    void Measured(CKyrCompleteVavovuTest& t, double weight = 71.0) {
        t.SetWeight(weight);
        t.SetFatPercent(24.5);
        t.SetFatMass(17.4);
        t.SetFFM(53.6);
        t.SetTBW(39.2);
        t.SetBMI(25.2);
        t.SetBMR(6100.0);
        t.SetImpedance(512);
        // State and code are set after the values, so a tick that sees Idle with Ok already finds
        // every value in place.
        protocol->State = ProtocolState::Idle;
        protocol->ResultCode = ProtocolResult::Ok;
    }

    // A controller whose measurement has delivered its result.
    std::unique_ptr<CKyrTestCtrl> WithResult(double weight) {
        auto ctrl = Ctrl();
        ToMeasuring(*ctrl);
        // Test() is available before any result, so the values are written into the controller's
        // own test object.
        Measured(*ctrl->Test(), weight);
        // One tick takes the result, after which Continue stands for saving.
        ctrl->MeasureTimerTick();
        return ctrl;
    }

    RecordingTestView view;
    std::vector<std::string> ports = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
    FakeProtocol* protocol = nullptr;
    std::string madeFor;
    int madeMode = -1;
    // Compared with its value before a retry to show that exactly one new protocol object was
    // made.
    int made = 0;  // protocol objects
};

TEST_F(TestCtrlTest, WaistAndHipAreCheckedOnEveryPress) {
    struct Case {
        bool metric;
        const char *waist, *hip;
        int message;  // 0: the step advances
    };
    // Metric waist bounds are inclusive at 50 and 150, since 49.9 and 150.1 are refused and 50
    // passes; imperial 19/59 passes where 18 and 30 are refused. An unreadable text counts as no
    // value: "abc" beside "NA" passes like two "NA"s, while "1.2.3" beside 100 gets the same
    // message as "90" beside "NA".
    const Case cases[] = {
        {true, "NA", "NA", 0},     {true, "50", "150", 0},     {true, "85,5", "100", 0},
        {true, "49.9", "100", 7171}, {true, "150.1", "100", 7171}, {true, "90", "49", 7172},
        {true, "90", "NA", 7173},  {true, "abc", "NA", 0},     {true, "1.2.3", "100", 7173},
        {false, "19", "59", 0},    {false, "18", "30", 7181},  {false, "30", "60", 7182},
        {false, "30", "", 7173},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.waist) + "/" + c.hip + (c.metric ? " cm" : " in"));
        // The unit flag is global and set before Ctrl, so each case's controller sees its own
        // unit.
        DBTools::SIPreferredFlag = c.metric;
        Shown().clear();
        auto ctrl = Ctrl();
        TestSettingsInputs in;
        in.Waist = c.waist;
        in.Hip = c.hip;
        ctrl->ContinueClicked(in);
        // A refusal keeps step 0 and shows exactly one message; an accepted pair shows none and
        // moves to step 1.
        EXPECT_EQ(ctrl->Step(), c.message ? 0 : 1);
        EXPECT_EQ(Shown(), c.message ? std::vector<std::string>{LoadStr(c.message)} : std::vector<std::string>{});
    }
}

TEST_F(TestCtrlTest, SettingsPageShowsThePersonAndChoosesThePort) {
    // Born 35 years ago tomorrow, on a month's last days: 34 by the calendar.
    FixedClock clock(platform::EncodeDateTime(2027, 1, 29, 10, 0, 0));
    person->SetDateOfBirth(platform::EncodeDate(1992, 1, 30));
    // The saved port is the second entry of the fixture's ports, so index 1 is selected.
    Settings::GetInstance().SetComPort("/dev/ttyUSB1");
    auto ctrl = Ctrl();
    ctrl->ContinueClicked({});
    // Begin shows step 0 and the single press shows step 1.
    EXPECT_EQ(view.steps, (std::vector<int>{0, 1}));
    EXPECT_EQ(view.person.Name, "Berg Anna");
    EXPECT_EQ(view.person.Age, "34 Jahre");
    EXPECT_EQ(view.person.HeightTitle, "Größe:");
    EXPECT_EQ(view.person.Height, "168 cm");
    EXPECT_EQ(view.person.Model, "VM-890");
    EXPECT_EQ(view.selectedPort, 1);
    EXPECT_TRUE(Shown().empty());

    // A port the search does not find (Bluetooth, on-board, a link) is
    // offered all the same and chosen.
    Settings::GetInstance().SetComPort("/dev/rfcomm0");
    ctrl = Ctrl();
    ctrl->ContinueClicked({});
    // The saved path, absent from the search, is put in front of the found ports, so its index is
    // 0.
    EXPECT_EQ(view.ports, (std::vector<std::string>{"/dev/rfcomm0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(view.selectedPort, 0);

    Settings::GetInstance().SetComPort("");
    ports.clear();
    ctrl = Ctrl();
    ctrl->ContinueClicked({});
    // No saved port and no ports found: nothing is selected, one message made of three strings is
    // shown, and the page stays at step 1.
    EXPECT_EQ(view.selectedPort, -1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], LoadStr(6531) + LoadStr(6532) + LoadStr(6533));
    EXPECT_NE(Shown()[0].find("gefunden!\n\nBitte"), std::string::npos);
    EXPECT_EQ(ctrl->Step(), 1);
}

TEST_F(TestCtrlTest, ImperialHeightAndClothesWeight) {
    DBTools::SIPreferredFlag = false;
    person->SetHeight(175);
    auto ctrl = Ctrl();
    // Imperial clothes start at 2, the value that later becomes 2 × 0.454 = 0.908 kg.
    EXPECT_EQ(view.clothes, "2");
    ctrl->ContinueClicked({});
    EXPECT_EQ(view.person.HeightTitle, "Größe (ft,in)");
    // 175 cm is 68.9 in, rounded to 69, shown as 5 ft 9 in.
    EXPECT_EQ(view.person.Height, "5, 9");
    // Nine minus presses take 20 back to 2, a step of 2, so twelve plus presses from 2 would reach
    // 26 and the count stops at 20.
    for (int i = 0; i < 12; ++i) ctrl->PlusClicked();
    EXPECT_EQ(view.clothes, "20");
    for (int i = 0; i < 9; ++i) ctrl->MinusClicked();
    EXPECT_EQ(view.clothes, "2");
    TestSettingsInputs in;
    in.Waist = "30";
    in.Hip = "40";
    ctrl->ContinueClicked(in);
    const auto& t = *ctrl->Test();
    EXPECT_NEAR(t.ClothesWeight, 0.908, 1e-6);
    // Inches are stored as centimetres: 30 × 2.54 = 76.2 and 40 × 2.54 = 101.6.
    EXPECT_DOUBLE_EQ(t.WaistCircum, 76.2);
    EXPECT_DOUBLE_EQ(t.HipCircum, 101.6);
}

TEST_F(TestCtrlTest, MetricClothesWeightStaysWithinNoneAndTenKilograms) {
    auto ctrl = Ctrl();
    EXPECT_EQ(view.clothes, "1,0");
    // Each plus press adds one kilogram, so nine presses take 1,0 to 10,0.
    for (int i = 0; i < 9; ++i) ctrl->PlusClicked();
    EXPECT_EQ(view.clothes, "10,0");
    ctrl->PlusClicked();
    // The count is in tenths of a kilogram and stays at 100, 10 kg, on a further plus.
    EXPECT_EQ(ctrl->ClothesCount(), 100);
    ctrl->HalfMinusClicked();
    EXPECT_EQ(view.clothes, "9,5");
    ctrl->PlusClicked();
    EXPECT_EQ(view.clothes, "10,0");
    // Twenty-five half steps down from 10 kg would be 12.5 kg, so the count stops at 0.
    for (int i = 0; i < 25; ++i) ctrl->HalfMinusClicked();
    EXPECT_EQ(ctrl->ClothesCount(), 0);
    ctrl->HalfPlusClicked();
    ctrl->HalfPlusClicked();
    ctrl->HalfPlusClicked();
    ToMeasuring(*ctrl);
    // Three half steps up from 0 give 1.5 kg in the stored test.
    EXPECT_DOUBLE_EQ(ctrl->Test()->ClothesWeight, 1.5);
}

TEST_F(TestCtrlTest, StartFillsTheTestAndHandsTheModelItsControlMode) {
    auto ctrl = Ctrl();
    TestSettingsInputs in;
    in.Asian = true;
    in.BodyType = 1;
    in.ControlIndex = 1;
    in.Port = "/dev/ttyUSB1";
    in.Waist = "85,5";
    in.Hip = "100";
    ToMeasuring(*ctrl, in);
    const auto& t = *ctrl->Test();
    // Model, height and gender come from the person and the settings, the rest from the page's
    // inputs.
    EXPECT_EQ(t.Model, "VM-890");
    EXPECT_TRUE(t.Asian);
    EXPECT_EQ(t.BodyType, 1);
    EXPECT_DOUBLE_EQ(t.Height, 168);
    EXPECT_EQ(t.Gender, "F");
    EXPECT_DOUBLE_EQ(t.WaistCircum, 85.5);
    EXPECT_DOUBLE_EQ(t.HipCircum, 100);
    // The port chosen on the page is written into the settings when the measurement starts.
    EXPECT_EQ(Settings::GetInstance().GetComPort(), "/dev/ttyUSB1");
    // Index 1 in this model's list is manual control.
    EXPECT_EQ(madeMode, ProtocolControlMode::Manual);
    EXPECT_EQ(protocol->State, ProtocolState::Connecting);
    EXPECT_TRUE(view.timerRunning);
    // While measuring, the timer runs and Continue is disabled until a result or a failure
    // arrives.
    EXPECT_FALSE(view.continueEnabled);

    // Both left at "NA": the no-value is stored.
    ctrl = Ctrl();
    ToMeasuring(*ctrl);
    EXPECT_EQ(ctrl->Test()->WaistCircum, -999.0);
    // The default index 0 gives computer control for this model.
    EXPECT_EQ(madeMode, ProtocolControlMode::Computer);
}

// A port typed with a line break went into the settings as it was, and every
// later save of the settings wrote it over two lines. It is refused on the
// settings page, naming it, as a path the settings cannot hold; nothing starts.
TEST_F(TestCtrlTest, APortTheSettingsCannotHoldIsRefusedAndNothingStarts) {
    // A saved port is set first so that each refusal can be seen to leave it unchanged.
    Settings::GetInstance().SetComPort("/dev/ttyUSB1");
    const struct {
        const char* port;
        const char* refusal;
    } cases[] = {
        {"/dev/ttyUSB0\n/dev/ttyUSB1", "enthält einen Zeilenumbruch, den die Einstellungsdatei nicht speichern kann"},
        {"/dev/serial/by-id/usb-Łącze", "enthält das Zeichen \"Ł\", das die Einstellungsdatei nicht speichern kann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        Shown().clear();
        made = 0;
        auto ctrl = Ctrl();
        TestSettingsInputs in;
        in.Port = c.port;
        ctrl->ContinueClicked(in);
        ctrl->ContinueClicked(in);
        // Both presses are refused before the factory is called, so no protocol exists and the
        // page stays at step 1.
        EXPECT_EQ(ctrl->Step(), 1);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(ctrl->Protocol(), nullptr);
        ASSERT_EQ(Shown().size(), 1u);
        // rfind at position 0 checks that the message begins with the quoted path and the reason
        // for its case.
        EXPECT_EQ(Shown()[0].rfind(std::string("Der Pfad \"") + c.port + "\" " + c.refusal, 0), 0u) << Shown()[0];
        EXPECT_EQ(Settings::GetInstance().GetComPort(), "/dev/ttyUSB1");
    }
}

TEST_F(TestCtrlTest, TheVX210IsAlwaysOperatedByHand) {
    UseModel("VX-210");
    auto ctrl = Ctrl();
    // With one entry only, index 0 means manual here, so the index picks from the model's list
    // rather than naming a fixed mode.
    EXPECT_EQ(ctrl->ControlModes(), std::vector<std::string>{"Manuell"});
    ToMeasuring(*ctrl);  // index 0, the only item
    EXPECT_EQ(madeMode, ProtocolControlMode::Manual);
    UseModel("VM-870");
    EXPECT_EQ(Ctrl()->ControlModes(), (std::vector<std::string>{"Mit Computer", "Manuell"}));
    EXPECT_TRUE(Ctrl()->AsianVisible());
    // view.rows holds what the last built controller showed: the metabolic row is hidden for
    // VM-870 and shown for VM-890.
    EXPECT_FALSE(view.rows[measure::MetabolicRow].visible);
    UseModel("VM-890");
    EXPECT_FALSE(Ctrl()->AsianVisible());
    EXPECT_TRUE(view.rows[measure::MetabolicRow].visible);
}

TEST_F(TestCtrlTest, AModelWithoutProtocolIsNamedAndTheSettingsPageReturns) {
    UseModel("VS-431");
    auto ctrl = Ctrl();
    ctrl->ContinueClicked({});
    ctrl->ContinueClicked({});
    EXPECT_EQ(madeFor, "VS-431");
    // With no protocol for the model, the dialog goes back to the settings page, re-enables
    // Continue, runs no timer and names the model in one message.
    EXPECT_EQ(ctrl->Step(), 1);
    EXPECT_EQ(ctrl->Protocol(), nullptr);
    EXPECT_TRUE(view.continueEnabled);
    EXPECT_FALSE(view.timerRunning);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("„VS-431“"), std::string::npos) << Shown()[0];
    // A tick without a protocol changes no status text.
    ctrl->MeasureTimerTick();  // nothing to poll
    EXPECT_TRUE(view.statuses.empty());

    // A start the thread refuses: back as well.
    UseModel("VM-890");
    // Ctrl(false) makes the fake refuse its start, which also leaves no protocol and returns to
    // step 1.
    ctrl = Ctrl(false);
    ctrl->ContinueClicked({});
    ctrl->ContinueClicked({});
    EXPECT_EQ(ctrl->Step(), 1);
    EXPECT_EQ(ctrl->Protocol(), nullptr);
    EXPECT_TRUE(view.continueEnabled);
}

TEST_F(TestCtrlTest, PollShowsTheVM890StagesAndBeepsOncePerPrompt) {
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    ctrl->MeasureTimerTick();
    // While connecting, a tick leaves the status as it was.
    EXPECT_TRUE(view.statuses.empty()) << "connecting: the page keeps its text";
    protocol->State = ProtocolState::WaitingForResult;
    ctrl->MeasureTimerTick();
    ctrl->MeasureTimerTick();
    // Two ticks in the waiting state show the same text but beep only once.
    EXPECT_EQ(view.statuses.back(), LoadStr(7238));
    EXPECT_EQ(view.beeps, std::vector<std::string>{"long"}) << "once per dialog";

    protocol->StageCode = 3;
    protocol->StageSignal = true;
    ctrl->MeasureTimerTick();
    EXPECT_EQ(view.statuses.back(), "MESSE LINKES BEIN");
    EXPECT_EQ(view.beeps, (std::vector<std::string>{"long", "short"}));
    // The tick consumes the stage signal by resetting it, so the next tick without a new signal
    // stays silent.
    EXPECT_FALSE(protocol->StageSignal);
    ctrl->MeasureTimerTick();
    EXPECT_EQ(view.beeps.size(), 2u) << "no signal, no beep";

    // Each stage code from 0 to 7 selects string 7230 plus the code, whether or not it is
    // signalled.
    for (int stage = 0; stage <= 7; ++stage) {
        protocol->StageCode = stage;
        ctrl->MeasureTimerTick();
        EXPECT_EQ(view.statuses.back(), LoadStr(7230 + stage));
    }
    protocol->StageCode = 8;  // after the last prompt: the waiting text
    protocol->StageSignal = true;
    ctrl->MeasureTimerTick();
    EXPECT_EQ(view.statuses.back(), LoadStr(7238));
    // The code after the last prompt still beeps when signalled and falls back to the waiting
    // text.
    EXPECT_EQ(view.beeps.size(), 3u);
}

TEST_F(TestCtrlTest, ManualControlHasNoBeepsAndNoStageTexts) {
    auto ctrl = Ctrl();
    TestSettingsInputs in;
    in.ControlIndex = 1;
    ToMeasuring(*ctrl, in);
    protocol->State = ProtocolState::WaitingForResult;
    protocol->StageCode = 2;
    protocol->StageSignal = true;
    ctrl->MeasureTimerTick();
    // With manual control the fixed waiting text is shown, whatever stage code or signal the
    // protocol holds.
    EXPECT_EQ(view.statuses, std::vector<std::string>{"WARTE AUF ERGEBNISSE..."});
    EXPECT_TRUE(view.beeps.empty());

    // VB-620 at the default index also shows the plain waiting text with no beep.
    UseModel("VB-620");
    auto other = Ctrl();
    ToMeasuring(*other);
    protocol->State = ProtocolState::WaitingForResult;
    other->MeasureTimerTick();
    EXPECT_EQ(view.statuses.back(), "WARTE AUF ERGEBNISSE...");
    EXPECT_TRUE(view.beeps.empty());
}

TEST_F(TestCtrlTest, ResultShowsItsRowsAndOffersSaving) {
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    Measured(*ctrl->Test());
    // A stage code left over from the last prompt does not hide the finished status.
    protocol->StageCode = 2;  // the last prompt before the result
    ctrl->MeasureTimerTick();
    EXPECT_EQ(view.statuses.back(), "ERLEDIGT");
    EXPECT_FALSE(view.timerRunning);
    // The protocol is suspended rather than removed once the result is taken.
    EXPECT_TRUE(protocol->Suspended());
    EXPECT_TRUE(view.measured);
    EXPECT_TRUE(view.continueEnabled);
    EXPECT_EQ(view.continueCaption, "Sichern");
    // Metric weight is shown with one decimal and a comma; the visceral row stays hidden because
    // Measured never sets it.
    EXPECT_EQ(view.rows[measure::WeightRow].value, "71,0");
    EXPECT_EQ(view.rows[measure::ImpedanceRow].value, "512");
    EXPECT_FALSE(view.rows[measure::VisceralRow].visible) << "no value";
}

// A failed result or a failed set-up: the page says so, stops its busy bar
// and offers another try on a new thread; nothing can be saved.
TEST_F(TestCtrlTest, AFailedMeasurementIsReportedOnThePageAndCanBeTriedAgain) {
    const struct {
        const char* what;
        bool setUp;
        std::vector<std::string> boxes;  // beside the thread's own
        std::string status;
    } cases[] = {{"result", false, {LoadStr(6530)}, LoadStr(6530)}, {"set-up", true, {}, LoadStr(6505)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shown().clear();
        auto ctrl = Ctrl();
        ToMeasuring(*ctrl);
        // A press while measuring changes nothing and offers no name for saving.
        ctrl->ContinueClicked({});  // a second press before any result
        EXPECT_EQ(ctrl->Step(), 2);
        EXPECT_TRUE(view.offered.empty());
        const int before = made;
        if (c.setUp)
            protocol->SetUpFailed = true;
        else
            protocol->ResultCode = ProtocolResult::Failed;
        ctrl->MeasureTimerTick();
        EXPECT_EQ(Shown(), c.boxes);
        EXPECT_EQ(view.statuses.back(), c.status);
        EXPECT_FALSE(view.timerRunning);
        EXPECT_TRUE(view.measured) << "the busy bar stops";
        EXPECT_TRUE(view.continueEnabled);
        EXPECT_EQ(view.continueCaption, "Erneut versuchen");
        // A second tick does not report the failure again but keeps its status.
        ctrl->MeasureTimerTick();
        EXPECT_EQ(view.statuses.back(), c.status) << "the page keeps saying so";

        // After a failure Continue starts a new protocol instead of saving, and the page returns
        // to its measuring state.
        ctrl->ContinueClicked({});
        EXPECT_EQ(ctrl->Step(), 2) << "nothing to save";
        EXPECT_EQ(made, before + 1) << "a new thread";
        EXPECT_EQ(view.statuses.back(), "SENDE DATEN...");
        EXPECT_TRUE(view.timerRunning);
        EXPECT_FALSE(view.continueEnabled);
        // protocol now points to the new fake, so its result completes the retry.
        Measured(*ctrl->Test());
        ctrl->MeasureTimerTick();
        EXPECT_EQ(view.continueCaption, "Sichern");
        // No test row is written at any point in the failed round or the retry.
        EXPECT_EQ(Peer().Count("VavovuTests"), 0);
    }
}

TEST(ResultRows, MetricAndImperialTexts) {
    CKyrCompleteVavovuTest t;
    t.SetFatPercent(20.06);
    // Imperial masses are kilograms divided by 0.454: 80 / 0.454 = 176.21, shown as 176,2.
    t.SetWeight(80.0);
    t.SetFatMass(16.0);
    t.SetFFM(64.0);
    t.SetTBW(46.5);
    t.SetBMI(24.69);
    t.SetBMR(7000.9);
    // An impedance of 1 is hidden like a missing value, and -999 is shown as "- - -" and hidden.
    t.SetImpedance(1);
    t.SetVisceralScore(7);
    t.SetMetabolicAge(-999);
    struct Expected {
        const char *caption, *metric, *imperial, *metricUnit, *imperialUnit;
        bool visible;
    };
    // Percent and BMI round to one place (20.06 to 20,1 and 24.69 to 24,7) and are the same in
    // both units.
    const Expected rows[] = {
        {"Körperfett:", "20,1", "20,1", "%", "%", true},
        {"Gewicht:", "80,0", "176,2", "kg", "lbs", true},
        {"Fettmasse:", "16,0", "35,2", "kg", "lbs", true},
        {"Fettfreie Masse:", "64,0", "141,0", "kg", "lbs", true},
        {"Körperwasser Gesamt:", "46,5", "102,4", "kg", "lbs", true},
        {"Body Mass Index:", "24,7", "24,7", "", "", true},
        {"Kaloriengrundumsatz:", "1673", "1673", "kcal", "kcal", true},
        {"Impedanz:", "1", "1", "ohm", "ohm", false},
        {"Viszerales Fett Rating:", "7", "7", "", "", true},
        {"Metabolisches Alter:", "- - -", "- - -", "", "", false},
    };
    for (const bool metric : {true, false}) {
        const auto shown = measure::ResultRows(t, metric);
        ASSERT_EQ(shown.size(), std::size(rows));
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(rows[i].caption);
            EXPECT_EQ(shown[i].caption, rows[i].caption);
            EXPECT_EQ(shown[i].value, metric ? rows[i].metric : rows[i].imperial);
            EXPECT_EQ(shown[i].unit, metric ? rows[i].metricUnit : rows[i].imperialUnit);
            EXPECT_EQ(shown[i].visible, rows[i].visible);
        }
    }
    // Rows without a value are hidden, an impedance other than 1 is shown.
    CKyrCompleteVavovuTest empty;
    empty.SetImpedance(480);
    const auto shown = measure::ResultRows(empty, true);
    // A fresh test has no values, so only the impedance row, set to 480, is visible.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].visible, i == measure::ImpedanceRow) << shown[i].caption;
}

TEST(TestNames, ProposalTakesTheFirstFreeNumber) {
    CKyrPerson p;
    p.SetFirstName("Ärmin");
    p.SetLastName("Bär");
    const double date = platform::EncodeDate(2021, 6, 7);
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    // The name is the initials of first and last name, the date as day.month.year, and the first
    // free number from 1; an umlaut initial is kept whole.
    EXPECT_EQ(measure::ProposeTestName(p, date, isTaken), "ÄB 07.06.2021 - 1");
    taken = {"ÄB 07.06.2021 - 1", "ÄB 07.06.2021 - 2"};
    EXPECT_EQ(measure::ProposeTestName(p, date, isTaken), "ÄB 07.06.2021 - 3");
    // With 1 to 998 taken, the search ends without a number.
    for (int n = 1; n <= 998; ++n) taken.insert("ÄB 07.06.2021 - " + std::to_string(n));
    EXPECT_EQ(measure::ProposeTestName(p, date, isTaken), "ÄB 07.06.2021 - ") << "999 is not tried";
    p.SetFirstName("");
    // An empty first name leaves only the last name's initial.
    EXPECT_EQ(measure::ProposeTestName(p, date, isTaken), "B 07.06.2021 - 1");
}

TEST(TestNames, WeightFollowsTheMeasurementAtOneKilogram) {
    struct Case {
        int personGrams;
        double testKg;
        std::optional<int> after;
    };
    // Whole kilograms are compared: 70600 g and 71.5 kg are 70 and 71, so 71500 is taken though
    // they differ by 0.9 kg, while 70000 g and 70.9 kg are both 70 and nothing changes. A person
    // without weight takes any measured one; a test without weight changes nothing.
    const Case cases[] = {
        {70000, 70.9, std::nullopt}, {70000, 71.0, 71000}, {70000, 69.0, 69000},
        {70600, 71.5, 71500},        {70600, 70.9, std::nullopt}, {70000, 68.3, 68300},
        {-999, 65.2, 65200},         {70000, -999.0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure::WeightAfterTest(c.personGrams, c.testKg), c.after) << c.personGrams << " " << c.testKg;
}

TEST_F(TestCtrlTest, SavingStoresTheTestThenTheWeight) {
    CKyrCompleteVavovuTest earlier(person);
    earlier.SetName("AB " + platform::DateToStr(platform::Today()) + " - 1");
    // A stored test named with today's number 1 makes the proposal start at 2.
    ASSERT_NE(data->AddTest(earlier), nullptr);
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    Measured(*ctrl->Test(), 71.0);
    ctrl->MeasureTimerTick();
    // Blanks only are refused, the existing name is refused, and " Test" is accepted, each refusal
    // followed by another offer.
    view.saveAnswers = {std::string("   "), earlier.Name, std::string(" Test")};
    ctrl->ContinueClicked({});
    EXPECT_EQ(view.offered.front(), "AB " + platform::DateToStr(platform::Today()) + " - 2");
    EXPECT_EQ(view.offered.size(), 3u) << "asked again after each refused name";
    // One message per refused name, in the order given.
    EXPECT_EQ(Shown(), (std::vector<std::string>{LoadStr(7061), LoadStr(7062)}));
    ASSERT_TRUE(ctrl->Saved());
    EXPECT_TRUE(view.closed);
    CKyrCompleteVavovuTest* stored = ctrl->Test();
    // After saving, Test() returns the object the data manager holds.
    EXPECT_EQ(stored, data->FindTestById(stored->ID)) << "the data manager's copy";
    EXPECT_EQ(stored->Name, "Test") << "stored as checked, without the leading blank";
    EXPECT_EQ(stored->Supervisor, "Jana");
    EXPECT_EQ(stored->AdditionalInfo, "nach dem Training");
    EXPECT_NE(stored->Created, 0.0);
    // 71.0 kg differs from the stored 70 kg by a whole kilogram, so the person's weight is updated
    // in memory and in the file.
    EXPECT_EQ(person->Weight, 71000);
    auto peer = Peer();
    EXPECT_EQ(peer.Query("SELECT Weight FROM Persons WHERE ID=" + std::to_string(person->ID)), "71000");
    EXPECT_EQ(peer.Query("SELECT Name FROM VavovuTests WHERE ID=" + std::to_string(stored->ID)), "Test");
}

// The person was picked in the group's list, so its tests were never loaded:
// the proposal and a typed name are still checked against the file, and
// leading blanks do not make a second test of the same name.
TEST_F(TestCtrlTest, NamesAreCheckedAgainstTheFileEvenWhenTheTestsWereNeverLoaded) {
    const std::string first = "AB " + platform::DateToStr(platform::Today()) + " - 1";
    // The row is written by the other connection only, so the data manager holds no tests for the
    // person.
    ASSERT_TRUE(Peer().Exec("INSERT INTO VavovuTests (ID, PersonID, Name) VALUES (1, " +
                            std::to_string(person->ID) + ", '" + first + "')"));
    ASSERT_EQ(data->TestCache.count(person->ID), 0u);
    auto ctrl = WithResult(71.0);
    // The existing name is refused both as typed and with leading blanks, which are removed before
    // the check; "  Lauf" is stored as "Lauf".
    view.saveAnswers = {first, "  " + first, std::string("  Lauf")};
    ctrl->ContinueClicked({});
    EXPECT_EQ(view.offered.front(), "AB " + platform::DateToStr(platform::Today()) + " - 2");
    EXPECT_EQ(Shown(), (std::vector<std::string>{LoadStr(7062), LoadStr(7062)}));
    ASSERT_TRUE(ctrl->Saved());
    EXPECT_EQ(Peer().Query("SELECT group_concat(Name, '|') FROM VavovuTests WHERE PersonID = " +
                           std::to_string(person->ID)),
              first + "|Lauf");
}

TEST_F(TestCtrlTest, ACancelledSaveStoresNothingAndMayBeRepeated) {
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    Measured(*ctrl->Test());
    ctrl->MeasureTimerTick();
    // A nullopt answer cancels the name prompt, which stores nothing and leaves the dialog and the
    // weight as they were.
    view.saveAnswers = {std::nullopt};
    ctrl->ContinueClicked({});
    EXPECT_FALSE(ctrl->Saved());
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(person->Weight, 70000);
    EXPECT_EQ(Peer().Count("VavovuTests"), 0);
    view.saveAnswers = {std::string("Zweiter Versuch")};
    // The same result can still be saved by the next press.
    ctrl->ContinueClicked({});
    EXPECT_TRUE(ctrl->Saved());
    EXPECT_EQ(Peer().Count("VavovuTests"), 1);
}

// Another program makes every insert fail: the test and the weight stay as they
// were, the dialog stays open, and a later press stores the same measurement.
TEST_F(TestCtrlTest, AFailedSaveKeepsTheTestAndTheWeight) {
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    Measured(*ctrl->Test(), 75.4);
    ctrl->MeasureTimerTick();
    {
        auto peer = Peer();
        // The trigger aborts every insert into the tests table, so the save fails inside the
        // engine.
        ASSERT_TRUE(peer.Exec("CREATE TRIGGER refuse BEFORE INSERT ON VavovuTests "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"))
            << peer.error;
    }
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    EXPECT_FALSE(ctrl->Saved());
    EXPECT_FALSE(view.closed);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), LoadStr(6501));
    EXPECT_EQ(ctrl->Test()->Weight, 75.4);
    // The test keeps its measured weight and ID 0, and the person keeps the old weight in memory
    // and in the file.
    EXPECT_EQ(ctrl->Test()->ID, 0);
    EXPECT_EQ(person->Weight, 70000);
    EXPECT_EQ(Peer().Query("SELECT Weight FROM Persons"), "70000");
    EXPECT_TRUE(view.continueEnabled);

    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse"));
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    // The next press, once inserts work again, stores the same measurement and then the new
    // weight.
    ASSERT_TRUE(ctrl->Saved());
    EXPECT_EQ(ctrl->Test()->Weight, 75.4);
    EXPECT_EQ(person->Weight, 75400);
    EXPECT_EQ(Peer().Query("SELECT Weight FROM Persons"), "75400");
}

// The person goes between the result and "Sichern": one message tells the
// user whose measurement was not stored, a second press tells it again, and
// no test row is left without its person.
TEST_F(TestCtrlTest, APersonDeletedByAnotherProgramIsNamedAndNothingIsStored) {
    // The person is deleted by the other connection after the result arrived.
    auto ctrl = WithResult(75.4);
    const int id = person->ID;
    ASSERT_TRUE(Peer().Exec("DELETE FROM Persons WHERE ID = " + std::to_string(id)));
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    EXPECT_FALSE(ctrl->Saved());
    EXPECT_FALSE(view.closed);
    // The message names the person from the controller's own copy, since the file no longer holds
    // it.
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::FormatStr(LoadStr(9208), {"Anna", "Berg"})});
    // Marked gone, it leaves the model with the next poll; no object held is freed.
    EXPECT_TRUE(data->IsGone(*person));
    DatabaseEvents::GetInstance().Poll();
    // The next poll removes the person from the model.
    EXPECT_EQ(data->FindPerson(id), nullptr);
    auto peer = Peer();
    EXPECT_EQ(peer.Count("VavovuTests"), 0);
    // Neither the test nor any segment row is written.
    EXPECT_EQ(peer.Count("VavovuTestSegments"), 0);

    Shown().clear();
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::FormatStr(LoadStr(9208), {"Anna", "Berg"})});
    // A second press repeats the message without offering a name again.
    EXPECT_EQ(view.offered.size(), 1u);
    EXPECT_EQ(peer.Count("VavovuTests"), 0);
}

// The poll is held while the dialog is open: another program deletes the
// person and adds its own, which takes the freed ID. The measurement must not
// land under that other person; the next poll shows it in place of ours.
TEST_F(TestCtrlTest, APersonWhoseIdAnotherProgramTookOverGetsNoTest) {
    // The other connection deletes the person and inserts a different one under the same ID.
    auto ctrl = WithResult(75.4);
    const std::string id = std::to_string(person->ID);
    ASSERT_TRUE(Peer().Exec("DELETE FROM Persons WHERE ID = " + id +
                            "; INSERT INTO Persons (ID, LastName, FirstName, GroupID, Weight, Created) VALUES (" + id +
                            ", 'Fremd', 'Karl', " + std::to_string(person->GroupID) + ", 90000, 40000.5)"));
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    EXPECT_FALSE(ctrl->Saved());
    // Same message as for a deleted person: a matching ID alone does not let the test be stored.
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::FormatStr(LoadStr(9208), {"Anna", "Berg"})});
    auto peer = Peer();
    EXPECT_EQ(peer.Count("VavovuTests"), 0);
    // The other program's row keeps its own name and weight.
    EXPECT_EQ(peer.Query("SELECT LastName || ' ' || Weight FROM Persons WHERE ID = " + id), "Fremd 90000");
    DatabaseEvents::GetInstance().Poll();
    ASSERT_TRUE(data->FindPerson(std::stoi(id)));
    // After the poll the model holds the other program's person under that ID.
    EXPECT_EQ(data->FindPerson(std::stoi(id))->FirstName, "Karl");
}

// The disk fills up (the engine's page limit stands in for it): the engine's
// reason and the failed save are shown, and no part of the test is stored.
TEST_F(TestCtrlTest, AFullDiskKeepsTheMeasurementForAnotherTry) {
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    Measured(*ctrl->Test(), 75.4);
    // Six segments with one phase angle each make the save write phase-angle rows as well as the
    // test row.
    for (int type = 0; type < 6; ++type) {
        auto s = std::make_shared<CKyrSegmentVavovuTest>(ctrl->Test());
        s->SetType(type);
        s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 6.5f));
        ctrl->Test()->SetSegmentOfType(type, s);
    }
    ctrl->MeasureTimerTick();
    sqlite3* handle = data->GetDatabase()->GetHandle();
    // A one-page limit makes any write that needs a new page fail.
    ASSERT_EQ(sqlite3_exec(handle, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string longName(5000, 'x');  // needs pages of its own
    view.saveAnswers = {longName};
    ctrl->ContinueClicked({});
    EXPECT_FALSE(ctrl->Saved());
    EXPECT_FALSE(view.closed);
    ASSERT_GE(Shown().size(), 2u);
    // The engine's reason comes first and string 6501 last.
    EXPECT_NE(Shown().front().find("full"), std::string::npos) << Shown().front();
    EXPECT_EQ(Shown().back(), LoadStr(6501));
    EXPECT_EQ(Peer().Count("VavovuTests"), 0);
    // Neither the test nor its phase angles are stored, so the failed save leaves no partial rows.
    EXPECT_EQ(Peer().Count("VavovuTestPhaseAngles"), 0);

    ASSERT_EQ(sqlite3_exec(handle, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    view.saveAnswers = {longName};
    ctrl->ContinueClicked({});
    ASSERT_EQ(view.offered.size(), 2u);
    // The second offer is the name typed for the failed try, not a new proposal.
    EXPECT_EQ(view.offered.back(), longName) << "the name typed for the failed try";
    ASSERT_TRUE(ctrl->Saved());
    EXPECT_EQ(Peer().Count("VavovuTests"), 1);
    // All six phase-angle rows are written on the successful try.
    EXPECT_EQ(Peer().Count("VavovuTestPhaseAngles"), 6);
}

// Another program holds the file past the busy handler's patience, with a
// write of its own or still reading when the test is committed: the engine's
// reason and the failed save are shown, the measurement stays for another
// press, and that press stores it once the file is free.
TEST_F(TestCtrlTest, AFileHeldByAnotherProgramKeepsTheMeasurementForAnotherTry) {
    // An exclusive transaction holds a write lock; an open read transaction holds the file while
    // the test is committed.
    const struct {
        const char* hold;
        const char* release;
        std::string name;
    } holds[] = {{"BEGIN EXCLUSIVE", "ROLLBACK", "Schreibsperre"},
                 {"BEGIN; SELECT COUNT(*) FROM Persons;", "COMMIT", "Lesesperre"}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.hold);
        Shown().clear();
        auto ctrl = WithResult(75.4);
        {
            OtherProgram peer = Peer();
            ASSERT_TRUE(peer.Exec(h.hold));
            // The handler's ten seconds, spent at once.
            sqlite3_busy_handler(data->GetDatabase()->GetHandle(), nullptr, nullptr);
            view.saveAnswers = {h.name};
            ctrl->ContinueClicked({});
            // The lock is released before the checks, so the retry below finds the file free.
            ASSERT_TRUE(peer.Exec(h.release));
        }
        EXPECT_FALSE(ctrl->Saved());
        EXPECT_FALSE(view.closed);
        // A write lock also fails the read of the person's older tests, told first.
        ASSERT_GE(Shown().size(), 2u) << ::testing::PrintToString(Shown());
        // The second-to-last message carries the engine's "database is locked" text, the last is
        // string 6501.
        EXPECT_NE(Shown()[Shown().size() - 2].find("database is locked"), std::string::npos)
            << ::testing::PrintToString(Shown());
        EXPECT_EQ(Shown().back(), LoadStr(6501));
        EXPECT_EQ(ctrl->Test()->ID, 0);
        EXPECT_EQ(ctrl->Test()->Weight, 75.4);
        // The data manager holds no test for the person after the failed save.
        EXPECT_EQ(data->FirstTest(person), nullptr);
        EXPECT_EQ(person->Weight, 70000);

        view.saveAnswers = {h.name};
        ctrl->ContinueClicked({});
        ASSERT_TRUE(ctrl->Saved());
        EXPECT_EQ(Peer().Count("VavovuTests"), 1);
        EXPECT_EQ(Peer().Query("SELECT Weight FROM Persons"), "75400");
        // The next round starts from an empty file and the person's old weight.
        ASSERT_TRUE(data->DeleteTest(*ctrl->Test()));
        person->SetWeight(70000);
        view.closed = false;
    }
}

// A lock that ends within the busy handler's patience only delays the save.
TEST_F(TestCtrlTest, AShortLockOfAnotherProgramOnlyDelaysTheSave) {
    // The other connection releases its exclusive lock after 300 ms from its own thread.
    auto ctrl = WithResult(75.4);
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("BEGIN EXCLUSIVE"));
    std::thread release([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peer.Exec("ROLLBACK");
    });
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    release.join();
    // The save waits through the busy handler and succeeds without any message.
    EXPECT_TRUE(ctrl->Saved()) << ::testing::PrintToString(Shown());
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
    EXPECT_EQ(peer.Count("VavovuTests"), 1);
}

// Closing after a result arrived asks first; "Nein" keeps the result for saving.
TEST_F(TestCtrlTest, ClosingAfterAResultAsksAndNeinKeepsIt) {
    // Answering No to the close question shows string 7102 once and keeps the dialog open.
    auto ctrl = WithResult(75.4);
    messages.recorder->answers = {platform::MbResult::No};
    ctrl->CloseClicked();
    EXPECT_EQ(Shown(), std::vector<std::string>{LoadStr(7102)});
    EXPECT_FALSE(view.closed);
    view.saveAnswers = {std::string("Messung")};
    ctrl->ContinueClicked({});
    ASSERT_TRUE(ctrl->Saved());
    // The result is still there and saves with its measured weight.
    EXPECT_EQ(ctrl->Test()->Weight, 75.4);
}

TEST_F(TestCtrlTest, ClosingAsksAndEndsTheMeasurement) {
    auto ctrl = Ctrl();
    ToMeasuring(*ctrl);
    messages.recorder->answers = {platform::MbResult::No};
    // With a measurement running, No keeps both the dialog and the protocol.
    ctrl->CloseClicked();
    EXPECT_FALSE(view.closed);
    EXPECT_NE(ctrl->Protocol(), nullptr);
    EXPECT_EQ(Shown(), std::vector<std::string>{LoadStr(7102)});
    messages.recorder->answers = {platform::MbResult::Yes};
    // Yes closes the dialog, removes the protocol and stops the timer without saving.
    ctrl->CloseClicked();
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(ctrl->Protocol(), nullptr);
    EXPECT_FALSE(view.timerRunning);
    EXPECT_FALSE(ctrl->Saved());
}

}  // namespace
