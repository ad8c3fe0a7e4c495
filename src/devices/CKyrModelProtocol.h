#pragma once
// The engine of every analyser model: runs the set-up steps, the reset after a
// result, the line filter and the parsers from the model's ModelCommandSet.
// The model classes (AnalyserModels.h) only choose their set.
#include "devices/CKyrBaseProtocol.h"
#include "devices/ModelCommandSet.h"

class CKyrModelProtocol : public CKyrBaseProtocol {
public:
    CKyrModelProtocol(const devices::ModelCommandSet& set, CKyrCompleteVavovuTest* test,
                      int controlMode);
    ~CKyrModelProtocol() override;

protected:
    bool ResetAfterResult() override;
    bool ResetDisplay() override;
    bool PrepareDisplays() override;
    bool SendUnit() override;
    bool StartMeasurement() override;
    bool SendEthnicity(bool notAsian) override;
    bool SendClothesWeight(float kilograms) override;
    bool SendGender(const std::string& sex) override;
    bool SendBodyType(int bodyType) override;
    bool SendHeight(const std::string& height) override;
    bool SendAge(const std::string& birthDate) override;
    bool SendPersonId() override;
    bool ConfirmSettings() override;
    bool ParseResultSI() override;
    bool ParseResultImperial() override;
    bool FilterLine(std::string& line) override;

    // Set when the analyser refused "U0" (VB-610): heights then go out metric.
    bool UnitsRejected = false;

private:
    bool Run(const devices::Step& step);
    bool Send(const devices::Command& command);
    bool SendText(const std::string& text, ReplyWait wait = ReplyWait::Short);
    bool Parse(devices::ResultUnits units);

    const devices::ModelCommandSet& Set;
    bool notAsian_ = true;  // of the step that is running
};
