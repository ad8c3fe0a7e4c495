// The measurement thread against a simulated analyser on a pseudo-terminal.
// The model here is a stand-in with the commands of a simple analyser, so that
// the thread's own rules (order, messages, replies, prompts, ending) are tested
// apart from the real models' command tables.
#include "AnalyserSimulator.h"
#include "ProtocolTestSupport.h"
#include "devices/CKyrBaseProtocol.h"
#include "platform/StringTable.h"

#include <charconv>
#include <clocale>
#include <condition_variable>
#include <future>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::LoadStr;

namespace {

class StandInProtocol : public CKyrBaseProtocol {
public:
    StandInProtocol(CKyrCompleteVavovuTest* test, int mode) : CKyrBaseProtocol(test, mode) {
        static const int kLines[2] = {20, 40};
        SetSerialParameters({4800, 8, 0, 219, kLines});
        SetNotifier(notifier);
    }
    ~StandInProtocol() override { StopThread(); }

    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::function<bool(std::string&)> filter = [](std::string&) { return true; };
    bool throwInReset = false;
    std::atomic<bool> imperialParsed{false};
    std::string parsedLine;
    using CKyrBaseProtocol::ResetAfterResultEnabled;

protected:
    bool Cmd(const std::string& text, ReplyWait wait = ReplyWait::Short) {
        return SendCommand(text + "\r\n", wait);
    }
    bool ResetAfterResult() override {
        if (throwInReset) throw ProtocolError("ERROR_SYS_02\r\n");
        return Cmd("Q");
    }
    bool ResetDisplay() override { return Cmd("\x1f") || Cmd("\x1f"); }
    bool PrepareDisplays() override { return true; }
    bool SendUnit() override { return Cmd(DBTools::SIPreferredFlag ? "U0" : "U1"); }
    bool StartMeasurement() override { return Cmd("G1", ReplyWait::Medium); }
    bool SendEthnicity(bool notAsian) override { return Cmd(notAsian ? "R0" : "R1"); }
    bool SendClothesWeight(float kg) override {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, kg, std::chars_format::fixed, 1);
        return Cmd("D000" + std::string(buf, r.ptr));
    }
    bool SendGender(const std::string& sex) override { return Cmd(sex == "M" ? "D11" : "D12"); }
    bool SendBodyType(int type) override { return Cmd(type == 0 ? "D20" : "D22"); }
    bool SendHeight(const std::string& height) override { return Cmd("D300" + height); }
    bool SendAge(const std::string& birthDate) override { return Cmd("D4" + birthDate); }
    bool SendPersonId() override { return true; }
    bool ConfirmSettings() override { return Cmd("D?"); }
    bool ParseResultSI() override { return Parse(); }
    bool ParseResultImperial() override {
        imperialParsed = true;
        return Parse();
    }
    bool FilterLine(std::string& line) override { return filter(line); }

private:
    // "W=<kg>" is the stand-in's whole result record.
    bool Parse() {
        parsedLine = LastLine;
        if (LastLine.rfind("W=", 0) != 0) return false;
        double kg = 0;
        std::from_chars(LastLine.data() + 2, LastLine.data() + LastLine.size(), kg);
        Test->SetWeight(kg);
        return true;
    }
};

const char* const kFullSetUp =
    "\x1f\r\nU0\r\nR0\r\nD0001.5\r\nD11\r\nD20\r\nD300175\r\nD407.06.1981\r\nD?\r\nG1\r\n";

struct Cycle {
    explicit Cycle(const std::string& model = "VX-250", int mode = ProtocolControlMode::Computer)
        : protocol(&m.test, mode) {
        UseDevice(sim.PortPath(), model);
    }
    bool Configured() {
        return WaitUntil([&] { return protocol.State == ProtocolState::WaitingForResult; });
    }
    bool Ended() {
        return WaitUntil([&] { return protocol.ResultCode != ProtocolResult::None; });
    }
    // Waits for `count` messages (a failed set-up shows them and then idles).
    bool Shown(std::size_t count) {
        return WaitUntil([&] { return protocol.notifier->Count() >= count; });
    }
    AnalyserSimulator sim;
    Measurement m;
    StandInProtocol protocol;
};

TEST(MeasurementThread, SetsUpTheAnalyserStepByStepThenReadsTheResult) {
    Cycle r;
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    EXPECT_EQ(r.sim.Received(), kFullSetUp);
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::None);

    r.sim.Send("W=72.5\r\n");
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::Ok);
    EXPECT_EQ(r.protocol.State, ProtocolState::Idle);
    EXPECT_DOUBLE_EQ(r.m.test.Weight, 72.5);
    EXPECT_EQ(r.m.test.Model, "VX-250");
    EXPECT_EQ(r.protocol.parsedLine, "W=72.5\r\n");
    EXPECT_FALSE(r.protocol.imperialParsed);
    EXPECT_TRUE(r.protocol.notifier->Messages().empty());
    EXPECT_FALSE(r.protocol.Start()) << "one object serves one measurement";
}

// A refused command ends the set-up with its step's message; nothing after it
// is sent and no result is waited for.
TEST(MeasurementThread, ARefusedStepEndsTheSetUpWithItsMessage) {
    const std::string checkList = LoadStr(6506) + "\n\n- " + LoadStr(6538) + "\n- " +
                                  LoadStr(6539) + "\n- " + LoadStr(6540) + "\n- " +
                                  LoadStr(6541) + "\n- " + LoadStr(6542);
    const struct {
        const char* command;
        std::string message;
        std::size_t commandsSent;
    } cases[] = {
        {"\x1f", checkList, 2},  // the wake command is sent twice before giving up
        {"U0", LoadStr(6507), 2},   {"R0", LoadStr(6508), 3},   {"D000", LoadStr(6509), 4},
        {"D11", LoadStr(6510), 5},  {"D20", LoadStr(6511), 6},  {"D300", LoadStr(6512), 7},
        {"D4", LoadStr(6513), 8},   {"D?", LoadStr(6514), 9},   {"G1", LoadStr(6505), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Cycle r;
        const std::string refused = c.command;
        r.sim.Run([&](const std::string& cmd) {
            return cmd.rfind(refused, 0) == 0 ? Answer::With("NO!\r\n") : Answer::Ok();
        });
        ASSERT_TRUE(r.protocol.Start());
        ASSERT_TRUE(r.Shown(1));
        EXPECT_EQ(r.protocol.notifier->Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(r.protocol.notifier->Messages()[0].caption, "Nimbara");
        EXPECT_EQ(r.sim.Commands().size(), c.commandsSent);
        EXPECT_EQ(r.protocol.State, ProtocolState::Idle);
        EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::None);
    }
}

TEST(MeasurementThread, DeviceErrorCodeShowsItsTextBeforeTheStepMessage) {
    Cycle r;
    r.sim.Run([](const std::string& cmd) {
        return cmd.rfind("D000", 0) == 0 ? Answer::With("E01\r\n") : Answer::Ok();
    });
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Shown(2));
    const auto shown = r.protocol.notifier->Messages();
    EXPECT_EQ(shown[0].text, "Error in calculatingbody fat percentage!");
    EXPECT_EQ(shown[0].caption, "FEHLER");
    EXPECT_EQ(shown[0].icon, platform::MbIcon::Error);
    EXPECT_EQ(shown[1].text, LoadStr(6509));
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::None);
}

TEST(MeasurementThread, SilenceFailsTheStepWithItsMessage) {
    Cycle r;
    r.sim.Run([](const std::string& cmd) {
        return cmd.rfind("U0", 0) == 0 ? Answer::Nothing() : Answer::Ok();
    });
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Shown(1));
    EXPECT_EQ(r.protocol.notifier->Texts(), std::vector<std::string>{LoadStr(6507)});
}

// Replies judged by the rule: a bare CR is fine, "!" fails quietly, and a reply
// that comes in pieces is judged whole (the analysers of the streaming family
// are read piece by piece).
TEST(MeasurementThread, RepliesAreJudgedWholeWhateverTheirPieces) {
    {
        Cycle r;
        r.sim.Run([](const std::string&) { return Answer::With("\r"); });
        ASSERT_TRUE(r.protocol.Start());
        EXPECT_TRUE(r.Configured());
        EXPECT_TRUE(r.protocol.notifier->Messages().empty());
    }
    {
        Cycle r("VM-890");
        AnalyserSimulator& sim = r.sim;
        sim.Run([&sim](const std::string& cmd) {
            if (cmd.rfind("U0", 0) != 0) return Answer::Ok();
            sim.Send("E0");
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sim.Send("1\r\n");
            return Answer::Nothing();
        });
        ASSERT_TRUE(r.protocol.Start());
        ASSERT_TRUE(r.Shown(2));
        EXPECT_EQ(r.protocol.notifier->Texts(),
                  (std::vector<std::string>{"Error in calculatingbody fat percentage!", LoadStr(6507)}));
    }
}

TEST(MeasurementThread, SystemErrorReplyIsShownAndEndsTheSetUp) {
    Cycle r;
    r.sim.Run([](const std::string& cmd) {
        return cmd.rfind("D11", 0) == 0 ? Answer::With("ERROR_SYS_02\r\n") : Answer::Ok();
    });
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Shown(1));
    const auto shown = r.protocol.notifier->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("ERROR_SYS_02"), std::string::npos);
    EXPECT_EQ(r.sim.Commands().size(), 5u);
    EXPECT_EQ(r.protocol.State, ProtocolState::Idle);
}

TEST(MeasurementThread, FirstStepCheckListNamesTheComPortOnlyWhereItMatters) {
    for (const auto& [model, comPortItem] :
         {std::pair{"VB-620", false}, {"VS-431", false}, {"VM-890", true}}) {
        SCOPED_TRACE(model);
        Cycle r(model);
        r.sim.Run([](const std::string&) { return Answer::With("NO!\r\n"); });
        ASSERT_TRUE(r.protocol.Start());
        ASSERT_TRUE(r.Shown(1));
        const std::string text = r.protocol.notifier->Texts()[0];
        EXPECT_EQ(text.rfind("\n- " + LoadStr(6541)) != std::string::npos, true);
        EXPECT_EQ(text.find(LoadStr(6542)) != std::string::npos, comPortItem);
        EXPECT_EQ(text.substr(text.size() - (comPortItem ? LoadStr(6542) : LoadStr(6541)).size()),
                  comPortItem ? LoadStr(6542) : LoadStr(6541));
    }
}

// On Linux a port is unavailable for reasons the user can act on in different
// ways (plug the analyser in, close the other program, get the right to use
// it), so the message names the port and the reason.
TEST(MeasurementThread, UnavailablePortIsReportedWithItsReasonAndNothingIsSent) {
    AnalyserSimulator held;
    static const int kLines[2] = {20, 20};
    Comrap holder(held.PortPath(), 4800, 8, 0, "VX-250", 64, kLines);
    ASSERT_TRUE(holder.IsOpen());
    const std::string missing = (SettingsFolder() / "no-such-port").string();
    const std::string plainFile = (SettingsFolder() / "plain-file").string();
    TempDir::Write(plainFile, "x");
    const struct {
        std::string port;
        std::string reason;
    } cases[] = {
        {missing, platform::FormatStr(LoadStr(9302), {missing})},
        {held.PortPath(), platform::FormatStr(LoadStr(9303), {held.PortPath()})},
        {plainFile, platform::FormatStr(LoadStr(9304), {plainFile})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        Cycle r;
        UseDevice(c.port, "VX-250");
        r.sim.Run();
        ASSERT_TRUE(r.protocol.Start());
        ASSERT_TRUE(r.Shown(1));
        const auto shown = r.protocol.notifier->Messages();
        EXPECT_EQ(shown[0].text, "Ausgewählter COM port ist nicht verfügbar\n\n" + c.reason);
        EXPECT_EQ(shown[0].caption, "FEHLER");
        EXPECT_EQ(r.protocol.State, ProtocolState::Idle);
        EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::None);
        EXPECT_EQ(r.sim.Received(), "");
    }
}

namespace {

// What the measurement thread shows when the port is refused: run in a child
// process that has no right to the device. As root that child becomes
// "nobody" (root itself may open any device); otherwise it runs as this user.
std::string RefusedPortMessage(const std::string& port) {
    UseDevice(port, "VX-250");  // the settings are made here, so that the child makes no folder
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        const passwd* nobody = getpwnam("nobody");
        if (geteuid() == 0 && (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                               setuid(nobody->pw_uid) != 0))
            _exit(2);
        Cycle r;
        UseDevice(port, "VX-250");
        const std::string text =
            r.protocol.Start() && r.Shown(1) ? r.protocol.notifier->Texts()[0] : "nothing shown";
        _exit(write(out[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 3);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return text;
}

// A group that serial devices may have besides "dialout" on some systems.
const group* AnotherDeviceGroup() {
    for (const char* name : {"uucp", "tty", "users"})
        if (const group* g = getgrnam(name)) return g;
    return nullptr;
}

}  // namespace

// A port the user may not use: the advice named the group "dialout" whatever
// group the device has. Now it names the device's own group where joining it
// gives the right, and otherwise only says that the right is missing.
TEST(MeasurementThread, RefusedPortNamesTheGroupThatGivesTheRightOrNone) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));  // "nobody" may look in
    const group* other = AnotherDeviceGroup();
    const struct {
        const char* what;
        gid_t group;
        std::filesystem::perms mode;
        bool asRootOnly;
        std::string advice;  // the group named, or empty for the missing right alone
    } cases[] = {
        {"root:root 0600", 0, std::filesystem::perms(0600), true, ""},
        {"root:root 0660", 0, std::filesystem::perms(0660), true, ""},
        {"a group that may read only", other ? other->gr_gid : 0, std::filesystem::perms(0640), true, ""},
        {"a group that may read and write", other ? other->gr_gid : 0, std::filesystem::perms(0660), true,
         other ? other->gr_name : ""},
        {"the user's own file without rights", getegid(), std::filesystem::perms::none, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRootOnly && (geteuid() != 0 || !other)) {
            std::cout << "not as this user: " << c.what << "\n";
            continue;
        }
        const std::string port = (dir / "ttyS9").string();
        TempDir::Write(port, "");
        ASSERT_EQ(chown(port.c_str(), geteuid(), c.group), 0);
        std::filesystem::permissions(port, c.mode);
        const std::string reason = c.advice.empty() ? platform::FormatStr(LoadStr(9307), {port})
                                                    : platform::FormatStr(LoadStr(9305), {port, c.advice});
        EXPECT_EQ(RefusedPortMessage(port), "Ausgewählter COM port ist nicht verfügbar\n\n" + reason);
        std::filesystem::remove(port);
    }
}

TEST(MeasurementThread, ManualModeOnlyListens) {
    Cycle r("VX-210", ProtocolControlMode::Manual);
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    r.sim.Send("W=80.0\r\n");
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::Ok);
    EXPECT_DOUBLE_EQ(r.m.test.Weight, 80.0);
    EXPECT_EQ(r.sim.Received(), "");
}

TEST(MeasurementThread, RejectedOrUnparsableLinesAreHandledByTheRules) {
    Cycle r("VX-250", ProtocolControlMode::Manual);
    r.protocol.filter = [](std::string& line) {
        if (line.find('{') != std::string::npos) return true;
        line = "NULL";
        return false;
    };
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    r.sim.Send("noise\r\n");  // rejected by the filter: still waiting
    r.sim.Send("{garbled\r\n");
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.protocol.parsedLine, "{garbled\r\n");
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::Failed);
    EXPECT_EQ(r.protocol.State, ProtocolState::Idle);
}

TEST(MeasurementThread, ImperialUnitsReadLongerLinesWithTheImperialParser) {
    Cycle r("VX-250", ProtocolControlMode::Manual);
    DBTools::SIPreferredFlag = false;
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    const std::string line = "W=158.4 ......................\r\n";  // 33 bytes: over the metric 20
    r.sim.Send(line);
    ASSERT_TRUE(r.Ended());
    DBTools::SIPreferredFlag = true;
    EXPECT_TRUE(r.protocol.imperialParsed);
    EXPECT_EQ(r.protocol.parsedLine, line);
    EXPECT_DOUBLE_EQ(r.m.test.Weight, 158.4);
}

TEST(MeasurementThread, AFailingResetAfterTheResultKeepsTheMeasurement) {
    Cycle r("VX-250", ProtocolControlMode::Manual);
    r.protocol.ResetAfterResultEnabled = true;
    r.protocol.throwInReset = true;
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    r.sim.Send("W=65.0\r\n");
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::Ok);
    EXPECT_DOUBLE_EQ(r.m.test.Weight, 65.0);
    ASSERT_EQ(r.protocol.notifier->Count(), 1u);
    EXPECT_NE(r.protocol.notifier->Texts()[0].find("ERROR_SYS_02"), std::string::npos);
}

TEST(MeasurementThread, AnalyserHangingUpDuringSetUpFailsTheStep) {
    Cycle r;
    r.sim.Run([](const std::string& cmd) {
        return cmd.rfind("D11", 0) == 0 ? Answer::Hang() : Answer::Ok();
    });
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Shown(1));
    EXPECT_EQ(r.protocol.notifier->Texts(), std::vector<std::string>{LoadStr(6510)});
    EXPECT_EQ(r.protocol.State, ProtocolState::Idle);
}

TEST(MeasurementThread, AnalyserHangingUpWhileMeasuringEndsTheCycleAsFailed) {
    Cycle r("VX-250", ProtocolControlMode::Manual);
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    r.sim.Send("W=6");  // half a line, then the cable goes
    r.sim.HangUp();
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::Failed);
    EXPECT_EQ(r.protocol.notifier->Texts(), std::vector<std::string>{LoadStr(9300)});
}

// Stopping while the thread waits for a long reply ends it without a message
// and closes the port, so that the next measurement can open it.
TEST(MeasurementThread, TerminatingEndsTheThreadAndClosesThePort) {
    Cycle r;
    r.sim.Run([](const std::string& cmd) {
        return cmd.rfind("G1", 0) == 0 ? Answer::Nothing() : Answer::Ok();
    });
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.sim.WaitForCommands(10));
    r.protocol.Terminate();
    r.protocol.WaitFor();
    EXPECT_TRUE(r.protocol.notifier->Messages().empty());
    EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::None);
    static const int kLines[2] = {20, 20};
    Comrap next(r.sim.PortPath(), 4800, 8, 0, "VX-250", 64, kLines);
    EXPECT_TRUE(next.IsOpen()) << next.LastError();
}

TEST(MeasurementThread, TerminatingAnIdleOrUnstartedThreadReturns) {
    Cycle unstarted;
    unstarted.protocol.Terminate();
    unstarted.protocol.WaitFor();

    Cycle failed;
    failed.sim.Run([](const std::string&) { return Answer::With("NO!\r\n"); });
    ASSERT_TRUE(failed.protocol.Start());
    ASSERT_TRUE(failed.Shown(1));
    failed.protocol.Terminate();
    failed.protocol.WaitFor();
    EXPECT_EQ(failed.protocol.State, ProtocolState::Idle);
}

// A notifier that, like the user-interface thread while it is busy, answers
// only when it gets round to it.
class BusyNotifier : public ProtocolNotifier {
public:
    void ShowMessage(const std::string&, const std::string&, platform::MbIcon) override {
        std::unique_lock lock(mutex_);
        asked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return free_; });
    }
    bool Asked() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return asked_; });
    }
    void GetRound() {
        std::lock_guard lock(mutex_);
        free_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool free_ = false;
};

// The user-interface thread stops the measurement (the user cancels) and waits
// for its end just as the thread has a message on its way to that same user-
// interface thread: the stop must not wait for the message, or both wait for
// ever.
TEST(MeasurementThread, StoppingWhileAMessageIsOnItsWayDoesNotHang) {
    Cycle r;
    UseDevice((SettingsFolder() / "no-such-port").string(), "VX-250");
    const auto ui = std::make_shared<BusyNotifier>();
    r.protocol.SetNotifier(ui);
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(ui->Asked());
    auto stopped = std::async(std::launch::async, [&] {
        r.protocol.Terminate();
        r.protocol.WaitFor();
    });
    const bool ended = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ui->GetRound();
    stopped.wait();
    EXPECT_TRUE(ended);
}

// The prompts of the streaming family, sent while the analyser measures, move
// the stage in the analyser's own order; the first one makes the program start
// the impedance measurement, the last one closes it.
TEST(MeasurementThread, StagePromptsOfTheVM890FamilyArriveInOrder) {
    const auto family = [](std::string& line) {
        if (line.find("kg") != std::string::npos || line.find('Z') != std::string::npos ||
            (line.find('{') != std::string::npos && line.find(",CS,") != std::string::npos))
            return true;
        line = "NULL";
        return false;
    };
    const struct {
        const char* model;
        std::vector<std::pair<std::string, int>> prompts;  // line, stage afterwards
    } cases[] = {
        {"VM-890",
         {{"72.5kg\n", 0}, {"ZI0\n", 1}, {"ZI1\n", 2}, {"ZI2\n", 4}, {"ZI3\n", 3}, {"ZI4\n", 6},
          {"ZI5\n", 5}, {"ZI6\n", 7}, {"ZI7\n", 8}}},
        {"VM-890MF-PLUS",
         {{"72.5kg\n", 0}, {"ZI0\n", 1}, {"ZI1\n", 2}, {"ZI2\n", 4}, {"ZI3\n", 3}, {"ZI4\n", 6},
          {"ZI5\n", 5}, {"ZI7\n", 7}, {"ZI8\n", 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Cycle r(c.model, ProtocolControlMode::Manual);
        r.protocol.filter = family;
        r.sim.Run();
        ASSERT_TRUE(r.protocol.Start());
        ASSERT_TRUE(r.Configured());
        for (const auto& [line, stage] : c.prompts) {
            r.sim.Send(line);
            // The code is set before the signal; the dialog beeps once per signal.
            ASSERT_TRUE(WaitUntil([&] {
                return r.protocol.StageCode == stage && r.protocol.StageSignal.exchange(false);
            })) << line;
        }
        ASSERT_TRUE(r.sim.WaitForCommands(2));
        EXPECT_EQ(r.sim.Commands(), (std::vector<std::string>{"ZI\n", "C\n"}));
        EXPECT_EQ(r.protocol.ResultCode, ProtocolResult::None) << "prompts never reach the parser";
        r.sim.Send("{W=1,CS,}\n");
        ASSERT_TRUE(r.Ended());
        EXPECT_EQ(r.protocol.parsedLine, "{W=1,CS,}\n");
    }
}

TEST(MeasurementThread, VM890PlusPromptSixOnlyClearsTheSignal) {
    Cycle r("VM-890MF-PLUS", ProtocolControlMode::Manual);
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    r.sim.Send("ZI5\n");
    ASSERT_TRUE(WaitUntil([&] { return r.protocol.StageCode == 5; }));
    r.sim.Send("ZI6\n");
    r.sim.Send("ZI7\n");
    ASSERT_TRUE(WaitUntil([&] { return r.protocol.StageCode == 7; }));
    // ZI6 came between and changed no stage; ZI7 signalled again.
    EXPECT_TRUE(r.protocol.StageSignal);
}

// The whole suite runs under a German process locale (GermanLocale.cpp), whose
// decimal separator is ","; it must never reach the bytes sent.
TEST(MeasurementThread, NumbersGoOutWithoutTheProcessLocale) {
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    Cycle r;
    r.m.test.SetHeight(175.5);
    r.sim.Run();
    ASSERT_TRUE(r.protocol.Start());
    ASSERT_TRUE(r.Configured());
    const auto commands = r.sim.Commands();
    ASSERT_GE(commands.size(), 7u);
    EXPECT_EQ(commands[3], "D0001.5\r\n");
    EXPECT_EQ(commands[6], "D300176\r\n");  // whole centimetres
}

}  // namespace
