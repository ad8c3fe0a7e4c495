#pragma once
// The measurement controllers on a real enciphered database file with one
// person, a view that records what they show and answers the save dialog, a
// stand-in for the measurement thread whose fields the test sets, and a second
// connection that plays another program writing the same file.
#include "db/CKyrBDataManager.h"
#include "db/DbTestSupport.h"
#include "devices/CKyrBaseProtocol.h"
#include "measure/TestView.h"
#include "model/DBTools.h"
#include "model/Settings.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The thread's fields without a thread: the test writes them as the thread would.
class FakeProtocol : public CKyrBaseProtocol {
public:
    FakeProtocol(CKyrCompleteVavovuTest* test, int controlMode, bool startSucceeds)
        : CKyrBaseProtocol(test, controlMode), startSucceeds_(startSucceeds) {}
    bool Start() override {
        if (startSucceeds_) State = ProtocolState::Connecting;
        return startSucceeds_;
    }

protected:
    bool ResetAfterResult() override { return true; }
    bool ResetDisplay() override { return true; }
    bool PrepareDisplays() override { return true; }
    bool SendUnit() override { return true; }
    bool StartMeasurement() override { return true; }
    bool SendEthnicity(bool) override { return true; }
    bool SendClothesWeight(float) override { return true; }
    bool SendGender(const std::string&) override { return true; }
    bool SendBodyType(int) override { return true; }
    bool SendHeight(const std::string&) override { return true; }
    bool SendAge(const std::string&) override { return true; }
    bool SendPersonId() override { return true; }
    bool ConfirmSettings() override { return true; }
    bool ParseResultSI() override { return true; }
    bool ParseResultImperial() override { return true; }
    bool FilterLine(std::string&) override { return true; }

private:
    bool startSucceeds_;
};

class RecordingTestView : public measure::TestView {
public:
    void ShowStep(int step) override { steps.push_back(step); }
    void ShowPerson(const measure::PersonLabels& l) override { person = l; }
    void ShowPorts(const std::vector<std::string>& p, int s) override { ports = p; selectedPort = s; }
    void ShowClothesWeight(const std::string& w, const std::string& h) override { clothes = w + (h.empty() ? "" : "," + h); }
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void ShowResults(const std::vector<measure::ResultRow>& r, bool m) override { rows = r; measured = m; }
    void SetContinueButton(bool enabled, const std::string& caption) override {
        continueEnabled = enabled;
        continueCaption = caption;
    }
    void SetMeasureTimer(bool running) override { timerRunning = running; }
    void PlayBeep(measure::Beep beep) override { beeps.push_back(beep == measure::Beep::Long ? "long" : "short"); }
    // Each showing takes the next answer: a name to type (OK) or nothing (Cancel).
    bool RunSaveDialog(measure::SaveEntries& e) override {
        offered.push_back(e.TestName);
        if (saveAnswers.empty()) return false;
        const auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        if (!answer) return false;
        e.TestName = *answer;
        e.Supervisor = "Jana";
        e.AdditionalInfo = "nach dem Training";
        return true;
    }
    void CloseDialog() override { closed = true; }

    std::vector<int> steps;
    measure::PersonLabels person;
    std::vector<std::string> ports;
    int selectedPort = -2;
    std::string clothes;
    std::vector<std::string> statuses;
    std::vector<measure::ResultRow> rows;
    bool measured = false, continueEnabled = true, timerRunning = false, closed = false;
    std::string continueCaption;
    std::vector<std::string> beeps;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<std::string> offered;
};

// One person, Anna Berg (F, 168 cm, 70 kg), in the group "Yoga", on an
// enciphered file; metric units and the "VM-890" unless a test says otherwise.
class MeasureTest : public DbTest {
protected:
    void SetUp() override {
        key = StandardKey();
        auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(*database, File(), key));
        data = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
        CKyrGroup g;
        g.SetName("Yoga");
        CKyrGroup* group = data->AddGroup(g);
        CKyrPerson p(group);
        p.SetLastName("Berg");
        p.SetFirstName("Anna");
        p.SetSex("F");
        p.SetDateOfBirth(platform::EncodeDate(1985, 3, 14));
        p.SetHeight(168);
        p.SetWeight(70000);
        person = data->AddPerson(p);
        ASSERT_NE(person, nullptr);
        UseModel("VM-890");
        DBTools::SIPreferredFlag = true;
    }
    void TearDown() override {
        DBTools::SIPreferredFlag = true;
        data.reset();
    }
    static void UseModel(const std::string& model) { Settings::GetInstance().SetDefaultModel(model); }
    OtherProgram Peer() { return OtherProgram(File(), &key); }
    std::vector<std::string>& Shown() { return messages.recorder->texts; }

    std::vector<std::uint8_t> key;
    std::unique_ptr<CKyrBDataManager> data;
    CKyrPerson* person = nullptr;
};
