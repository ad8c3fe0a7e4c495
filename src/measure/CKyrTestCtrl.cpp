#include "measure/CKyrTestCtrl.h"

#include "db/CKyrBDataManager.h"
#include "devices/AnalyserModels.h"
#include "measure/MeasureText.h"
#include "model/Conversions.h"
#include "model/DBTools.h"
#include "model/NoValue.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/SerialPort.h"
#include "platform/StringTable.h"

#include <algorithm>

using platform::LoadStr;

namespace measure {

namespace {

constexpr const char* kContinueCaption = "Fortfahren";
constexpr const char* kRetryCaption = "Erneut versuchen";
constexpr const char* kSendingStatus = "SENDE DATEN...";

bool IsVM890Family(const std::string& model) { return model == "VM-890" || model == "VM-890MF-PLUS"; }

}  // namespace

CKyrTestCtrl::CKyrTestCtrl(TestView& view, CKyrBDataManager& dataManager, CKyrPerson& person)
    : view_(view),
      dataManager_(dataManager),
      person_(&person),
      working_(&person),
      test_(&working_),
      factory_(CreateProtocolForModel),
      ports_([] { return platform::SerialPort::ListPorts(); }),
      metric_(DBTools::SIPreferredFlag),
      model_(Settings::GetInstance().GetDefaultModel()),
      clothesCount_(metric_ ? 10 : 2),
      clothesStep_(metric_ ? 10 : 2) {}

CKyrTestCtrl::~CKyrTestCtrl() { EndMeasurement(); }

void CKyrTestCtrl::Begin() {
    view_.ShowStep(step_);
    ShowClothes();
    view_.ShowResults(WaitingRows(model_, metric_), false);
}

std::vector<std::string> CKyrTestCtrl::ControlModes() const {
    if (model_ == "VX-210") return {"Manuell"};
    return {"Mit Computer", "Manuell"};
}

bool CKyrTestCtrl::AsianVisible() const { return !ShowsMetabolicRows(model_); }

// Every press checks waist and hip first; a failed check keeps the step.
void CKyrTestCtrl::ContinueClicked(const TestSettingsInputs& inputs) {
    double waist = kNoValueD, hip = kNoValueD;
    if (!CheckWaistAndHip(inputs, waist, hip)) return;
    if (step_ == 2 && failed_) {
        TryAgain(inputs, waist, hip);
        return;
    }
    // A press that reaches the measuring page before its result (a double
    // click while the page is painted) must not save an empty test.
    if (step_ == 2 && !measured_) return;
    if (step_ >= 3) {
        SaveTest();  // "Sichern" again after a cancelled or failed save
        return;
    }
    ++step_;
    view_.ShowStep(step_);
    if (step_ == 1) {
        FillTestSettings();
        ShowPersonLabels();
    } else if (step_ == 2) {
        StartMeasurement(inputs, waist, hip);
    } else if (step_ == 3) {
        SaveTest();
    }
}

bool CKyrTestCtrl::CheckWaistAndHip(const TestSettingsInputs& inputs, double& waist, double& hip) const {
    waist = ReadDecimal(inputs.Waist, kNoValueD);
    hip = ReadDecimal(inputs.Hip, kNoValueD);
    const double low = metric_ ? 50 : 19, high = metric_ ? 150 : 59;
    const auto outside = [&](double v) { return HasValue(v) && (v < low || v > high); };
    int message = 0;
    if (outside(waist)) message = metric_ ? 7171 : 7181;
    else if (outside(hip)) message = metric_ ? 7172 : 7182;
    else if (HasValue(waist) != HasValue(hip)) message = 7173;
    if (message) platform::ShowMessage(LoadStr(message));
    return message == 0;
}

// The ports of this machine and the one of the settings, which is chosen
// again whether the search found it or not.
void CKyrTestCtrl::FillTestSettings() {
    const auto offer = platform::SerialPort::OfferPorts(ports_(), Settings::GetInstance().GetComPort());
    view_.ShowPorts(offer.Ports, offer.Selected);
    if (offer.Ports.empty()) platform::ShowMessage(LoadStr(6531) + LoadStr(6532) + LoadStr(6533));
}

void CKyrTestCtrl::ShowPersonLabels() {
    PersonLabels labels;
    labels.Name = person_->LastName + " " + person_->FirstName;
    labels.Age = std::to_string(platform::CompletedYears(person_->DateOfBirth, platform::Today())) + " " +
                 LoadStr(7023);
    if (metric_) {
        labels.HeightTitle = "Größe:";
        labels.Height = std::to_string(person_->Height) + " " + LoadStr(7028);
    } else {
        int feet = 0, inches = 0;
        CmToFeetInches(person_->Height, feet, inches);
        labels.HeightTitle = LoadStr(7008) + " (" + LoadStr(7030) + ")";
        labels.Height = std::to_string(feet) + ", " + std::to_string(inches);
    }
    labels.Model = model_;
    view_.ShowPerson(labels);
}

void CKyrTestCtrl::StartMeasurement(const TestSettingsInputs& inputs, double waist, double hip) {
    // The port goes into the settings: one they cannot hold as it is (a line
    // break, a character Windows-1252 lacks) would make every later save of
    // them fail or write it as another.
    if (const std::string refusal = Settings::PathRefusal(inputs.Port); !refusal.empty()) {
        platform::MessageBox(refusal, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
        BackToSettings();
        return;
    }
    view_.SetContinueButton(false, kContinueCaption);
    FillWorkingTest(inputs, waist, hip);
    Settings::GetInstance().SetComPort(inputs.Port);
    const bool manual = model_ == "VX-210" || inputs.ControlIndex == 1;
    controlMode_ = manual ? ProtocolControlMode::Manual : ProtocolControlMode::Computer;
    protocol_ = factory_(model_, &working_, controlMode_);
    if (!protocol_) {
        // A model of the list without a protocol class: nothing would ever answer.
        platform::MessageBox(platform::FormatStr(LoadStr(9700), {model_}), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Error);
        BackToSettings();
        return;
    }
    if (!protocol_->Start()) {
        protocol_.reset();
        BackToSettings();
        return;
    }
    SetMeasureTimer(true);
}

void CKyrTestCtrl::FillWorkingTest(const TestSettingsInputs& inputs, double waist, double hip) {
    working_.SetModel(model_);
    working_.SetAsian(inputs.Asian);
    working_.SetBodyType(inputs.BodyType);
    working_.SetClothesWeight(metric_ ? clothesCount_ * 0.1 : LbToKg(static_cast<float>(clothesCount_)));
    working_.SetHeight(person_->Height);
    if (metric_) {
        working_.SetWaistCircum(waist);
        working_.SetHipCircum(hip);
    } else if (HasValue(waist) && HasValue(hip)) {
        working_.SetWaistCircum(waist * 2.54);
        working_.SetHipCircum(hip * 2.54);
    }
}

void CKyrTestCtrl::BackToSettings() {
    --step_;
    view_.ShowStep(step_);
    view_.SetContinueButton(true, kContinueCaption);
}

bool CKyrTestCtrl::StagePrompts() const {
    return IsVM890Family(model_) && controlMode_ == ProtocolControlMode::Computer;
}

// Reads the thread only through its atomics; the test only once the result
// code says Ok (the thread has written it completely by then).
void CKyrTestCtrl::MeasureTimerTick() {
    if (!protocol_) return;
    std::string status = status_;
    const int result = protocol_->ResultCode.load(std::memory_order_acquire);
    if (protocol_->SetUpFailed.load(std::memory_order_acquire)) {
        ShowFailure(LoadStr(6505));  // the failed step has shown its message
        return;
    }
    if (result == ProtocolResult::Ok) {
        status = LoadStr(7099);
        SetMeasureTimer(false);
        ShowResult();
        protocol_->Suspend();
    } else if (result == ProtocolResult::Failed) {
        SetMeasureTimer(false);
        protocol_->Suspend();
        platform::ShowMessage(LoadStr(6530));
        ShowFailure(LoadStr(6530));
        return;
    }
    if (protocol_->State.load() == ProtocolState::WaitingForResult) {
        status = LoadStr(StagePrompts() ? 7238 : 7101);
        if (StagePrompts() && longBeepPending_) {
            view_.PlayBeep(Beep::Long);
            longBeepPending_ = false;
        }
    }
    if (StagePrompts()) {
        // Taken and cleared in one step: a prompt that comes meanwhile keeps its beep.
        const bool signalled = protocol_->StageSignal.exchange(false);
        const int stage = protocol_->StageCode.load();
        // Once the result is in, "ERLEDIGT" stays, whatever stage came last.
        if (stage >= 0 && stage <= 7 && result == ProtocolResult::None) status = LoadStr(7230 + stage);
        if (signalled) view_.PlayBeep(Beep::Short);
    }
    if (status != status_) {
        status_ = status;
        view_.SetStatusText(status_);
    }
}

// The page says that the measurement failed and offers another try; "Schließen"
// stays the other way out.
void CKyrTestCtrl::ShowFailure(const std::string& status) {
    SetMeasureTimer(false);
    failed_ = true;
    status_ = status;
    view_.SetStatusText(status_);
    view_.ShowResults(WaitingRows(model_, metric_), true);
    view_.SetContinueButton(true, kRetryCaption);
}

// Another measurement thread on the page's settings as they stand; the ended
// one has closed its port.
void CKyrTestCtrl::TryAgain(const TestSettingsInputs& inputs, double waist, double hip) {
    EndMeasurement();
    failed_ = false;
    status_ = kSendingStatus;
    view_.SetStatusText(status_);
    view_.ShowStep(step_);
    StartMeasurement(inputs, waist, hip);
}

void CKyrTestCtrl::ShowResult() {
    measured_ = true;
    view_.ShowResults(ResultRows(*test_, metric_), true);
    view_.SetContinueButton(true, LoadStr(7100));
}

// The test is stored first; the person's weight follows only once it is. A
// failed save keeps the dialog, the test and what was typed, for another try.
void CKyrTestCtrl::SaveTest() {
    if (!person_) {
        ReportPersonLost(goneText_);
        return;
    }
    const NameTaken taken = NameTakenFor(dataManager_, *person_);
    // Another try after a failed save offers what was typed the last time.
    SaveEntries entries{working_.Name, working_.Supervisor, working_.AdditionalInfo};
    if (entries.TestName.empty()) entries.TestName = ProposeTestName(*person_, platform::Today(), taken);
    if (!AskTestName(entries, [this](SaveEntries& e) { return view_.RunSaveDialog(e); }, taken)) return;
    working_.SetName(WithoutLeadingBlanks(entries.TestName));  // as checked
    working_.SetSupervisor(entries.Supervisor);
    working_.SetAdditionalInfo(entries.AdditionalInfo);
    CKyrCompleteVavovuTest* stored = dataManager_.AddTest(working_);
    if (!stored) {
        ReportNotStored(dataManager_, working_.Person != nullptr, person_, goneText_);
        return;
    }
    test_ = stored;
    saved_ = true;
    UpdatePersonWeight(stored->Weight);
    view_.CloseDialog();
}

// The person in the model changes only once the row was written.
void CKyrTestCtrl::UpdatePersonWeight(double testKg) {
    const auto grams = WeightAfterTest(person_->Weight, testKg);
    if (!grams) return;
    CKyrPerson changed = *person_;
    changed.SetWeight(*grams);
    if (dataManager_.UpdatePerson(changed)) person_->SetWeight(*grams);
}

void CKyrTestCtrl::CloseClicked() {
    if (platform::MessageBox(LoadStr(7102), "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question) !=
        platform::MbResult::Yes)
        return;
    SetMeasureTimer(false);
    EndMeasurement();
    view_.CloseDialog();
}

// The thread is stopped and joined: its port is closed and it writes the
// working test no more. Runs in the destructor too, so it leaves the view alone.
void CKyrTestCtrl::EndMeasurement() {
    if (!protocol_) return;
    protocol_->Terminate();
    protocol_->WaitFor();
    protocol_.reset();
}

void CKyrTestCtrl::SetMeasureTimer(bool running) {
    if (running == timerRunning_) return;
    timerRunning_ = running;
    view_.SetMeasureTimer(running);
}

void CKyrTestCtrl::ChangeClothes(int delta) {
    clothesCount_ = std::clamp(clothesCount_ + delta, 0, 10 * clothesStep_);
    ShowClothes();
}

void CKyrTestCtrl::ShowClothes() {
    if (metric_)
        view_.ShowClothesWeight(std::to_string(clothesCount_ / 10), clothesCount_ % 10 ? "5" : "0");
    else
        view_.ShowClothesWeight(std::to_string(clothesCount_), "");
}

}  // namespace measure
