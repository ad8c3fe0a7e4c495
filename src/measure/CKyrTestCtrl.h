#pragma once
// The logic of the measurement dialog: its steps, the checks of waist and hip,
// the port list, the working test filled from the person, the measurement
// thread of the configured analyser model, the 250 ms poll of that thread and
// the saving of the result. It holds no widget; TTestForm forwards its events
// here and shows what it is told through TestView.
#include "devices/CKyrBaseProtocol.h"
#include "measure/TestView.h"
#include "model/CKyrVavovuTest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKyrBDataManager;
class CKyrPerson;

namespace measure {

// What the settings page holds when "Fortfahren" is pressed.
struct TestSettingsInputs {
    std::string Waist = "NA";
    std::string Hip = "NA";
    bool Asian = false;
    int BodyType = 0;      // 0 "Standard", 1 "Athletisch"
    int ControlIndex = 0;  // index into ControlModes()
    std::string Port;      // the selected port, "" for none
};

class CKyrTestCtrl {
public:
    // Creates the protocol object for a model; null for a model no class serves.
    using ProtocolFactory = std::function<std::unique_ptr<CKyrBaseProtocol>(
        const std::string& model, CKyrCompleteVavovuTest* test, int controlMode)>;
    using PortLister = std::function<std::vector<std::string>()>;

    // `person` and `dataManager` are not owned and must outlive the controller.
    CKyrTestCtrl(TestView& view, CKyrBDataManager& dataManager, CKyrPerson& person);
    // Ends a running measurement: the thread is told to stop and joined (its
    // port closed) before the working test goes.
    ~CKyrTestCtrl();
    CKyrTestCtrl(const CKyrTestCtrl&) = delete;
    CKyrTestCtrl& operator=(const CKyrTestCtrl&) = delete;

    // For tests: other protocol objects and ports than the real ones.
    void SetProtocolFactory(ProtocolFactory factory) { factory_ = std::move(factory); }
    void SetPortLister(PortLister lister) { ports_ = std::move(lister); }

    // Shows the guidelines page, the clothes weight and the empty result rows.
    void Begin();

    // The texts of the control box: "Manuell" alone for the "VX-210".
    std::vector<std::string> ControlModes() const;
    bool AsianVisible() const;
    bool Metric() const { return metric_; }

    void ContinueClicked(const TestSettingsInputs& inputs);
    // Clothes weight buttons: whole steps (1 kg, 2 lb) and half kilograms.
    void PlusClicked() { ChangeClothes(clothesStep_); }
    void MinusClicked() { ChangeClothes(-clothesStep_); }
    void HalfPlusClicked() { ChangeClothes(clothesStep_ / 2); }
    void HalfMinusClicked() { ChangeClothes(-clothesStep_ / 2); }
    // "Schließen": asks, then ends a running measurement and closes.
    void CloseClicked();
    // One tick of the 250 ms poll.
    void MeasureTimerTick();

    int Step() const { return step_; }
    int ClothesCount() const { return clothesCount_; }
    bool Saved() const { return saved_; }
    // The stored test (the data manager's copy) once Saved; the working test before.
    CKyrCompleteVavovuTest* Test() const { return test_; }
    CKyrBaseProtocol* Protocol() const { return protocol_.get(); }
    const std::string& StatusText() const { return status_; }

private:
    // The steps' checks; the first failure is shown and false returned.
    bool CheckWaistAndHip(const TestSettingsInputs& inputs, double& waist, double& hip) const;
    void FillTestSettings();
    void ShowPersonLabels();
    void StartMeasurement(const TestSettingsInputs& inputs, double waist, double hip);
    void FillWorkingTest(const TestSettingsInputs& inputs, double waist, double hip);
    void BackToSettings();
    void ShowResult();
    void ShowFailure(const std::string& status);
    void TryAgain(const TestSettingsInputs& inputs, double waist, double hip);
    std::string StageStatus(std::string status);
    void SaveTest();
    void UpdatePersonWeight(double testKg);
    void EndMeasurement();
    void ChangeClothes(int delta);
    void ShowClothes();
    void SetMeasureTimer(bool running);
    bool StagePrompts() const;

    TestView& view_;
    CKyrBDataManager& dataManager_;
    CKyrPerson* person_;  // null once another program deleted the person
    std::string goneText_;  // the message that named it
    CKyrCompleteVavovuTest working_;
    CKyrCompleteVavovuTest* test_;
    std::unique_ptr<CKyrBaseProtocol> protocol_;
    ProtocolFactory factory_;
    PortLister ports_;
    const bool metric_;
    const std::string model_;  // the thread writes the test's Model: keep our own
    int step_ = 0;
    int clothesCount_;
    int clothesStep_;
    int controlMode_ = ProtocolControlMode::Computer;
    bool saved_ = false;
    bool measured_ = false;  // the thread delivered its result
    bool failed_ = false;    // the measurement failed; "Erneut versuchen" is offered
    bool longBeepPending_ = true;
    bool timerRunning_ = false;
    std::string status_;
};

}  // namespace measure
