/*
 * Runs the three-step body composition test dialog as a view of CKyrTestCtrl. A QStackedWidget
 * holds the guidelines, the settings and the measuring pages. Continue sends the settings read
 * from the page widgets to the controller, and the controller drives everything else through the
 * view methods. Those methods switch pages, fill labels, ports and result rows, start the 250 ms
 * measuring timer, beep and close. Esc and Close both go through the controller until CloseDialog
 * has run.
 */
#include "measure/TTestForm.h"

#include "measure/BeepPlayer.h"
#include "measure/TSaveTestForm.h"
#include "model/Settings.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using platform::LoadStr;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// AlignVCenter is always added to the requested horizontal alignment. Word wrap lets long texts
// break inside the fixed-size form.
QLabel* Text(const char* text, bool bold = false, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setWordWrap(true);
    if (bold) label->setStyleSheet(QStringLiteral("font-weight: bold"));
    return label;
}

QToolButton* SmallButton(const char* name, const char* text) {
    auto* b = Named(new QToolButton, name);
    b->setText(QString::fromLatin1(text));
    b->setFixedSize(22, 22);
    return b;
}

}  // namespace

TTestForm::TTestForm(CKyrBDataManager* dataManager, CKyrPerson* person, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TestForm"));
    setWindowTitle(QString::fromUtf8("Körperzusammensetzungstest"));
    // No close box: "Schließen" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fixed size: the pages and the silhouette are laid out for 700 by 401.
    setFixedSize(700, 401);
    Ctrl = std::make_unique<measure::CKyrTestCtrl>(*this, *dataManager, *person);
    Beeps = new BeepPlayer(this);
    MeasureTimer = new QTimer(this);
    MeasureTimer->setInterval(250);

    SilhuetImage = Named(new QLabel, "SilhuetImage");
    SilhuetImage->setFixedWidth(176);
    // The silhouette is an SVG chosen by the brand resource name and drawn at 176 by 337.
    SilhuetImage->setPixmap(QIcon(Q(":/icons/" + Settings::GetBrandResourceName("IDI_SILHUET") + ".svg"))
                                .pixmap(176, 337));
    Pages = Named(new QStackedWidget, "Pages");
    // Building the pages creates the buttons and combo boxes used below. The connects and the
    // settings that follow need those pointers to exist.
    Pages->addWidget(Step0Panel = BuildGuidelinesPage());
    Pages->addWidget(Step1Panel = BuildSettingsPage());
    Pages->addWidget(Step2Panel = BuildMeasuringPage());
    auto* back = Named(new QWidget, "BackPanel");
    auto* backLayout = new QHBoxLayout(back);
    backLayout->setContentsMargins(4, 4, 4, 0);
    backLayout->addWidget(SilhuetImage);
    backLayout->addWidget(Pages, 1);

    ContinueBitBtn = Named(new QPushButton(QStringLiteral("Fortfahren")), "ContinueBitBtn");
    ContinueBitBtn->setDefault(true);
    CloseBitBtn = Named(new QPushButton(QString::fromUtf8("Schließen")), "CloseBitBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ContinueBitBtn);
    buttons->addWidget(CloseBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(back, 1);
    layout->addLayout(buttons);

    measure::CKyrTestCtrl* ctrl = Ctrl.get();
    // Continue always sends a fresh snapshot of the settings page, whatever step is shown.
    connect(ContinueBitBtn, &QPushButton::clicked, this, [this, ctrl] { ctrl->ContinueClicked(Inputs()); });
    connect(CloseBitBtn, &QPushButton::clicked, this, [ctrl] { ctrl->CloseClicked(); });
    connect(PlusSpeedButton, &QToolButton::clicked, this, [ctrl] { ctrl->PlusClicked(); });
    connect(MinusSpeedButton, &QToolButton::clicked, this, [ctrl] { ctrl->MinusClicked(); });
    connect(GramPlusSpeedButton, &QToolButton::clicked, this, [ctrl] { ctrl->HalfPlusClicked(); });
    connect(GramMinusSpeedButton, &QToolButton::clicked, this, [ctrl] { ctrl->HalfMinusClicked(); });
    // Each 250 ms tick lets the controller poll the measurement.
    connect(MeasureTimer, &QTimer::timeout, this, [ctrl] { ctrl->MeasureTimerTick(); });

    // Fills the control list from the controller. Inputs sends the chosen index, not the text.
    for (const auto& mode : Ctrl->ControlModes()) ControlComboBox->addItem(Q(mode));
    AsianCheckBox->setVisible(Ctrl->AsianVisible());
    // Imperial hides the half-unit digit, its separator and its buttons, leaving only the whole
    // clothes weight.
    if (!Ctrl->Metric()) {
        TestSpecificLabel->setText(Q(LoadStr(7183)));
        KgLabel->setText(Q(LoadStr(7029)));
        for (QWidget* w : {static_cast<QWidget*>(DotLabel), static_cast<QWidget*>(GramStaticText),
                           static_cast<QWidget*>(GramMinusSpeedButton), static_cast<QWidget*>(GramPlusSpeedButton)})
            w->hide();
        WaistLabel->setText(Q(LoadStr(7013) + " (" + LoadStr(7180) + ")"));
        HipLabel->setText(Q(LoadStr(7014) + " (" + LoadStr(7180) + ")"));
    }
    // Runs last, once every widget and connection exists.
    Ctrl->Begin();
}

// The thread is ended before the form's parts go.
TTestForm::~TTestForm() {
    // Stops the timer first, so no tick reaches a controller that is being destroyed.
    MeasureTimer->stop();
    // Shows the wait cursor while the controller is destroyed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Ctrl.reset();
    QApplication::restoreOverrideCursor();
}

QWidget* TTestForm::BuildGuidelinesPage() {
    auto* page = Named(new QWidget, "Step0Panel");
    auto* l = new QVBoxLayout(page);
    l->addWidget(Named(Text("VOLLSTÄNDIGES PROTOKOLL", true, Qt::AlignHCenter), "ProtocolLabel"));
    for (const char* t : {"WENN SIE EINEN HERZSCHRITTMACHER OD. ÄHNLICHES HABEN", "MEDIZINPRODUKT. NICHT BENUTZEN",
                          "VAVOVU KÖRPANALYSE."})
        l->addWidget(Text(t, true, Qt::AlignHCenter));
    l->addSpacing(12);
    l->addWidget(Text("RICHTLINIEN FÜR EINE GENAUE MESSUNG", true));
    for (const char* t : {"Bitte kein Alkohol 48 h vor dem Test trinken",
                          "Bitte kein intensives Training 12 h vor dem Test absolvieren",
                          "Bitte 4 Stunden vor dem Test nichts Essen und Trinken", "Blase 30 min vor dem Test entleeren",
                          "Bitte keine Diuretika 7 Tage vor dem Test einnehmen"})
        l->addWidget(Text((std::string("•  ") + t).c_str()));
    l->addStretch(1);
    return page;
}

QWidget* TTestForm::BuildClothesBox() {
    auto* box = Named(new QGroupBox(QStringLiteral("Spezifische Testinformationen ")), "TestGroupBox");
    TestSpecificLabel = Named(Text("Angaben über Zusatzgewicht in 0,5 kg (Kleidung etc.)"), "TestSpecificLabel");
    WeightStaticText = Named(new QLabel(QStringLiteral("1")), "WeightStaticText");
    DotLabel = Named(new QLabel(QStringLiteral(",")), "DotLabel");
    GramStaticText = Named(new QLabel(QStringLiteral("0")), "GramStaticText");
    KgLabel = Named(new QLabel(QStringLiteral("kg")), "KgLabel");
    PlusSpeedButton = SmallButton("PlusSpeedButton", "+");
    MinusSpeedButton = SmallButton("MinusSpeedButton", "-");
    GramPlusSpeedButton = SmallButton("GramPlusSpeedButton", "+");
    GramMinusSpeedButton = SmallButton("GramMinusSpeedButton", "-");
    auto* row = new QHBoxLayout;
    // Minus, value and plus for the whole part, then the separator, then minus, value and plus for
    // the half part.
    for (QWidget* w : std::initializer_list<QWidget*>{MinusSpeedButton, WeightStaticText, PlusSpeedButton, DotLabel,
                                                      GramMinusSpeedButton, GramStaticText, GramPlusSpeedButton, KgLabel})
        row->addWidget(w);
    row->addStretch(1);
    auto* l = new QVBoxLayout(box);
    l->addWidget(TestSpecificLabel);
    l->addLayout(row);
    return box;
}

QWidget* TTestForm::BuildSettingsPage() {
    auto* page = Named(new QWidget, "Step1Panel");
    auto* personBox = Named(new QGroupBox(QStringLiteral("Person")), "GroupBox1");
    NameLabel = Named(new QLabel, "NameLabel");
    AgeLabel = Named(new QLabel, "AgeLabel");
    HeightTitleLabel = Named(new QLabel(QString::fromUtf8("Größe:")), "HeightTitleLabel");
    HeightLabel = Named(new QLabel, "HeightLabel");
    AsianCheckBox = Named(new QCheckBox(QStringLiteral("Asiatische Abstammung")), "AsianCheckBox");
    BodyComboBox = Named(new QComboBox, "BodyComboBox");
    BodyComboBox->addItems({QStringLiteral("Standard"), QStringLiteral("Athletisch")});
    WaistLabel = Named(new QLabel(QStringLiteral("Brust (cm):")), "WaistLabel");
    HipLabel = Named(new QLabel(QString::fromUtf8("Hüfte (cm):")), "HipLabel");
    // Both edits start with "NA"; Inputs sends whatever text they hold.
    WaistEdit = Named(new QLineEdit(QStringLiteral("NA")), "WaistEdit");
    HipEdit = Named(new QLineEdit(QStringLiteral("NA")), "HipEdit");
    auto* pl = new QFormLayout(personBox);
    pl->addRow(NameLabel);
    pl->addRow(AgeLabel);
    pl->addRow(HeightTitleLabel, HeightLabel);
    pl->addRow(AsianCheckBox);
    pl->addRow(Named(new QLabel(QStringLiteral("Körpertyp:")), "BodyLabel"), BodyComboBox);
    pl->addRow(Text("Brust-Hüft Verhältnis (Optional)"));
    pl->addRow(WaistLabel, WaistEdit);
    pl->addRow(HipLabel, HipEdit);

    auto* deviceBox = Named(new QGroupBox(QString::fromUtf8("Körperanalyse")), "GroupBox2");
    ModelLabel = Named(new QLabel, "ModelLabel");
    COMComboBox = Named(new QComboBox, "COMComboBox");
    COMComboBox->setEditable(true);  // a port the search does not know may be typed
    COMComboBox->setInsertPolicy(QComboBox::NoInsert);
    ControlComboBox = Named(new QComboBox, "ControlComboBox");
    auto* dl = new QFormLayout(deviceBox);
    dl->addRow(QStringLiteral("Model:"), ModelLabel);
    dl->addRow(QStringLiteral("Kommunikationskanal:"), COMComboBox);
    dl->addRow(QStringLiteral("Steuerung:"), ControlComboBox);

    auto* right = new QVBoxLayout;
    right->addWidget(BuildClothesBox());
    right->addWidget(deviceBox);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addWidget(personBox, 1);
    columns->addLayout(right, 1);
    auto* l = new QVBoxLayout(page);
    l->addWidget(Text("TESTEINSTELLUNGEN", true));
    l->addWidget(Text("Bitte prüfen Sie die Angaben zur Person und stellen Sie den Test ein."));
    l->addLayout(columns, 1);
    return page;
}

QWidget* TTestForm::BuildMeasuringPage() {
    auto* page = Named(new QWidget, "Step2Panel");
    Label26 = Named(Text("SENDE DATEN...", true, Qt::AlignHCenter), "Label26");
    MeasureAnimate = Named(new QProgressBar, "MeasureAnimate");
    // A range of 0 to 0 makes the bar run as a busy indicator.
    MeasureAnimate->setRange(0, 0);  // busy
    MeasureAnimate->setTextVisible(false);
    MeasureAnimate->setFixedHeight(12);
    auto* l = new QVBoxLayout(page);
    l->addWidget(Label26);
    l->addWidget(MeasureAnimate);
    // Builds one row widget for each ResultRowIndex entry, in that order. ShowResults matches rows
    // by index.
    for (int i = 0; i < measure::RowCount; ++i) {
        auto* row = new QWidget;
        // Row and value names count from 1, so index 0 is ResultRow1 and Result1Label.
        row->setObjectName(QStringLiteral("ResultRow%1").arg(i + 1));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(40, 0, 40, 0);
        auto* caption = new QLabel;
        auto* value = new QLabel;
        value->setObjectName(QStringLiteral("Result%1Label").arg(i + 1));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("font-weight: bold"));
        auto* unit = new QLabel;
        unit->setFixedWidth(40);
        // The order of these addWidget calls makes caption, value and unit the row's direct
        // children in that order. ShowResults depends on that order.
        rl->addWidget(caption, 2);
        rl->addWidget(value, 1);
        rl->addWidget(unit);
        l->addWidget(row);
        ResultRows.push_back(row);
    }
    l->addStretch(1);
    return page;
}

measure::TestSettingsInputs TTestForm::Inputs() const {
    measure::TestSettingsInputs in;
    in.Waist = WaistEdit->text().toStdString();
    in.Hip = HipEdit->text().toStdString();
    in.Asian = AsianCheckBox->isChecked();
    in.BodyType = BodyComboBox->currentIndex();
    in.ControlIndex = ControlComboBox->currentIndex();
    // Trimmed, because the port box is editable and may hold typed spaces.
    in.Port = COMComboBox->currentText().trimmed().toStdString();
    return in;
}

void TTestForm::ShowStep(int step) {
    // A step outside 0 to 2 keeps the current page but still repaints.
    if (step >= 0 && step <= 2) Pages->setCurrentIndex(step);
    // Shows the busy bar again, since ShowResults may have hidden it after an earlier result.
    if (step == 2) MeasureAnimate->show();
    // The page is painted before the work that follows it.
    Pages->repaint();
    QApplication::processEvents();
}

void TTestForm::ShowPerson(const measure::PersonLabels& p) {
    NameLabel->setText(Q(p.Name));
    AgeLabel->setText(Q(p.Age));
    HeightTitleLabel->setText(Q(p.HeightTitle));
    HeightLabel->setText(Q(p.Height));
    ModelLabel->setText(Q(p.Model));
}

void TTestForm::ShowPorts(const std::vector<std::string>& ports, int selected) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    COMComboBox->clear();
    for (const auto& port : ports) COMComboBox->addItem(Q(port));
    // An index of -1 selects no port. The editable text then starts empty.
    COMComboBox->setCurrentIndex(selected);
    QApplication::restoreOverrideCursor();
}

void TTestForm::ShowClothesWeight(const std::string& whole, const std::string& half) {
    WeightStaticText->setText(Q(whole));
    GramStaticText->setText(Q(half));
}

void TTestForm::SetStatusText(const std::string& text) { Label26->setText(Q(text)); }

void TTestForm::ShowResults(const std::vector<measure::ResultRow>& rows, bool measured) {
    // Stops at the shorter of the two lists, so extra rows on either side are left as they were.
    for (std::size_t i = 0; i < rows.size() && i < ResultRows.size(); ++i) {
        // Takes labels 0, 1 and 2 as caption, value and unit, in the order the row was built.
        const auto labels = ResultRows[i]->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        labels[0]->setText(Q(rows[i].caption));
        labels[1]->setText(Q(rows[i].value));
        labels[2]->setText(Q(rows[i].unit));
        // The layout skips hidden rows, so the rows below move up instead of leaving a gap.
        ResultRows[i]->setVisible(rows[i].visible);
    }
    // A measured result stops the busy bar; waiting rows leave it running.
    if (measured) MeasureAnimate->hide();
}

// Disabled, the button hands its focus on to "Schließen"; enabled again (the
// result is in) it takes it back, so Return saves rather than asks to close.
void TTestForm::SetContinueButton(bool enabled, const std::string& caption) {
    ContinueBitBtn->setEnabled(enabled);
    ContinueBitBtn->setText(Q(caption));
    if (enabled) ContinueBitBtn->setFocus();
}

void TTestForm::SetMeasureTimer(bool running) {
    if (running)
        MeasureTimer->start();
    else
        MeasureTimer->stop();
}

void TTestForm::PlayBeep(measure::Beep beep) { Beeps->Play(beep); }

bool TTestForm::RunSaveDialog(measure::SaveEntries& entries) { return TSaveTestForm::Run(this, entries); }

void TTestForm::CloseDialog() {
    // From here on reject closes the dialog directly instead of asking the controller again.
    closing_ = true;
    done(Ctrl->Saved() ? QDialog::Accepted : QDialog::Rejected);
}

// Esc lands here because there is no close box. Until CloseDialog has run, it is handled as a
// click on "Schließen".
void TTestForm::reject() {
    if (closing_)
        QDialog::reject();
    else
        Ctrl->CloseClicked();
}
