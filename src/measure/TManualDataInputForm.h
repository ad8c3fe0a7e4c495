#pragma once
// The dialog in which a test is typed in by hand. It only forwards its events
// to CKyrManualEntryCtrl and shows what that tells it.
#include "measure/CKyrManualEntryCtrl.h"

#include <QDialog>
#include <memory>

class CKyrBDataManager;
class CKyrPerson;
class DateField;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

class TManualDataInputForm : public QDialog, public measure::ManualEntryView {
    Q_OBJECT
public:
    TManualDataInputForm(CKyrBDataManager* dataManager, CKyrPerson* person, QWidget* owner = nullptr);
    ~TManualDataInputForm() override;

    bool Saved() const { return Ctrl->Saved(); }
    CKyrCompleteVavovuTest* Test() const { return Ctrl->Test(); }

    // ManualEntryView
    void ShowInputs(const measure::ManualInputs& inputs) override;
    void ShowDerived(const measure::ManualDerived& derived) override;
    void SetInputsLocked(bool locked) override;
    bool RunSaveDialog(measure::SaveEntries& entries) override;
    void CloseDialog() override;

    QGroupBox *GroupBox1, *GroupBox2;
    QRadioButton *StandardRadio, *AthleticRadio, *MaleRadio, *FemaleRadio;
    QLineEdit *FatEdit, *AgeEdit, *WeightEdit, *WaistEdit, *HipEdit;
    QSpinBox *HeightEdit, *HeightEdit2;
    DateField* DatePicker;
    QTimeEdit* TimePicker;
    QLineEdit *FFMEdit, *FMEdit, *TBWEdit, *BMIEdit, *BMREdit, *WHREdit;
    QLabel *AgeLabel, *FatLabel, *WeightLabel, *HeightLabel, *WaistLabel, *HipLabel, *FFMLabel, *FMLabel,
        *TBWLabel, *BMILabel;
    QPushButton *SaveBitBtn, *ContinueBitBtn, *BitBtn2;

    // Esc, "Abbrechen" and the close box ask first when something was typed.
    void reject() override;

protected:
    // The key filter of the number edits.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUnitLabels();
    measure::ManualInputs Inputs() const;
    measure::ManualDerived Derived() const;

    std::unique_ptr<measure::CKyrManualEntryCtrl> Ctrl;
    measure::ManualInputs shown_;  // the inputs as the form showed them last
};
