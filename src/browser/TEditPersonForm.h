#pragma once
// The dialog "Personeninformation": a person's address, contact data, sex, birth
// date, height and weight, in metric or imperial units after the unit flag.
#include <QDialog>

class CKyrEditPersonCtrl;
class CKyrPerson;
class CKyrRangeSpinBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class DateField;

class TEditPersonForm : public QDialog {
    Q_OBJECT
public:
    TEditPersonForm(QWidget* owner, CKyrEditPersonCtrl* ctrl);

    void SetPersonData(const CKyrPerson& person);
    bool GetPersonData(CKyrPerson& person) const;
    void ShowSIUnits();
    void ShowUSUnits();
    bool ShowsSIUnits() const { return SIUnits; }

    QLineEdit* FirstNameEdit;
    QLineEdit* LastNameEdit;
    QLineEdit* AddressEdit;
    QLineEdit* PostCodeEdit;
    QLineEdit* TownEdit;
    QComboBox* CountryComboBox;
    QLineEdit* PhoneEdit;
    QLineEdit* EmailEdit;
    QPushButton* MailBitBtn;
    QPlainTextEdit* AddInfoMemo;
    QLabel* HeightLabel;
    CKyrRangeSpinBox* HeightUpDown;  // centimetres, or feet
    CKyrRangeSpinBox* InchUpDown;    // inches, imperial only
    QLabel* WeightLabel;
    CKyrRangeSpinBox* WeightUpDown;  // kilograms, or pounds
    QRadioButton* MaleRadioButton;
    QRadioButton* FemaleRadioButton;
    DateField* DateTimePicker;
    QPushButton* OKBitBtn;
    QPushButton* CancelBitBtn;

private:
    void OKBitBtnClick();
    // The first number field outside its range is named in a message and
    // focused, keeping what was typed; false then.
    bool NumbersInRange();

    CKyrEditPersonCtrl* Ctrl;
    bool SIUnits = true;
    // A missing height or weight (0) is below the boxes' range; it stays
    // missing unless the user changes the box that stands in for it.
    bool HeightMissing = false, WeightMissing = false;
    int ShownHeight = 0, ShownInches = 0, ShownWeight = 0;
};
