#pragma once
// The measurement dialog "Körperzusammensetzungstest": the guidelines, the test
// settings, the running measurement and the results on one window. It only
// forwards its events to CKyrTestCtrl and shows what that tells it.
#include "measure/CKyrTestCtrl.h"
#include "measure/TestView.h"

#include <QDialog>
#include <memory>
#include <vector>

class BeepPlayer;
class CKyrBDataManager;
class CKyrPerson;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWidget;

class TTestForm : public QDialog, public measure::TestView {
    Q_OBJECT
public:
    TTestForm(CKyrBDataManager* dataManager, CKyrPerson* person, QWidget* owner = nullptr);
    ~TTestForm() override;

    bool Saved() const { return Ctrl->Saved(); }
    // The stored test once Saved (the data manager's copy).
    CKyrCompleteVavovuTest* Test() const { return Ctrl->Test(); }
    measure::CKyrTestCtrl& Controller() { return *Ctrl; }

    // TestView
    void ShowStep(int step) override;
    void ShowPerson(const measure::PersonLabels& labels) override;
    void ShowPorts(const std::vector<std::string>& ports, int selected) override;
    void ShowClothesWeight(const std::string& whole, const std::string& half) override;
    void SetStatusText(const std::string& text) override;
    void ShowResults(const std::vector<measure::ResultRow>& rows, bool measured) override;
    void SetContinueButton(bool enabled, const std::string& caption) override;
    void SetMeasureTimer(bool running) override;
    void PlayBeep(measure::Beep beep) override;
    bool RunSaveDialog(measure::SaveEntries& entries) override;
    void CloseDialog() override;

    QLabel* SilhuetImage;
    QStackedWidget* Pages;
    QWidget *Step0Panel, *Step1Panel, *Step2Panel;
    QLabel *TestSpecificLabel, *WeightStaticText, *DotLabel, *GramStaticText, *KgLabel;
    QToolButton *PlusSpeedButton, *MinusSpeedButton, *GramPlusSpeedButton, *GramMinusSpeedButton;
    QLabel *NameLabel, *AgeLabel, *HeightTitleLabel, *HeightLabel, *ModelLabel, *WaistLabel, *HipLabel;
    QCheckBox* AsianCheckBox;
    QComboBox *BodyComboBox, *COMComboBox, *ControlComboBox;
    QLineEdit *WaistEdit, *HipEdit;
    QLabel* Label26;
    QProgressBar* MeasureAnimate;
    std::vector<QWidget*> ResultRows;  // one line each: caption, value, unit
    QPushButton *ContinueBitBtn, *CloseBitBtn;
    QTimer* MeasureTimer;
    BeepPlayer* Beeps;

protected:
    // Esc and the window manager's close ask as "Schließen" does.
    void reject() override;

private:
    QWidget* BuildGuidelinesPage();
    QWidget* BuildSettingsPage();
    QWidget* BuildMeasuringPage();
    QWidget* BuildClothesBox();
    measure::TestSettingsInputs Inputs() const;

    std::unique_ptr<measure::CKyrTestCtrl> Ctrl;
    bool closing_ = false;
};
