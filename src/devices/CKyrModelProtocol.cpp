/*
 * Carries out each model operation by running the matching Step or command of the ModelCommandSet
 * it is given. Every command goes out with the set's line end through the base class's exchange. A
 * step sends its commands in order and stops at the first failure; the step's outcome then decides
 * what the base class's set-up sees. Send picks between a command's two texts by units, ethnicity
 * or the print setting, and may send once more. Set is held by reference, so the command set must
 * outlive the object.
 */
#include "devices/CKyrModelProtocol.h"

#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/StringTable.h"

using devices::Choice;
using devices::Command;
using devices::Step;

CKyrModelProtocol::CKyrModelProtocol(const devices::ModelCommandSet& set,
                                     CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrBaseProtocol(test, controlMode), Set(set) {
    SetSerialParameters(set.serial);
    ResetAfterResultEnabled = set.resetAfterResult;
}

// Stopping here makes the thread end while Set and notAsian_ still exist, before the base
// destructor runs.
CKyrModelProtocol::~CKyrModelProtocol() { StopThread(); }

bool CKyrModelProtocol::SendText(const std::string& text, ReplyWait wait) {
    return SendCommand(text + Set.lineEnd, wait);
}

bool CKyrModelProtocol::Send(const Command& c) {
    bool first = true;
    switch (c.choice) {
        case Choice::None: break;
        case Choice::Metric: first = DBTools::SIPreferredFlag; break;
        case Choice::NotAsian: first = notAsian_; break;
        case Choice::PrintOnPaper: first = Settings::GetInstance().PrintOnPaper; break;
    }
    // A command with no otherwise text always sends its text, whatever its choice says.
    const std::string text = first || !c.otherwise ? c.text : c.otherwise;
    if (SendText(text, c.wait)) return true;
    // Only commands marked twice get a second try, and none once the thread is told to stop.
    return c.twice && !Terminated() && SendText(text, c.wait);
}

bool CKyrModelProtocol::Run(const Step& step) {
    bool ok = true;
    for (const Command& c : step.commands) {
        if (!Send(c)) {
            ok = false;
            break;
        }
    }
    switch (step.outcome) {
        case Step::AlwaysTrue: return true;
        // A failing units step does not end the set-up; UnitsRejected makes SendHeight send the
        // height metric later.
        case Step::UnitsRejectedOnFailure:
            if (!ok) UnitsRejected = true;
            return true;
        case Step::AsSent: break;
    }
    return ok;
}

bool CKyrModelProtocol::ResetAfterResult() {
    return Set.resetRunsResetDisplay ? ResetDisplay() : Run(Set.resetAfterResultStep);
}

bool CKyrModelProtocol::ResetDisplay() { return Run(Set.resetDisplay); }
bool CKyrModelProtocol::PrepareDisplays() { return Run(Set.prepareDisplays); }
bool CKyrModelProtocol::SendUnit() { return Run(Set.sendUnit); }
bool CKyrModelProtocol::StartMeasurement() { return Run(Set.startMeasurement); }
bool CKyrModelProtocol::SendPersonId() { return Run(Set.sendPersonId); }
bool CKyrModelProtocol::ConfirmSettings() { return Run(Set.confirmSettings); }

bool CKyrModelProtocol::SendEthnicity(bool notAsian) {
    // Send reads this for the Choice::NotAsian commands of the step run next.
    notAsian_ = notAsian;
    return Run(Set.sendEthnicity);
}

bool CKyrModelProtocol::SendClothesWeight(float kilograms) {
    if (SendText(devices::ClothesWeightCommand(Set.clothesWeight, kilograms))) return true;
    if (Set.clothesWeight.messageOnFailure && !Terminated())
        ShowMessage(platform::LoadStr(6509), kAppTitle);
    return false;
}

bool CKyrModelProtocol::SendGender(const std::string& sex) {
    return SendText(sex == "M" ? "D11" : "D12");
}

bool CKyrModelProtocol::SendBodyType(int bodyType) {
    return SendText(bodyType == 0 ? "D20" : "D22");
}

bool CKyrModelProtocol::SendHeight(const std::string& height) {
    return SendText(
        devices::HeightCommand(Set.height, height, DBTools::SIPreferredFlag, UnitsRejected));
}

bool CKyrModelProtocol::SendAge(const std::string& birthDate) {
    const auto command = devices::AgeCommand(birthDate, platform::Today(), Set.minimumAge);
    // When AgeCommand yields no command, nothing is sent and the step fails.
    return command && SendText(*command);
}

bool CKyrModelProtocol::Parse(devices::ResultUnits units) {
    if (devices::ParseResultRecord(Set.record, LastLine, units, *Test)) return true;
    // The message comes before false, as the base class expects of a parser.
    ShowMessage(devices::RejectedLineMessage(), kAppTitle);
    return false;
}

bool CKyrModelProtocol::ParseResultSI() { return Parse(devices::ResultUnits::Metric); }
bool CKyrModelProtocol::ParseResultImperial() { return Parse(devices::ResultUnits::Imperial); }

bool CKyrModelProtocol::FilterLine(std::string& line) {
    return devices::FilterResultLine(Set.filter, line);
}
