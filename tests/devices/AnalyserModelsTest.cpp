// Every analyser model against the simulated analyser: the exact bytes of its
// set-up for a metric and an imperial person, its result line, and the reset
// it sends afterwards.
#include "AnalyserSimulator.h"
#include "ProtocolTestSupport.h"
#include "ResultLineSupport.h"
#include "devices/AnalyserModels.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

using platform::LoadStr;

namespace {

// Positional record that the VX-250 and VX-210 cases share. Its fourth field, 70.5, is the weight
// the test expects, and the "175.0" at index 4 is the height that ALineDamagedOnTheWayIsNoResult
// damages.
const std::string kVX250Line = "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n";
// The imperial record has a "," after the BMR as well.
const std::string kVX250ImperialLine = "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650,\r\n";
// Positional record of the VB-610, with a weight of 70.5 in its sixth field.
// SendsItsSetUpAndReadsItsResultLine tells positional lines from keyed ones by comparing against
// this string and kVX250Line.
const std::string kVB610Line =
    "1,0,0,1,175,70.5,20.1,14.2,56.3,41.2,35,23.0,1650,500,250,252,310,312,"
    "18.1,2.1,9.5,8.9,18.3,2.2,9.6,9.0,22.1,0.8,2.9,2.7,22.4,0.9,3.0,2.8,21.0,7.3,27.4,26.0,7\r\n";

// One row for each model. The command lists leave out the line end, which WithLineEnd adds for
// each model before they are compared with what the simulator recorded.
struct ModelCase {
    const char* model;
    std::vector<std::string> metric;    // commands without line end
    std::vector<std::string> imperial;
    std::vector<std::string> reset;     // after the result
    std::string resultLine;
    // When this is empty, the imperial run is sent resultLine as well.
    std::string imperialLine = {};  // when the imperial record differs
};

// Lets gtest print a failing parameter as its model name.
std::ostream& operator<<(std::ostream& os, const ModelCase& c) { return os << c.model; }

// First command of the VX and VB-610 set-ups.
const char* const kWake = "\x1f";
// The VB-620, VS-430 and VD models send the number in quotes, while the VM-810 models send the
// same digits unquoted as "D51000000001".
const char* const kQuotedId = "D5\"1000000001\"";

const ModelCase kCases[] = {
    {"VX-250",
     {kWake, "U0", "R0", "D0001.5", "D11", "D20", "D300170", "D435", "D?", "G1"},
     {kWake, "U1", "R0", "D0001.5", "D11", "D20", "D3067.0", "D435", "D?", "G1"},
     {},
     kVX250Line,
     kVX250ImperialLine},
    {"VX-210",
     {kWake, "U0", "R0", "D0001.5", "D11", "D20", "D300170", "D435", "D?", "G1"},
     {kWake, "U1", "R0", "D0001.5", "D11", "D20", "D3067.0", "D435", "D?", "G1"},
     {},
     kVX250Line,
     kVX250ImperialLine},
    {"VB-610",
     {kWake, "P1", "U0", "R0", "D0001.5", "D11", "D20", "D300170", "D435", "G1"},
     {kWake, "P1", "U0", "R0", "D0001.5", "D11", "D20", "D3067.0", "D435", "G1"},
     {},
     kVB610Line},
    {"VB-620",
     {"S?", "M0", "s?", "M1", "U0", "D001.5", "D11", "D20", "D3170.0", "D435", kQuotedId, "D?", "G1"},
     {"S?", "M0", "s?", "M1", "U0", "D001.5", "D11", "D20", "D367.0", "D435", kQuotedId, "D?", "G1"},
     {"S?", "M0"},
     "junk" + KeyedLine({{"Wk", "70.2"}}, "VB-620")},
    {"VS-430",
     {"S?", "M0", "s?", "M1", "U0", "D001.5", "D11", "D20", "D3170.0", "D435", kQuotedId, "D?", "G1"},
     {"S?", "M0", "s?", "M1", "U0", "D001.5", "D11", "D20", "D367.0", "D435", kQuotedId, "D?", "G1"},
     {"S?", "M0"},
     KeyedLine({{"Wk", "70.2"}}, "VS-430")},
    {"VS-440",
     {"M0", "M1", "D001.5", "D11", "D20", "D3170", "D435", "G1"},
     {"M0", "M1", "D001.5", "D11", "D20", "D367.0", "D435", "G1"},
     {},
     KeyedLine({{"Wk", "70.2"}}, "VS-440")},
    {"VD-530MF",
     {"M0", "S?", "M1", "D001.5", "D11", "D20", "D3170.0", "D435", kQuotedId, "D?", "G0"},
     {"M0", "S?", "M1", "D001.5", "D11", "D20", "D3170.0", "D435", kQuotedId, "D?", "G0"},
     {"M0"},
     KeyedLine({{"Wk", "70.2"}}, "VD-530MF")},
    {"VD-560",
     {"M0", "S?", "M1", "D001.5", "D11", "D20", "D3170.0", "D435", kQuotedId, "D?", "G0"},
     {"M0", "S?", "M1", "D001.5", "D11", "D20", "D3170.0", "D435", kQuotedId, "D?", "G0"},
     {"M0"},
     KeyedLine({{"Wk", "70.2"}}, "VD-560")},
    {"VM-810MF",
     {"S?", "M0", "W?", "M1", "D0001.50", "D11", "D20", "D3170.0", "D435", "D51000000001", "G"},
     {"S?", "M0", "W?", "M1", "D0001.50", "D11", "D20", "D367.0", "D435", "D51000000001", "G"},
     {"S?", "M0"},
     KeyedLine({{"Wk", "70.2"}}, "VM-810MF")},
    {"VM-810ST",
     {"S?", "M0", "W?", "M1", "D0001.50", "D11", "D20", "D3170.0", "D435", "D51000000001", "G"},
     {"S?", "M0", "W?", "M1", "D0001.50", "D11", "D20", "D367.0", "D435", "D51000000001", "G"},
     {"S?", "M0"},
     KeyedLine({{"Wk", "70.2"}}, "VM-810ST")},
    {"VM-890",
     {"Q", "D001.5", "D11", "D20", "D3170.0", "D435", "J0"},
     {"Q", "D001.5", "D11", "D20", "D367.0", "D435", "J0"},
     {"Q"},
     KeyedLine({{"Wk", "70.2"}}, "VM-890", "\n")},
    {"VM-890MF-PLUS",
     {"Q", "D001.5", "D11", "D20", "D3170.0", "D435", "J0"},
     {"Q", "D001.5", "D11", "D20", "D367.0", "D435", "J0"},
     {"Q"},
     KeyedLine({{"Wk", "70.2"}}, "VM-890MF-PLUS", "\n")},
    {"VM-870",
     {"M1", "D001.5", "D11", "D20", "D3170.0", "D435", "G"},
     {"M1", "D001.5", "D11", "D20", "D367.0", "D435", "G"},
     {"Q"},
     KeyedLine({{"Wk", "70.2"}}, "VM-870", "\n")},
    {"VM-850",
     {"Q", "M1", "D001.5", "D11", "D20", "D3170.0", "D435", "G0"},
     {"Q", "M1", "D001.5", "D11", "D20", "D367.0", "D435", "G0"},
     {"Q"},
     KeyedLine({{"Wk", "70.2"}}, "VM-850")},
};

// Only these three models end their commands with "\n", and their KeyedLine results are built with
// "\n" too. Every other model uses "\r\n", VM-850 included.
std::string LineEndOf(const std::string& model) {
    return model == "VM-890" || model == "VM-890MF-PLUS" || model == "VM-870" ? "\n" : "\r\n";
}

std::vector<std::string> WithLineEnd(const std::vector<std::string>& commands,
                                     const std::string& model) {
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back(c + LineEndOf(model));
    return out;
}

// A person of 170 cm who turned 35 ten days ago.
void MakeThirtyFive(Measurement& m) {
    // The day is clamped to 28 so the date exists in every month, and ten days are taken off so
    // the birthday has already passed this year. Every set-up in kCases carries "D435" and a D3
    // command built from the height of 170.
    const auto today = platform::Decode(platform::Today());
    m.person.SetDateOfBirth(
        platform::EncodeDate(today.year - 35, today.month, std::min(today.day, 28)) - 10);
    m.test.SetHeight(170);
}

// One measurement of `model`: the object, the simulator playing it, the person.
struct ModelRun {
    // protocol is declared after m, so m.test already exists when its address is handed to
    // CreateProtocolForModel. SIPreferredFlag is global and picks metric or imperial units for the
    // whole run.
    ModelRun(const std::string& model, bool metric, int mode = ProtocolControlMode::Computer)
        : protocol(CreateProtocolForModel(model, &m.test, mode)) {
        UseDevice(sim.PortPath(), model);
        DBTools::SIPreferredFlag = metric;
        MakeThirtyFive(m);
        protocol->SetNotifier(notifier);
    }
    // The protocol is released before the global flag goes back to its default of true. sim,
    // declared first, is destroyed last, after everything that talks to it.
    ~ModelRun() {
        protocol.reset();
        DBTools::SIPreferredFlag = true;
    }
    // True once the set-up has been sent and the protocol waits for a result line.
    bool Configured() {
        return WaitUntil([&] { return protocol->State == ProtocolState::WaitingForResult; });
    }
    // True once ResultCode has left None, whether the run succeeded or failed.
    bool Ended() {
        return WaitUntil([&] { return protocol->ResultCode != ProtocolResult::None; });
    }
    AnalyserSimulator sim;
    Measurement m;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::unique_ptr<CKyrBaseProtocol> protocol;
};

class EveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(EveryModel, SendsItsSetUpAndReadsItsResultLine) {
    const ModelCase& c = GetParam();
    for (const bool metric : {true, false}) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        ModelRun r(c.model, metric);
        r.sim.Run();
        ASSERT_TRUE(r.protocol->Start());
        ASSERT_TRUE(r.Configured());
        // Expected set-up for this unit system, with the model's line end added.
        const auto setUp = WithLineEnd(metric ? c.metric : c.imperial, c.model);
        EXPECT_EQ(r.sim.Commands(), setUp);

        // Imperial runs send imperialLine only where the model has one.
        r.sim.Send(metric || c.imperialLine.empty() ? c.resultLine : c.imperialLine);
        ASSERT_TRUE(r.Ended());
        EXPECT_EQ(r.protocol->ResultCode, ProtocolResult::Ok)
            << ::testing::PrintToString(r.notifier->Texts());
        const bool positional = c.resultLine == kVX250Line || c.resultLine == kVB610Line;
        EXPECT_DOUBLE_EQ(r.m.test.Weight, positional ? 70.5 : 70.2);
        EXPECT_EQ(r.m.test.Model, c.model);
        // After the result, the recorded commands must be exactly the set-up followed by the
        // reset. For the VX and VB-610 models the reset is empty, so nothing more may be sent.
        auto all = setUp;
        for (const auto& cmd : WithLineEnd(c.reset, c.model)) all.push_back(cmd);
        EXPECT_EQ(r.sim.Commands(), all) << "the reset after the result";
        EXPECT_TRUE(r.notifier->Messages().empty());
    }
}

// In manual mode nothing is sent before the line arrives, so the only commands recorded are the
// reset that follows it.
TEST_P(EveryModel, ManualModeSendsNothingAndRejectsAGarbledLine) {
    const ModelCase& c = GetParam();
    ModelRun r(c.model, true, ProtocolControlMode::Manual);
    r.sim.Run();
    ASSERT_TRUE(r.protocol->Start());
    ASSERT_TRUE(r.Configured());
    // Passes every line filter, reads as no record of any model.
    r.sim.Send("{,CS,!}" + LineEndOf(c.model));
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.protocol->ResultCode, ProtocolResult::Failed);
    ASSERT_FALSE(r.notifier->Messages().empty());
    // The rejection is shown as string 6515 under the caption checked on the next line.
    EXPECT_EQ(r.notifier->Messages()[0].text, LoadStr(6515));
    EXPECT_EQ(r.notifier->Messages()[0].caption, "Nimbara");
    EXPECT_EQ(r.m.test.Weight, kNoValueD) << "a rejected line changes nothing";
    const auto reset = WithLineEnd(c.reset, c.model);
    EXPECT_EQ(r.sim.Commands(), reset) << "only the reset after the line";
}

// The names strip every '-' because gtest names allow only letters, digits and underscores, so
// "VM-890MF-PLUS" becomes "VM890MFPLUS".
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             std::erase(name, '-');
                             return name;
                         });

// The analyser's answer to "U0" decides how the VB-610 sends heights.
TEST(AnalyserModels, VB610RefusingUnitsSendsMetricHeights) {
    // An imperial run with a height of 180. Because "U0" is refused, the height goes out as the
    // metric "D300180" rather than in inches.
    ModelRun r("VB-610", false);
    r.m.test.SetHeight(180);
    r.sim.Run([](const std::string& cmd) {
        return cmd == "U0\r\n" ? Answer::With("NO!\r\n") : Answer::Ok();
    });
    ASSERT_TRUE(r.protocol->Start());
    ASSERT_TRUE(r.Configured());
    const auto commands = r.sim.Commands();
    // Index 2 follows the wake command and "P1", and index 7 is the D3 height after R0, D0, D1 and
    // D2.
    EXPECT_EQ(commands[2], "U0\r\n");
    EXPECT_EQ(commands[7], "D300180\r\n");
    // The refused units are not reported to the user.
    EXPECT_TRUE(r.notifier->Messages().empty());
}

TEST(AnalyserModels, VB610AsksForNoPaperWhenPrintingIsOff) {
    ModelRun r("VB-610", true);
    // These settings turn the default "P1", "R0", "D11" and "D20" into "P0", "R1", "D12" and
    // "D22".
    Settings::GetInstance().PrintOnPaper = false;
    r.m.test.SetAsian(true);
    r.m.person.SetSex("F");
    r.m.test.SetBodyType(1);
    r.sim.Run();
    ASSERT_TRUE(r.protocol->Start());
    const bool configured = r.Configured();
    // The global setting is restored before the ASSERT, so a failure does not leave printing off
    // for later tests.
    Settings::GetInstance().PrintOnPaper = true;
    ASSERT_TRUE(configured);
    const auto commands = r.sim.Commands();
    EXPECT_EQ(commands[1], "P0\r\n");
    EXPECT_EQ(commands[3], "R1\r\n");
    EXPECT_EQ(commands[5], "D12\r\n");
    EXPECT_EQ(commands[6], "D22\r\n");
}

// A refused clothes weight: the segmental models say so themselves, then the
// thread names the failed step; the others only name the step.
TEST(AnalyserModels, RefusedClothesWeightMessages) {
    const std::string step = LoadStr(6509);
    const struct {
        const char* model;
        std::vector<std::string> shown;
    } cases[] = {
        {"VX-250", {step}},
        {"VB-620", {step}},
        {"VM-810MF", {step, step}},
        {"VM-850", {step, step}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ModelRun r(c.model, true);
        // Every clothes-weight command of these models starts with "D0", whether it is "D0001.5",
        // "D0001.50" or "D001.5", and only those get the refusal.
        r.sim.Run([](const std::string& cmd) {
            return cmd.rfind("D0", 0) == 0 ? Answer::With("NO!\r\n") : Answer::Ok();
        });
        ASSERT_TRUE(r.protocol->Start());
        // The test waits for as many texts as expected. ResultCode stays None because a refused
        // step does not end the measurement.
        ASSERT_TRUE(WaitUntil([&] { return r.notifier->Count() >= c.shown.size(); }));
        EXPECT_EQ(r.notifier->Texts(), c.shown);
        EXPECT_EQ(r.protocol->ResultCode, ProtocolResult::None);
    }
}

// On the 7E1 line of the VX-210 a character with a parity error reads as NUL.
// Such a line is no result: with the character left out, "175.0" would be
// stored as a height of 15.0. The user is told to measure again; a NUL in
// front of the line (noise) does not matter.
TEST(AnalyserModels, ALineDamagedOnTheWayIsNoResult) {
    std::string damaged = kVX250Line;
    damaged[5] = '\0';  // the 7 of 175.0
    const struct {
        std::string line;
        int result;
        double height;
        std::vector<std::string> shown;
    } cases[] = {
        {damaged, ProtocolResult::Failed, 170.0, {LoadStr(9301)}},
        {std::string(1, '\0') + kVX250Line, ProtocolResult::Ok, 175.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ModelRun r("VX-210", true, ProtocolControlMode::Manual);
        r.sim.Run();
        ASSERT_TRUE(r.protocol->Start());
        ASSERT_TRUE(r.Configured());
        r.sim.Send(c.line);
        ASSERT_TRUE(r.Ended());
        EXPECT_EQ(r.protocol->ResultCode, c.result);
        EXPECT_EQ(r.m.test.Height, c.height);
        EXPECT_EQ(r.notifier->Texts(), c.shown);
    }
}

// Steps that cannot fail go on whatever the analyser answers.
TEST(AnalyserModels, StepsThatAlwaysSucceed) {
    for (const char* model : {"VM-870", "VM-850"}) {
        SCOPED_TRACE(model);
        ModelRun r(model, true);
        // The refused step is the first one: "M1" for the VM-870 and "Q" for the VM-850.
        const std::string first = std::string(model) == "VM-870" ? "M1" : "Q";
        r.sim.Run([first](const std::string& cmd) {
            // The size bound limits the refusal to the command itself plus at most two line-end
            // characters, so "M1\n" and "Q\r\n" both match.
            return cmd.rfind(first, 0) == 0 && cmd.size() <= first.size() + 2
                       ? Answer::With("NO!\r\n")
                       : Answer::Ok();
        });
        ASSERT_TRUE(r.protocol->Start());
        EXPECT_TRUE(r.Configured());
        EXPECT_TRUE(r.notifier->Messages().empty());
    }
}

}  // namespace
