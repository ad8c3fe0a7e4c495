/*
 * Runs the dialog in which one test is typed in by hand, as a passive view of CKyrManualEntryCtrl.
 * The constructor builds two group boxes: the editable inputs, and the computed values, which the
 * user cannot edit. Each button, date change and filtered key goes to the controller as a
 * ManualInputs or ManualDerived snapshot read from the widgets. The controller answers through the
 * ManualEntryView methods: it fills the fields, locks the inputs for saving, runs the save dialog
 * and closes the form. The snapshot taken in ShowInputs lets closing tell whether anything was
 * typed since.
 */
#include "measure/TManualDataInputForm.h"

#include "measure/TSaveTestForm.h"
#include "platform/StringTable.h"
#include "widgets/DateField.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

using platform::LoadStr;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Days since 30 December 1899.
constexpr qint64 kJulianDayOf18991230 = 2415019;

QDateTime ToQDateTime(platform::TDateTime dt) {
    const double day = std::floor(dt);
    const QDate date = QDate::fromJulianDay(kJulianDayOf18991230 + static_cast<qint64>(day));
    return {date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround((dt - day) * 86400000.0)) % 86400000)};
}

// Gives whole days only, with no time of day. The time goes separately through TimePicker in
// Inputs.
platform::TDateTime FromQDate(const QDate& date) {
    return static_cast<double>(date.toJulianDay() - kJulianDayOf18991230);
}

// The default length of 32767 is the QLineEdit default, so only the callers that pass a length
// limit their edit.
QLineEdit* Edit(const char* name, int maxLength = 32767, const char* placeholder = "") {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setPlaceholderText(QString::fromLatin1(placeholder));
    return e;
}

QLabel* Label(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

TManualDataInputForm::TManualDataInputForm(CKyrBDataManager* dataManager, CKyrPerson* person, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("ManualDataInputForm"));
    setMinimumWidth(317);
    // The controller is made before any widget. Its Caption is read at once, so the controller
    // must not need the widgets while it is being built.
    Ctrl = std::make_unique<measure::CKyrManualEntryCtrl>(*this, *dataManager, *person);
    setWindowTitle(Q(Ctrl->Caption()));

    GroupBox1 = new QGroupBox(QString::fromUtf8("Benötigte Eingabefelder"));
    auto* body = new QGroupBox(QString::fromUtf8("Körpertyp"));
    StandardRadio = new QRadioButton(QStringLiteral("Standard"));
    AthleticRadio = new QRadioButton(QStringLiteral("Athletisch"));
    auto* bl = new QHBoxLayout(body);
    bl->addWidget(StandardRadio);
    bl->addWidget(AthleticRadio);
    auto* gender = new QGroupBox(QStringLiteral("Geschlecht"));
    gender->setEnabled(false);  // the person's own
    MaleRadio = new QRadioButton(QStringLiteral("Mann"));
    FemaleRadio = new QRadioButton(QStringLiteral("Frau"));
    auto* gl = new QHBoxLayout(gender);
    gl->addWidget(MaleRadio);
    gl->addWidget(FemaleRadio);
    // Fat takes at most 4 characters; weight, waist and hip take 5.
    FatEdit = Edit("FatEdit", 4);
    AgeEdit = Edit("AgeEdit");
    AgeEdit->setReadOnly(true);
    AgeEdit->setEnabled(false);
    WeightEdit = Edit("WeightEdit", 5);
    HeightEdit = new QSpinBox;
    HeightEdit->setObjectName(QStringLiteral("HeightEdit"));
    HeightEdit2 = new QSpinBox;
    HeightEdit2->setObjectName(QStringLiteral("HeightEdit2"));
    DatePicker = new DateField;
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    TimePicker = new QTimeEdit;
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    WaistEdit = Edit("WaistEdit", 5);
    HipEdit = Edit("HipEdit", 5);
    AgeLabel = Label("AgeLabel");
    FatLabel = Label("FatLabel");
    WeightLabel = Label("WeightLabel");
    HeightLabel = Label("HeightLabel");
    WaistLabel = Label("WaistLabel");
    WaistLabel->setText(QStringLiteral("Brustumfang (cm)"));
    HipLabel = Label("HipLabel");
    HipLabel->setText(QString::fromUtf8("Hüftumfang (cm)"));
    auto* heights = new QHBoxLayout;
    heights->addWidget(HeightEdit);
    heights->addWidget(HeightEdit2);
    auto* il = new QFormLayout(GroupBox1);
    auto* choices = new QHBoxLayout;
    choices->addWidget(body);
    choices->addWidget(gender);
    il->addRow(choices);
    il->addRow(FatLabel, FatEdit);
    il->addRow(AgeLabel, AgeEdit);
    il->addRow(WeightLabel, WeightEdit);
    il->addRow(HeightLabel, heights);
    il->addRow(QStringLiteral("Testdatum"), DatePicker);
    il->addRow(QStringLiteral("Testzeitpunkt"), TimePicker);
    il->addRow(new QLabel(QString::fromUtf8("Alternativ | Brust-Hüftverhältnis")));
    il->addRow(WaistLabel, WaistEdit);
    il->addRow(HipLabel, HipEdit);

    GroupBox2 = new QGroupBox(QString::fromUtf8("Automatisch ausgefüllte felder"));
    GroupBox2->setEnabled(false);
    FFMEdit = Edit("FFMEdit", 32767, "###.#");
    FMEdit = Edit("FMEdit", 32767, "###.#");
    TBWEdit = Edit("TBWEdit", 32767, "###.#");
    BMIEdit = Edit("BMIEdit", 32767, "##.#");
    BMREdit = Edit("BMREdit", 32767, "####");
    WHREdit = Edit("WHREdit", 32767, "#.##");
    FFMLabel = Label("FFMLabel");
    FMLabel = Label("FMLabel");
    TBWLabel = Label("TBWLabel");
    BMILabel = Label("BMILabel");
    auto* dl = new QGridLayout(GroupBox2);
    dl->addWidget(FFMLabel, 0, 0);
    dl->addWidget(FFMEdit, 0, 1);
    dl->addWidget(FMLabel, 0, 2);
    dl->addWidget(FMEdit, 0, 3);
    dl->addWidget(TBWLabel, 1, 0);
    dl->addWidget(TBWEdit, 1, 1);
    dl->addWidget(BMILabel, 1, 2);
    dl->addWidget(BMIEdit, 1, 3);
    dl->addWidget(new QLabel(QStringLiteral("BMR (kcal)")), 2, 0);
    dl->addWidget(BMREdit, 2, 1);
    dl->addWidget(new QLabel(QStringLiteral("WHR")), 2, 2);
    dl->addWidget(WHREdit, 2, 3);

    SaveBitBtn = new QPushButton(QStringLiteral("Speichern"));
    SaveBitBtn->setObjectName(QStringLiteral("SaveBitBtn"));
    ContinueBitBtn = new QPushButton(QStringLiteral("Fortsetzen >>"));
    ContinueBitBtn->setObjectName(QStringLiteral("ContinueBitBtn"));
    BitBtn2 = new QPushButton(QStringLiteral("Abbrechen"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveBitBtn);
    buttons->addWidget(ContinueBitBtn);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // as large as the fonts need, not resizable
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);

    // These four edits pass every key through eventFilter, where AcceptsKey can refuse it.
    for (QLineEdit* e : {WeightEdit, FatEdit, WaistEdit, HipEdit}) e->installEventFilter(this);
    measure::CKyrManualEntryCtrl* ctrl = Ctrl.get();
    connect(ContinueBitBtn, &QPushButton::clicked, this, [this, ctrl] {
        // An incomplete date forwards nothing, so the click is simply ignored.
        if (DatePicker->CheckComplete()) ctrl->ContinueClicked(Inputs());
    });
    // Saving hands over the inputs and the computed values as they stand in the edits.
    connect(SaveBitBtn, &QPushButton::clicked, this, [this, ctrl] { ctrl->SaveClicked(Inputs(), Derived()); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Each date change recomputes the age text from the new date, taken as a whole day count.
    connect(DatePicker, &DateField::dateChanged, this,
            [this, ctrl](const QDate& d) { AgeEdit->setText(Q(ctrl->AgeText(FromQDate(d)))); });
    // Sets the unit labels and spin box ranges before ResetForm. That way the first values shown
    // are clamped to the right range.
    SetUnitLabels();
    // Runs last, after every widget, range and connection is in place.
    Ctrl->ResetForm();
}

TManualDataInputForm::~TManualDataInputForm() = default;

// Metric height uses one spin box from 120 to 250. Imperial uses two, from 4 to 7 and from 0 to
// 11. Waist and hip labels are replaced only for imperial; metric keeps the "(cm)" texts from the
// constructor.
void TManualDataInputForm::SetUnitLabels() {
    const bool metric = Ctrl->Metric();
    AgeLabel->setText(Q(LoadStr(7003) + " (" + LoadStr(7023) + ")"));
    FatLabel->setText(Q(LoadStr(7004) + " (%)"));
    BMILabel->setText(Q(LoadStr(7005)));
    WeightLabel->setText(Q(LoadStr(7007) + " (" + LoadStr(metric ? 7027 : 7029) + ")"));
    HeightLabel->setText(Q(LoadStr(7008) + " (" + LoadStr(metric ? 7028 : 7030) + ")"));
    FFMLabel->setText(Q(LoadStr(7009)));
    FMLabel->setText(Q(LoadStr(7010)));
    TBWLabel->setText(Q(LoadStr(7011)));
    HeightEdit2->setVisible(!metric);
    if (metric) {
        HeightEdit->setRange(120, 250);
    } else {
        HeightEdit->setRange(4, 7);
        HeightEdit2->setRange(0, 11);
        WaistLabel->setText(Q(LoadStr(7013) + " (" + LoadStr(7179) + ")"));
        HipLabel->setText(Q(LoadStr(7014) + " (" + LoadStr(7179) + ")"));
    }
}

void TManualDataInputForm::ShowInputs(const measure::ManualInputs& in) {
    // Body type 0 checks Standard and 1 checks Athletic. Any other value checks neither.
    StandardRadio->setChecked(in.BodyType == 0);
    AthleticRadio->setChecked(in.BodyType == 1);
    MaleRadio->setChecked(in.Sex == "M");
    FemaleRadio->setChecked(in.Sex == "F");
    const QDateTime when = ToQDateTime(in.Date);
    DatePicker->setDate(when.date());
    TimePicker->setTime(ToQDateTime(in.Time).time());
    AgeEdit->setText(Q(in.Age));
    FatEdit->setText(Q(in.Fat));
    WeightEdit->setText(Q(in.Weight));
    // A height that is not a number becomes 0, and setValue clamps it to the range minimum: 120
    // when metric, 4 imperial.
    HeightEdit->setValue(QString::fromStdString(in.Height).toInt());
    HeightEdit2->setValue(QString::fromStdString(in.Height2).toInt());
    WaistEdit->setText(Q(in.Waist));
    HipEdit->setText(Q(in.Hip));
    // Clears the computed fields with a default ManualDerived, so values from earlier inputs are
    // not shown.
    ShowDerived({});
    // This snapshot is what reject compares against to tell whether anything changed.
    shown_ = Inputs();
}

void TManualDataInputForm::ShowDerived(const measure::ManualDerived& d) {
    FMEdit->setText(Q(d.FatMass));
    FFMEdit->setText(Q(d.FFM));
    BMIEdit->setText(Q(d.BMI));
    TBWEdit->setText(Q(d.TBW));
    BMREdit->setText(Q(d.BMR));
    WHREdit->setText(Q(d.WHR));
}

// The focus goes with the step, never to "Abbrechen": Return moves forward.
void TManualDataInputForm::SetInputsLocked(bool locked) {
    // Locked means the inputs are done: only Save works and is the default button. Unlocked, only
    // Continue works.
    SaveBitBtn->setEnabled(locked);
    SaveBitBtn->setDefault(locked);
    ContinueBitBtn->setEnabled(!locked);
    ContinueBitBtn->setDefault(!locked);
    GroupBox1->setEnabled(!locked);
    if (locked)
        SaveBitBtn->setFocus();
    else
        FatEdit->setFocus();
}

// Passes the controller whether the current inputs differ from the last ones shown. The controller
// decides whether to ask and whether to close.
void TManualDataInputForm::reject() { Ctrl->CloseClicked(Inputs() != shown_); }

measure::ManualInputs TManualDataInputForm::Inputs() const {
    measure::ManualInputs in;
    // -1 when neither radio button is checked; Sex is then empty as well.
    in.BodyType = StandardRadio->isChecked() ? 0 : AthleticRadio->isChecked() ? 1 : -1;
    in.Sex = MaleRadio->isChecked() ? "M" : FemaleRadio->isChecked() ? "F" : "";
    in.Date = FromQDate(DatePicker->date());
    // Stores the time as a fraction of a day, so 12:00:00 gives 0.5.
    in.Time = TimePicker->time().msecsSinceStartOfDay() / 86400000.0;
    in.Age = S(AgeEdit->text());
    in.Fat = S(FatEdit->text());
    in.Weight = S(WeightEdit->text());
    in.Height = S(HeightEdit->cleanText());
    // isVisible is false until the dialog itself is shown. The Metric test keeps the imperial
    // second height before that. Metric inputs always carry no second height.
    in.Height2 = HeightEdit2->isVisible() || !Ctrl->Metric() ? S(HeightEdit2->cleanText()) : "";
    in.Waist = S(WaistEdit->text());
    in.Hip = S(HipEdit->text());
    return in;
}

// The brace order must match the field order of ManualDerived, while ShowDerived assigns the
// fields by name.
measure::ManualDerived TManualDataInputForm::Derived() const {
    return {S(FMEdit->text()), S(FFMEdit->text()), S(BMIEdit->text()),
            S(TBWEdit->text()), S(BMREdit->text()), S(WHREdit->text())};
}

bool TManualDataInputForm::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters and backspace are checked. Arrows, Delete, Return and
        // the like pass unfiltered.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == QChar('\b'))) {
            // Passes single as true for the weight and fat edits and false for waist and hip.
            const bool single = edit == WeightEdit || edit == FatEdit;
            // Any non-ASCII character reaches AcceptsKey as '?'.
            const char key = text[0].unicode() < 128 ? static_cast<char>(text[0].unicode()) : '?';
            if (!measure::AcceptsKey(S(edit->text()), key, single)) {
                QApplication::beep();
                // Returning true swallows the refused key after the beep.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TManualDataInputForm::RunSaveDialog(measure::SaveEntries& entries) { return TSaveTestForm::Run(this, entries); }

// Calls done directly, not reject, so closing does not go back to the controller's CloseClicked.
void TManualDataInputForm::CloseDialog() { done(Ctrl->Saved() ? QDialog::Accepted : QDialog::Rejected); }
