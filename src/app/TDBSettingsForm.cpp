#include "app/TDBSettingsForm.h"

#include "app/DesktopOpener.h"
#include "app/PasswordPrompt.h"
#include "app/SettingsSaving.h"
#include "app/TFKyrSelectDirectoryForm.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/DBLMapper.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SerialPort.h"
#include "platform/StringTable.h"
#include "web/link/CKyrHTTP.h"
#include "web/link/ServiceAddress.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <ranges>
#include <cmath>

using platform::LoadStr;

namespace {

struct PrintItem {
    const char* caption;
    bool Settings::*field;
};
// The values printed on reports, in the order of the page.
const PrintItem kPrintItems[] = {
    {"Gewicht", &Settings::PrintWeight},
    {"Körperfett", &Settings::PrintBodyFat},
    {"Fettmasse", &Settings::PrintFatMass},
    {"Fettfreie Masse", &Settings::PrintFatFreeMass},
    {"TBW", &Settings::PrintTBW},
    {"BMI", &Settings::PrintBMI},
    {"BMR", &Settings::PrintBMR},
    {"Impedanz", &Settings::PrintImpedance},
    {"Viszerales Fett", &Settings::PrintVisceralFat},
    {"Metabolisches Alter", &Settings::PrintMetabolicAge},
    {"Knochenmasse", &Settings::PrintBoneMass},
    {"Brust-Hüft Verhältnis", &Settings::PrintWaistHipRatio},
    {"ECW / ICW", &Settings::PrintECWICW},
    {"Muskelmasse", &Settings::PrintMuscleMass},
    {"Rohrer's Index", &Settings::PrintRohrersIndex},
    {"Segmentale Ergebnisse", &Settings::PrintSegmentals}};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QString SelectedText(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentText() : QString();
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

QLabel* NoteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    return label;
}

QString LogoFolder() { return Q((platform::LogoDir() / "").string()); }

}  // namespace

TDBSettingsForm::TDBSettingsForm(Settings& settings, CaKyrDatabase* database,
                                 PasswordPrompt& passwords, QWidget* owner, PortLister ports)
    : QDialog(owner), settings_(settings), database_(database), passwords_(passwords),
      ports_(ports ? std::move(ports) : PortLister(SystemPorts)) {
    setWindowTitle("Programm Einstellungen");
    setWindowIcon(QApplication::windowIcon());
    QFont tahoma("DejaVu Sans");
    tahoma.setPointSize(8);
    setFont(tahoma);

    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(BuildCompanyPage(), "Firma");
    PageControl1->addTab(BuildUnitsPage(), "Einheiten");
    PageControl1->addTab(BuildPersonsPage(), "Personen");
    PageControl1->addTab(BuildDevicePage(), QString::fromUtf8("Messgerät"));
    PageControl1->addTab(BuildBackupPage(), "Sicherung");
    PageControl1->addTab(BuildPrintPage(), "Gedruckte Werte");
    PageControl1->addTab(BuildPrintoutsPage(), "Ausdrucke");
    PageControl1->addTab(BuildEncryptionPage(), QString::fromUtf8("Datenbankverschlüsselung"));
    PageControl1->addTab(BuildQuorvexPage(), "KYR Quorvex");
    PageControl1->setCurrentIndex(0);
    BuildPageList();

    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Abbrechen", this);
    connect(BitBtn1, &QPushButton::clicked, this, &TDBSettingsForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* pages = new QHBoxLayout;
    pages->addWidget(PageList);
    pages->addWidget(PageControl1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
    resize(860, 380);

    FillPages();
    ShowEncryptionState();
}

// The page titles do not fit in one row of tabs at the dialog's size: they are
// listed one under the other beside the page, each always in sight.
void TDBSettingsForm::BuildPageList() {
    PageList = new QListWidget(this);
    PageList->setObjectName("PageList");
    for (int i = 0; i < PageControl1->count(); ++i) PageList->addItem(PageControl1->tabText(i));
    PageList->setCurrentRow(PageControl1->currentIndex());
    PageList->setFixedWidth(PageList->sizeHintForColumn(0) + 2 * PageList->frameWidth() + 16);
    PageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PageControl1->tabBar()->hide();
    connect(PageList, &QListWidget::currentRowChanged, PageControl1, &QTabWidget::setCurrentIndex);
    connect(PageControl1, &QTabWidget::currentChanged, PageList, [this](int page) { PageList->setCurrentRow(page); });
}

QWidget* TDBSettingsForm::BuildCompanyPage() {
    auto* page = new QWidget;
    auto* company = new QGroupBox("Firmeninformation", page);
    auto* form = new QFormLayout(company);
    auto edit = [&](const char* label) {
        auto* e = new QLineEdit(company);
        form->addRow(QString::fromUtf8(label), e);
        return TypedText(e, QString::fromUtf8(label));
    };
    NameEdit = edit("Name:");
    AddressEdit = edit("Adresse:");
    PostalEdit = edit("Postleitzahl:");
    CityEdit = edit("Stadt:");
    CountryEdit = edit("Land:");
    TelephoneEdit = edit("Tel. Nr.:");
    WebpageEdit = edit("Webseite:");
    EMailEdit = edit("E-Mail:");

    PrintoutGroup = new QGroupBox(QString::fromUtf8("Logo für Ausdruck"), page);
    auto* logo = new QGridLayout(PrintoutGroup);
    logo->addWidget(new QLabel(QString::fromUtf8("Bevorzugte Bildgröße: 48"), PrintoutGroup), 0, 0, 1, 2);
    logo->addWidget(new QLabel("Bilderformat: PNG", PrintoutGroup), 1, 0, 1, 2);
    // "Ort:" and the folder start on one line, however many lines the folder takes.
    logo->addWidget(new QLabel("Ort: ", PrintoutGroup), 2, 0, Qt::AlignLeft | Qt::AlignTop);
    LogoLocationLabel = new QLabel(PrintoutGroup);
    LogoLocationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont underlined = LogoLocationLabel->font();
    underlined.setUnderline(true);
    LogoLocationLabel->setFont(underlined);
    LogoLocationLabel->setCursor(Qt::PointingHandCursor);
    LogoLocationLabel->setWordWrap(true);
    LogoLocationLabel->installEventFilter(this);
    logo->addWidget(LogoLocationLabel, 2, 1, Qt::AlignTop);
    logo->setColumnStretch(1, 1);
    LogoImage = new QLabel(PrintoutGroup);
    LogoImage->setFixedSize(249, 89);
    LogoImage->setAlignment(Qt::AlignCenter);
    LogoImage->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    logo->addWidget(LogoImage, 3, 0, 1, 2, Qt::AlignCenter);
    LogoComboBox = new QComboBox(PrintoutGroup);
    logo->addWidget(LogoComboBox, 4, 0, 1, 2);
    logo->setRowStretch(5, 1);  // the rows stay together at the top
    connect(LogoComboBox, &QComboBox::currentIndexChanged, this, &TDBSettingsForm::LogoComboBoxChange);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(company, 1);
    layout->addWidget(PrintoutGroup);
    return page;
}

QWidget* TDBSettingsForm::BuildUnitsPage() {
    auto* page = new QWidget;
    auto* box = new QGroupBox("Messeinheiten", page);
    auto* si = new QRadioButton("SI [Kilogramm, Meter]", box);
    auto* us = new QRadioButton("U.S. [pounds, feet, inches]", box);
    UnitsRadioGroup = new QButtonGroup(this);
    UnitsRadioGroup->addButton(si, 0);
    UnitsRadioGroup->addButton(us, 1);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(si);
    inner->addWidget(us);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget* TDBSettingsForm::BuildPersonsPage() {
    auto* page = new QWidget;
    CountryComboBox = new QComboBox(page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Voreingestelltes Land in Personenbearbeitungsfenster", page));
    layout->addWidget(CountryComboBox);
    layout->addStretch();
    return page;
}

QWidget* TDBSettingsForm::BuildDevicePage() {
    auto* page = new QWidget;
    // Any device path may be typed: the search cannot know every port.
    ComComboBox = new QComboBox(page);
    ComComboBox->setEditable(true);
    ComComboBox->setInsertPolicy(QComboBox::NoInsert);
    SmartFilterCheckBox = new QCheckBox("Smart Filter", page);
    SmartFilterCheckBox->setChecked(true);
    ModelComboBox = new QComboBox(page);
    const QString portLabel = QString::fromUtf8("COM-port auswählen:");
    TypedText(ComComboBox->lineEdit(), portLabel);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(portLabel, page), 0, 0);
    layout->addWidget(ComComboBox, 0, 1);
    layout->addWidget(SmartFilterCheckBox, 0, 2);
    layout->addWidget(new QLabel(QString::fromUtf8("Verfügbare serielle Schnittstellen sind automatisch aufgeführt."), page), 1, 0, 1, 3);
    layout->addWidget(new QLabel(QString::fromUtf8("Wähle das verwendete Vavovu Modell :"), page), 2, 0);
    layout->addWidget(ModelComboBox, 2, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    return page;
}

QWidget* TDBSettingsForm::BuildBackupPage() {
    auto* page = new QWidget;
    backupDestinationEdit = new QLineEdit(page);
    dirButton = new QPushButton("...", page);
    dirButton->setFixedWidth(30);
    connect(dirButton, &QPushButton::clicked, this, &TDBSettingsForm::dirButtonClick);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel("Sicherungsort:", page), 0, 0, 1, 2);
    layout->addWidget(backupDestinationEdit, 1, 0);
    layout->addWidget(dirButton, 1, 1);
    layout->setRowStretch(2, 1);
    return page;
}

QWidget* TDBSettingsForm::BuildPrintPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    int n = 0;
    for (const PrintItem& item : kPrintItems) {
        auto* box = new QCheckBox(QString::fromUtf8(item.caption), page);
        PrintCheckBoxes.push_back(box);
        layout->addWidget(box, n % 8, n / 8);
        ++n;
    }
    layout->setRowStretch(8, 1);
    return page;
}

QWidget* TDBSettingsForm::BuildPrintoutsPage() {
    auto* page = new QWidget;
    VM810ReportCheckBox = new QCheckBox(
        QString::fromUtf8("Drucke VM-810 Testbericht auf ein Formular anstatt auf ein weißes Blatt Papier"), page);
    PrintResultsCheckBox =
        new QCheckBox(QString::fromUtf8("Drucke Ergebnisse auf ein Blatt wenn möglich"), page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(VM810ReportCheckBox);
    layout->addWidget(PrintResultsCheckBox);
    layout->addStretch();
    return page;
}

QWidget* TDBSettingsForm::BuildEncryptionPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8("Einstellungen zur Datenbankverschlüsselung."), page));
    NoEncRadioButton = new QRadioButton(QString::fromUtf8("Keine Verschlüsselung (voreingestellt)"), page);
    StdEncRadioButton = new QRadioButton(QString::fromUtf8("Standardverschlüsselung"), page);
    CustEncRadioButton = new QRadioButton(QString::fromUtf8("Individuelle Verschlüsselung"), page);
    NoEncRadioButton->setChecked(true);
    layout->addWidget(NoEncRadioButton);
    layout->addWidget(NoteLabel(QString::fromUtf8(
        "Jeder, der Zugriff auf die Datenbankdatei hat, kann die Daten lesen."), page));
    layout->addWidget(StdEncRadioButton);
    layout->addWidget(NoteLabel(QString::fromUtf8(
        "Die Datenbank wird mit dem Standardschlüssel der Software verschlüsselt. Jeder mit "
        "dieser Software kann die Datenbank lesen."), page));
    layout->addWidget(CustEncRadioButton);
    layout->addWidget(NoteLabel(QString::fromUtf8(
        "Die Datenbank wird mit Ihrem eigenen Passwort verschlüsselt. Nur wer das Passwort "
        "kennt, kann die Datenbank öffnen."), page));
    EncStateLabel = new QLabel(page);
    EncStateLabel->setObjectName("EncStateLabel");
    layout->addWidget(EncStateLabel);
    ApplyEncBtn = new QPushButton(QString::fromUtf8("Verschlüsselung beantragen"), page);
    ApplyEncBtn->setEnabled(database_ != nullptr);  // there is no database to change
    connect(ApplyEncBtn, &QPushButton::clicked, this, &TDBSettingsForm::ApplyEncBtnClick);
    layout->addWidget(ApplyEncBtn, 0, Qt::AlignLeft);
    layout->addWidget(BoldLabel(QString::fromUtf8(
        "Achtung: Wenn das Passwort verloren geht, kann niemand, auch nicht der Kundendienst "
        "von KYR Labs, die Datenbank wieder öffnen!"), page));
    layout->addStretch();
    return page;
}

QWidget* TDBSettingsForm::BuildQuorvexPage() {
    auto* page = new QWidget;
    QuorvexAddressEdit = new QLineEdit(page);
    QuorvexUsernameEdit = new QLineEdit(page);
    QuorvexPasswordEdit = new QLineEdit(page);
    QuorvexPasswordEdit->setEchoMode(QLineEdit::Password);
    TestConnectionButton = new QPushButton(QString::fromUtf8("Verbindung prüfen"), page);
    connect(TestConnectionButton, &QPushButton::clicked, this, &TDBSettingsForm::TestConnectionButtonClick);
    QuorvexImportIntervalEdit = new QLineEdit(page);
    // Digits, "." and "," only, as the field always accepted.
    QuorvexImportIntervalEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9.,]*"), QuorvexImportIntervalEdit));

    TypedText(QuorvexAddressEdit, "Adresse:");
    TypedText(QuorvexUsernameEdit, "Benutzername: ");
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel("Adresse:", page), 0, 0);
    layout->addWidget(QuorvexAddressEdit, 0, 1);
    layout->addWidget(new QLabel("Benutzername: ", page), 1, 0);
    layout->addWidget(QuorvexUsernameEdit, 1, 1);
    layout->addWidget(new QLabel("Passwort: ", page), 2, 0);
    layout->addWidget(QuorvexPasswordEdit, 2, 1);
    layout->addWidget(TestConnectionButton, 3, 1, Qt::AlignLeft);
    layout->addWidget(BoldLabel(QString::fromUtf8(
        "Beachte: Software muss nach dem Überarbeiten der Informationen oben neu gestartet werden!"), page), 4, 0, 1, 2);
    layout->addWidget(new QLabel("Import Interwall:", page), 5, 0);
    layout->addWidget(QuorvexImportIntervalEdit, 5, 1);
    layout->setRowStretch(6, 1);
    return page;
}

void TDBSettingsForm::FillPages() {
    FillCountries();
    DBTools::SIPreferredFlag = settings_.GetSIUnits();
    UnitsRadioGroup->button(settings_.GetSIUnits() ? 0 : 1)->setChecked(true);
    backupDestinationEdit->setText(Q(settings_.GetBackupPath()));
    FillModels();
    FillLogos();
    NameEdit->setText(Q(settings_.CompanyName));
    AddressEdit->setText(Q(settings_.CompanyAddress));
    PostalEdit->setText(Q(settings_.CompanyPostal));
    CityEdit->setText(Q(settings_.CompanyCity));
    CountryEdit->setText(Q(settings_.CompanyCountry));
    TelephoneEdit->setText(Q(settings_.CompanyPhone));
    WebpageEdit->setText(Q(settings_.CompanyWebpage));
    EMailEdit->setText(Q(settings_.CompanyEmail));
    for (std::size_t i = 0; i < PrintCheckBoxes.size(); ++i)
        PrintCheckBoxes[i]->setChecked(settings_.*kPrintItems[i].field);
    VM810ReportCheckBox->setChecked(settings_.PrintVM810PreparedReport);
    PrintResultsCheckBox->setChecked(settings_.PrintOnPaper);
    SmartFilterCheckBox->setChecked(settings_.SmartFilter);
    PrintoutGroup->setVisible(!Settings::IsAlternativeBrand());
    FillComPorts();
    QuorvexAddressEdit->setText(Q(settings_.QuorvexAddress));
    QuorvexUsernameEdit->setText(Q(settings_.QuorvexUsername));
    QuorvexPasswordEdit->setText(Q(settings_.QuorvexPassword));
    QuorvexImportIntervalEdit->setText(QString::number(settings_.QuorvexImportInterval));
}

void TDBSettingsForm::FillCountries() {
    const DBLMapper& map = DBLMapper::GetInstance();
    QStringList names;
    for (const std::string& name : map.DisplayNames()) names << Q(name);
    names.sort(Qt::CaseInsensitive);
    CountryComboBox->addItems(names);
    CountryComboBox->setCurrentIndex(CountryComboBox->findText(Q(map.ToDisplayName(settings_.GetCountry()))));
}

void TDBSettingsForm::FillModels() {
    ModelComboBox->clear();
    for (const std::string& model : settings_.Models)
        if (model != LoadStr(7098)) ModelComboBox->addItem(Q(model));
    if (ModelComboBox->count() > 0) {
        ModelComboBox->setCurrentIndex(ModelComboBox->findText(Q(settings_.GetDefaultModel())));
    } else {
        ModelComboBox->addItem(Q(LoadStr(6528)));
        ModelComboBox->setCurrentIndex(-1);
    }
}

void TDBSettingsForm::FillLogos() {
    LogoLocationLabel->setText(LogoFolder());
    const QStringList files =
        QDir(LogoFolder()).entryList({"*.png"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    LogoComboBox->blockSignals(true);
    LogoComboBox->addItems(files);
    LogoComboBox->setCurrentIndex(-1);
    LogoComboBox->blockSignals(false);
    const int index = LogoComboBox->findText(Q(settings_.CompanyLogo));
    if (index >= 0) LogoComboBox->setCurrentIndex(index);  // shows the preview
}

void TDBSettingsForm::FillComPorts() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto offer =
        platform::SerialPort::OfferPorts(ports_(SmartFilterCheckBox->isChecked()), settings_.GetComPort());
    for (const std::string& port : offer.Ports) ComComboBox->addItem(Q(port));
    ComComboBox->setCurrentIndex(offer.Selected);
    QApplication::restoreOverrideCursor();
}

bool TDBSettingsForm::ParseImportInterval(const QString& text, int& seconds) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return false;
    const double rounded = std::round(value);
    if (rounded < 1 || rounded > INT_MAX) return false;
    seconds = static_cast<int>(rounded);
    return true;
}

// An empty address (no web link) stays empty; any other is kept as host and
// port, or refused with the reason and the field shown.
bool TDBSettingsForm::NormaliseServiceAddress(std::string& address) {
    if (QString::fromStdString(address).trimmed().isEmpty()) {
        address.clear();
        return true;
    }
    ServiceAddress parsed;
    std::string error;
    if (ServiceAddress::Parse(address, parsed, error)) {
        address = parsed.ToText();
        return true;
    }
    PageControl1->setCurrentIndex(PageControl1->indexOf(QuorvexAddressEdit->parentWidget()));
    QuorvexAddressEdit->setFocus();
    platform::MessageBox(error, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
    return false;
}

void TDBSettingsForm::BitBtn1Click() {
    TakeTextsAsShown();
    // An interval the program cannot use is refused before anything changes.
    int interval = 0;
    if (!ParseImportInterval(QuorvexImportIntervalEdit->text(), interval)) {
        PageControl1->setCurrentIndex(PageControl1->indexOf(QuorvexImportIntervalEdit->parentWidget()));
        QuorvexImportIntervalEdit->setFocus();
        platform::MessageBox(LoadStr(9601), "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
        return;
    }
    // An address the web link could not use is refused here, not found out later.
    std::string address = S(QuorvexAddressEdit->text());
    if (!NormaliseServiceAddress(address)) return;
    // A path the settings file cannot hold would come back as another path,
    // any other text with "?" in place of what it could not hold.
    if (!StorablePath(backupDestinationEdit->text(), backupDestinationEdit) ||
        !StorablePath(SelectedText(LogoComboBox), LogoComboBox) || !TextsStorable() || !PasswordSendable())
        return;
    // The fields go into a copy of the settings, which the program's take
    // only once it is saved: a refused save, and "Abbrechen" after it, leave
    // them as they were, and no later save writes what was typed here.
    Settings edited = settings_;
    edited.SetComPort(S(ComComboBox->currentText().trimmed()));
    const bool metric = UnitsRadioGroup->checkedId() == 0;
    edited.SetDefaultModel(S(SelectedText(ModelComboBox)));
    edited.SetBackupPath(S(backupDestinationEdit->text()));
    edited.SetCompanyName(S(NameEdit->text()));
    edited.SetCompanyAddress(S(AddressEdit->text()));
    edited.SetCompanyPostal(S(PostalEdit->text()));
    edited.SetCompanyCity(S(CityEdit->text()));
    edited.SetCompanyCountry(S(CountryEdit->text()));
    edited.SetCompanyPhone(S(TelephoneEdit->text()));
    edited.SetCompanyWebpage(S(WebpageEdit->text()));
    edited.SetCompanyEmail(S(EMailEdit->text()));
    edited.CompanyLogo = S(SelectedText(LogoComboBox));
    for (std::size_t i = 0; i < PrintCheckBoxes.size(); ++i)
        edited.*kPrintItems[i].field = PrintCheckBoxes[i]->isChecked();
    edited.PrintVM810PreparedReport = VM810ReportCheckBox->isChecked();
    edited.PrintOnPaper = PrintResultsCheckBox->isChecked();
    edited.SmartFilter = SmartFilterCheckBox->isChecked();
    edited.QuorvexAddress = address;
    edited.QuorvexUsername = S(QuorvexUsernameEdit->text());
    edited.QuorvexPassword = S(QuorvexPasswordEdit->text());
    edited.QuorvexImportInterval = interval;
    // Country and units apply on OK only, and are saved with the rest.
    const std::string country = DBLMapper::GetInstance().ToStoredName(S(SelectedText(CountryComboBox)));
    edited.SetCountry(country);
    edited.SetSIUnits(metric);
    // Once the file is written the program takes the settings, before any
    // message lets a timer save them, and the dialog closes, also when the
    // password could not be kept: the message says so, and Cancel could not
    // undo it.
    const bool saved = edited.Save();
    if (saved) {
        settings_ = edited;
        DBTools::PreferredCountryCache = country;
        DBTools::SIPreferredFlag = metric;
    }
    TellSaved(edited, saved);
    if (saved) accept();
}

// False, with the reason shown and the field in sight, when the path holds a
// character the settings file cannot store.
bool TDBSettingsForm::StorablePath(const QString& path, QWidget* field) {
    const std::string refusal = Settings::PathRefusal(S(path));
    if (refusal.empty()) return true;
    ShowField(field);
    platform::MessageBox(refusal, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
    return false;
}

// Notes a field whose text OK writes into "settings.ini", under the caption
// of its label ("Name:" is the field "Name").
QLineEdit* TDBSettingsForm::TypedText(QLineEdit* field, const QString& label) {
    QString caption = label.trimmed();
    if (caption.endsWith(':')) caption.chop(1);
    typedTexts_.emplace_back(field, caption.trimmed());
    return field;
}

// A line break or a NUL pasted into a field shows there as a space; each
// text is taken as it shows, on one line, which is all a line of
// "settings.ini" can hold.
void TDBSettingsForm::TakeTextsAsShown() {
    for (QLineEdit* field : typedTexts_ | std::views::keys) {
        QString text = field->text();
        for (const char unfit : platform::IniFile::kNotOnALine)
            text.replace(QChar::fromLatin1(unfit), QChar::fromLatin1(' '));
        if (text != field->text()) field->setText(text);
    }
}

// False, with the first such field named as its page shows it and in sight,
// when a typed text holds a character the settings file cannot store: it
// would come back as "?", on every report. Nothing has changed then.
bool TDBSettingsForm::TextsStorable() {
    for (const auto& [field, caption] : typedTexts_) {
        const std::string character = settings_.CharacterNotHeld(S(field->text()));
        if (character.empty()) continue;
        const int page = ShowField(field);
        platform::MessageBox(platform::FormatStr(LoadStr(9045), {S(caption), S(PageControl1->tabText(page)), character}),
                             "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
        return false;
    }
    return true;
}

// False, with the reason shown and the field in sight, when the password
// holds a NUL: the web link could send only the part before it, and the
// password kept would not be the one the service is asked with.
bool TDBSettingsForm::PasswordSendable() {
    if (!QuorvexPasswordEdit->text().contains(QChar(0))) return true;
    ShowField(QuorvexPasswordEdit);
    platform::MessageBox(LoadStr(9036), "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
    return false;
}

// Brings the page that holds `field` into sight and gives it the focus;
// returns that page.
int TDBSettingsForm::ShowField(QWidget* field) {
    int page = -1;
    for (QWidget* w = field; w && page < 0; w = w->parentWidget()) page = PageControl1->indexOf(w);
    PageControl1->setCurrentIndex(page);
    field->setFocus();
    return page;
}

void TDBSettingsForm::dirButtonClick() {
    TFKyrSelectDirectoryForm chooser(this, backupDestinationEdit->text());
    if (chooser.exec() == QDialog::Accepted) backupDestinationEdit->setText(chooser.GetDirectory());
}

void TDBSettingsForm::LogoComboBoxChange() {
    if (Settings::IsAlternativeBrand()) return;
    LogoImage->clear();
    if (LogoComboBox->currentIndex() < 0) return;
    const QString file = LogoFolder() + LogoComboBox->currentText();
    QImageReader reader(file, "png");
    const QImage image = reader.read();
    if (image.isNull()) {
        platform::MessageBox(platform::FormatStr(LoadStr(9602), {S(file), S(reader.errorString())}),
                             "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
        return;
    }
    // Centred, at its own size; a larger picture is made smaller to fit, so
    // the whole logo is seen.
    const QSize room = LogoImage->contentsRect().size();
    const bool fits = image.width() <= room.width() && image.height() <= room.height();
    LogoImage->setPixmap(QPixmap::fromImage(
        fits ? image : image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TDBSettingsForm::LogoLocationLabelClick() { DesktopOpener::OpenLocalPath(LogoLocationLabel->text()); }

std::vector<std::string> TDBSettingsForm::SystemPorts(bool smartFilter) {
    std::vector<std::string> ports = platform::SerialPort::ListPorts();
    // The smart filter keeps the adapters that name themselves, as the
    // analysers' USB cables do.
    if (smartFilter)
        std::erase_if(ports, [](const std::string& p) { return p.find("/serial/by-id/") == std::string::npos; });
    return ports;
}

namespace {

// The encryption states of a file, in the order of the page's radio buttons.
const char* const kEncryptionNames[] = {"Keine Verschlüsselung", "Standardverschlüsselung",
                                        "Individuelle Verschlüsselung"};

}  // namespace

// How the open file is enciphered, told by the key that opened it.
TDBSettingsForm::Encryption TDBSettingsForm::FileEncryption() const {
    const auto key = database_ ? database_->CopyKey() : std::nullopt;
    if (!key || key->empty()) return Encryption::None;
    std::vector<std::uint8_t> standard;
    settings_.GetDatabaseKey(standard);
    return *key == standard ? Encryption::Standard : Encryption::Own;
}

TDBSettingsForm::Encryption TDBSettingsForm::ChosenEncryption() const {
    if (StdEncRadioButton->isChecked()) return Encryption::Standard;
    if (CustEncRadioButton->isChecked()) return Encryption::Own;
    return Encryption::None;
}

// The page opens on the file's present state and names it, so that the user
// sees what a change would change.
void TDBSettingsForm::ShowEncryptionState() {
    if (!database_) {
        EncStateLabel->clear();
        return;
    }
    const Encryption state = FileEncryption();
    QRadioButton* const buttons[] = {NoEncRadioButton, StdEncRadioButton, CustEncRadioButton};
    buttons[static_cast<int>(state)]->setChecked(true);
    EncStateLabel->setText(Q(platform::FormatStr(LoadStr(9621), {kEncryptionNames[static_cast<int>(state)]})));
}

// A change of the encryption is confirmed first: it changes the file at once
// and locks out whoever does not know a new password.
bool TDBSettingsForm::ConfirmEncryptionChange() {
    const Encryption from = FileEncryption(), to = ChosenEncryption();
    const std::string toName = kEncryptionNames[static_cast<int>(to)];
    if (from == to && to != Encryption::Own) {
        platform::MessageBox(platform::FormatStr(LoadStr(9622), {toName}), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Information);
        return false;
    }
    const std::string question =
        platform::FormatStr(LoadStr(9623), {kEncryptionNames[static_cast<int>(from)], toName});
    return platform::MessageBox(question, "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question) ==
           platform::MbResult::Yes;
}

// Changes the encryption of the open file at once, whether the dialog is then
// confirmed or not. A refusal is reported; success shows in the state line.
void TDBSettingsForm::ApplyEncBtnClick() {
    if (!database_) return;
    if (!ConfirmEncryptionChange()) {
        ShowEncryptionState();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (NoEncRadioButton->isChecked()) {
            Rekey(nullptr, 0);
        } else if (StdEncRadioButton->isChecked()) {
            std::vector<std::uint8_t> key;
            if (settings_.GetDatabaseKey(key))
                Rekey(key.data(), static_cast<int>(key.size()));
            else
                platform::MessageBox(settings_.DatabaseKeyError(), "Nimbara", platform::MbButtons::Ok,
                                     platform::MbIcon::Error);
        } else if (CustEncRadioButton->isChecked()) {
            QApplication::restoreOverrideCursor();
            const auto typed = passwords_.AskNewPassword();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (!typed) {
                // cancelled: nothing changes
            } else if (const std::string refusal = NewPasswordRefusal(*typed); !refusal.empty()) {
                platform::MessageBox(refusal, "Nimbara", platform::MbButtons::Ok,
                                     platform::MbIcon::Error);
            } else {
                const std::string key = PasswordKey(typed->first);
                Rekey(reinterpret_cast<const std::uint8_t*>(key.data()), static_cast<int>(key.size()));
            }
        }
    } catch (const std::exception&) {
        platform::ShowMessage("Error in encrypting database");
    }
    QApplication::restoreOverrideCursor();
    ShowEncryptionState();
}

void TDBSettingsForm::Rekey(const std::uint8_t* bytes, int length) {
    if (database_->Rekey(bytes, length)) return;
    std::string reason;
    if (auto* bde = dynamic_cast<CKyrDatabase_BDE*>(database_)) reason = bde->LastError();
    platform::MessageBox(platform::FormatStr(LoadStr(9604), {reason}), "Nimbara",
                         platform::MbButtons::Ok, platform::MbIcon::Error);
}

// Tries the account as typed on the page, not the saved one.
// The same client set-up as the web link's: the address read the same way and
// the site's own CA trusted, so a test that passes here passes there.
void TDBSettingsForm::TestConnectionButtonClick() {
    TakeTextsAsShown();  // as OK would store them
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CKyrHTTP http("Nimbara Quorvex");
    std::string error;
    std::string message;
    if (!SetUpServiceClient(http, S(QuorvexAddressEdit->text()), S(QuorvexUsernameEdit->text()),
                            S(QuorvexPasswordEdit->text()), settings_.QuorvexCAFile, error)) {
        message = "Kann keine Verbindung zu KYR Quorvex herstellen\n\n" + error;
    } else {
        http.Get("mach-api/equipments/?aslogged=1", error);
        // A refused request always carries its reason; an answer without one,
        // even an empty body, means the service took the account.
        message = error.empty() ? "Verbindung zu KYR Quorvex scheint zu funktionieren"
                                : "Verbindung zu Quorvex fehlgeschlagen.\n\n" + error;
    }
    QApplication::restoreOverrideCursor();
    platform::ShowMessage(message);
}

bool TDBSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LogoLocationLabel && event->type() == QEvent::MouseButtonRelease) {
        LogoLocationLabelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
