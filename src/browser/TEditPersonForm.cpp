/*
 * Builds the person dialog and converts between its widgets and a CKyrPerson. The constructor
 * fills the country list from the controller and fixes the unit system through ShowSIUnits or
 * ShowUSUnits. That choice must come before SetPersonData, because both it and GetPersonData
 * branch on SIUnits. SetPersonData also remembers the values it showed, so GetPersonData can keep
 * a missing height or weight at 0 unless the user changed that box. OKBitBtnClick accepts only
 * after the names, the number ranges and the birth date pass, in that order.
 */
#include "browser/TEditPersonForm.h"

#include "browser/CKyrEditPersonCtrl.h"
#include "browser/CKyrRangeSpinBox.h"
#include "browser/QtText.h"
#include "model/CKyrPerson.h"
#include "model/Conversions.h"
#include "model/DBLMapper.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "widgets/DateField.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Creates a range spin box with its low and high bounds and a starting value, and gives it the
// object name.
CKyrRangeSpinBox* UpDown(const char* name, int low, int high, int value) {
    return Named(new CKyrRangeSpinBox(low, high, value), name);
}

// Names are compared and listed without the blanks around them; a name of
// blanks alone is no name.
QString Trimmed(const QLineEdit* edit) { return edit->text().trimmed(); }

// Days since 30 December 1899 and calendar dates.
constexpr qint64 kJulianDayOf18991230 = 2415019;

// A TDateTime counts days since 30 December 1899, with the time of day as a fraction; floor drops
// the time. For example, 2.5 gives 2415019 + 2, which is 1 January 1900.
QDate ToQDate(platform::TDateTime dt) { return QDate::fromJulianDay(kJulianDayOf18991230 + static_cast<qint64>(std::floor(dt))); }

// The inverse of ToQDate, giving a whole day at midnight; GetPersonData calls it only for a valid
// date.
platform::TDateTime FromQDate(const QDate& date) { return static_cast<double>(date.toJulianDay() - kJulianDayOf18991230); }

}  // namespace

TEditPersonForm::TEditPersonForm(QWidget* owner, CKyrEditPersonCtrl* ctrl) : QDialog(owner), Ctrl(ctrl) {
    setObjectName(QStringLiteral("EditPersonForm"));
    setWindowTitle(QStringLiteral("Personeninformation"));
    setMinimumSize(400, 550);
    resize(392, 523);

    FirstNameEdit = Named(new QLineEdit, "FirstNameEdit");
    LastNameEdit = Named(new QLineEdit, "LastNameEdit");
    AddressEdit = Named(new QLineEdit, "AddressEdit");
    PostCodeEdit = Named(new QLineEdit, "PostCodeEdit");
    TownEdit = Named(new QLineEdit, "TownEdit");
    CountryComboBox = Named(new QComboBox, "CountryComboBox");
    CountryComboBox->setMaxVisibleItems(10);
    PhoneEdit = Named(new QLineEdit, "PhoneEdit");
    EmailEdit = Named(new QLineEdit, "EmailEdit");
    MailBitBtn = Named(new QPushButton(QStringLiteral("@")), "MailBitBtn");
    MailBitBtn->setEnabled(false);  // it has no action
    AddInfoMemo = Named(new QPlainTextEdit, "AddInfoMemo");
    HeightLabel = Named(new QLabel, "HeightLabel");
    // These ranges are set once; ShowSIUnits and ShowUSUnits change only the labels and whether
    // the inch box is shown. The starting values are replaced by SetPersonData.
    HeightUpDown = UpDown("HeightUpDown", 1, 250, 175);
    InchUpDown = UpDown("InchUpDown", 0, 11, 0);
    WeightLabel = Named(new QLabel, "WeightLabel");
    WeightUpDown = UpDown("WeightUpDown", 1, 999, 70);
    MaleRadioButton = Named(new QRadioButton(QStringLiteral("Mann")), "MaleRadioButton");
    FemaleRadioButton = Named(new QRadioButton(QStringLiteral("Frau")), "FemaleRadioButton");
    DateTimePicker = Named(new DateField, "DateTimePicker");
    // Birth dates before 1 January 1800 cannot be picked.
    DateTimePicker->setMinimumDate(QDate(1800, 1, 1));
    OKBitBtn = Named(new QPushButton(QStringLiteral("OK")), "OKBitBtn");
    CancelBitBtn = Named(new QPushButton(QStringLiteral("Abbrechen")), "CancelBitBtn");
    OKBitBtn->setDefault(true);

    auto* general = new QGroupBox(QStringLiteral("Allgemein:"));
    auto* generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Vorname:"), FirstNameEdit);
    generalForm->addRow(QStringLiteral("Nachname:"), LastNameEdit);
    generalForm->addRow(QString::fromUtf8("Straße:"), AddressEdit);
    generalForm->addRow(QStringLiteral("Postleitzahl (zip):"), PostCodeEdit);
    generalForm->addRow(QStringLiteral("Stadt:"), TownEdit);
    generalForm->addRow(QStringLiteral("Land:"), CountryComboBox);
    generalForm->addRow(QStringLiteral("Tel. Nr.:"), PhoneEdit);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(EmailEdit);
    mailRow->addWidget(MailBitBtn);
    generalForm->addRow(QStringLiteral("E-Mail:"), mailRow);

    auto* physical = new QGroupBox(QStringLiteral("Physikalische Merkmale:"));
    auto* physicalForm = new QFormLayout(physical);
    physicalForm->addRow(QString::fromUtf8("Zusätzliche Info:"), AddInfoMemo);
    auto* heightRow = new QHBoxLayout;
    heightRow->addWidget(HeightUpDown);
    heightRow->addWidget(InchUpDown);
    heightRow->addStretch();
    physicalForm->addRow(HeightLabel, heightRow);
    physicalForm->addRow(WeightLabel, WeightUpDown);
    auto* sexRow = new QHBoxLayout;
    sexRow->addWidget(MaleRadioButton);
    sexRow->addWidget(FemaleRadioButton);
    sexRow->addStretch();
    physicalForm->addRow(QStringLiteral("Geschlecht:"), sexRow);
    physicalForm->addRow(QStringLiteral("Geburtsdatum:"), DateTimePicker);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBitBtn);
    buttons->addWidget(CancelBitBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(physical);
    layout->addLayout(buttons);

    connect(OKBitBtn, &QPushButton::clicked, this, &TEditPersonForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

    // SetPersonData later selects the country by its display text, so the texts added here must be
    // the ones DBLMapper's ToDisplayName produces.
    CountryComboBox->clear();
    for (const std::string& name : Ctrl->GetCountryNames()) CountryComboBox->addItem(Q(name));
    // The unit is fixed for the life of the dialog.
    if (Ctrl->IsSIPreferred())
        ShowSIUnits();
    else
        ShowUSUnits();
}

// The inch box is hidden, so NumbersInRange skips it. The labels join the height and weight words
// (6105, 6106) with the metric unit texts (6107, 6108).
void TEditPersonForm::ShowSIUnits() {
    SIUnits = true;
    InchUpDown->hide();
    HeightLabel->setText(Q(platform::LoadStr(6105) + " " + platform::LoadStr(6107)));
    WeightLabel->setText(Q(platform::LoadStr(6106) + " " + platform::LoadStr(6108)));
}

// The inch box is shown for the inches part of the height, and the unit texts 6109 and 6110 follow
// the same words.
void TEditPersonForm::ShowUSUnits() {
    SIUnits = false;
    InchUpDown->show();
    HeightLabel->setText(Q(platform::LoadStr(6105) + " " + platform::LoadStr(6109)));
    WeightLabel->setText(Q(platform::LoadStr(6106) + " " + platform::LoadStr(6110)));
}

void TEditPersonForm::SetPersonData(const CKyrPerson& person) {
    FirstNameEdit->setText(Q(person.FirstName));
    LastNameEdit->setText(Q(person.LastName));
    AddressEdit->setText(Q(person.StreetAddress));
    PostCodeEdit->setText(Q(person.PostCode));
    TownEdit->setText(Q(person.Town));
    PhoneEdit->setText(Q(person.Phone));
    EmailEdit->setText(Q(person.EMail));
    AddInfoMemo->setPlainText(Q(person.AdditionalInfo));
    // Any value other than "F", empty included, shows as male, and GetPersonData then writes "M"
    // back.
    if (person.Sex == "F")
        FemaleRadioButton->setChecked(true);
    else
        MaleRadioButton->setChecked(true);
    DateTimePicker->setDate(ToQDate(person.DateOfBirth));
    const std::string shown = DBLMapper::GetInstance().ToDisplayName(person.Country);
    // An empty display name clears the selection, and a name missing from the list also gives
    // index -1 through findText.
    CountryComboBox->setCurrentIndex(shown.empty() ? -1 : CountryComboBox->findText(Q(shown)));
    if (SIUnits) {
        HeightUpDown->ShowValue(person.Height);
        // Weight is held in grams and shown in whole kilograms by integer division: 70500 becomes
        // 70.
        WeightUpDown->ShowValue(person.Weight / 1000);
    } else {
        int feet = 0, inches = 0;
        // The centimetres are split into feet and inches, and grams become pounds by integer
        // division: 70000 / 454 = 154.
        CmToFeetInches(person.Height, feet, inches);
        HeightUpDown->ShowValue(feet);
        InchUpDown->ShowValue(inches);
        WeightUpDown->ShowValue(person.Weight / 454);
    }
    // A height or weight of 0 or less counts as missing. The values are read back from the boxes
    // after ShowValue, so they are what the user actually sees.
    HeightMissing = person.Height <= 0;
    WeightMissing = person.Weight <= 0;
    ShownHeight = HeightUpDown->value();
    ShownInches = InchUpDown->value();
    ShownWeight = WeightUpDown->value();
}

bool TEditPersonForm::GetPersonData(CKyrPerson& person) const {
    // The names are trimmed to match the check in OKBitBtnClick.
    person.SetFirstName(S(Trimmed(FirstNameEdit)));
    person.SetLastName(S(Trimmed(LastNameEdit)));
    person.SetStreetAddress(S(AddressEdit->text()));
    person.SetPostCode(S(PostCodeEdit->text()));
    person.SetTown(S(TownEdit->text()));
    person.SetPhone(S(PhoneEdit->text()));
    person.SetEMail(S(EmailEdit->text()));
    person.SetAdditionalInfo(S(AddInfoMemo->toPlainText()));
    person.SetSex(FemaleRadioButton->isChecked() ? "F" : "M");
    // An incomplete date was refused by OK; cancelled, the stored one stays.
    if (DateTimePicker->date().isValid()) person.SetDateOfBirth(FromQDate(DateTimePicker->date()));
    // With no selection, an empty name is passed to ToStoredName.
    const QString country = CountryComboBox->currentIndex() < 0 ? QString() : CountryComboBox->currentText();
    person.SetCountry(DBLMapper::GetInstance().ToStoredName(S(country)));
    if (SIUnits) {
        person.SetHeight(HeightUpDown->value());
        // Kilograms to grams: 70 becomes 70000.
        person.SetWeight(WeightUpDown->value() * 1000);
    } else {
        person.SetHeight(FeetInchesToCm(HeightUpDown->value(), InchUpDown->value()));
        // Pounds to kilograms, to the nearest half kilogram, in grams.
        person.SetWeight(static_cast<int>((WeightUpDown->value() * 0.454 + 0.25) * 2) * 500);
    }
    // The height stays missing only if the box, and in imperial units the inch box too, still
    // holds the value shown. In metric units the inch box is not compared.
    if (HeightMissing && HeightUpDown->value() == ShownHeight && (SIUnits || InchUpDown->value() == ShownInches))
        person.SetHeight(0);
    if (WeightMissing && WeightUpDown->value() == ShownWeight) person.SetWeight(0);
    // Always returns true.
    return true;
}

// A person needs a first and a last name and numbers the record can hold; the
// dialog stays open until it has them.
void TEditPersonForm::OKBitBtnClick() {
    // The names are checked first with message 6101, so the range and date checks run only once
    // both names are present.
    if (Trimmed(FirstNameEdit).isEmpty() || Trimmed(LastNameEdit).isEmpty()) {
        platform::MessageBox(platform::LoadStr(6101), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Information);
        return;
    }
    // NumbersInRange reports and focuses the offending box itself; here the dialog just stays
    // open.
    if (!NumbersInRange()) return;
    // If the date field is not complete, the dialog stays open and nothing is accepted.
    if (!DateTimePicker->CheckComplete()) return;
    accept();
}

// The fields are checked in the order height, inches, weight, and only the first one out of range
// is reported. In imperial units the height is named with " [ft]", because its label holds the
// unit of the whole height.
bool TEditPersonForm::NumbersInRange() {
    const std::string height = platform::LoadStr(6105);
    const std::pair<CKyrRangeSpinBox*, std::string> fields[] = {
        {HeightUpDown, SIUnits ? S(HeightLabel->text()) : height + " [ft]"},
        {InchUpDown, height + " [in]"},
        {WeightUpDown, S(WeightLabel->text())}};
    for (const auto& [box, name] : fields) {
        // A hidden box is skipped, so the inch box is never checked in metric units.
        if (box->isHidden() || box->InRange()) continue;
        platform::MessageBox(box->RangeMessage(name), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Information);
        // Focusing and selecting the text lets the user type over the rejected value at once.
        box->setFocus();
        box->selectAll();
        return false;
    }
    return true;
}
