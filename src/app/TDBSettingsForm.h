#pragma once
// "Programm Einstellungen": the modal dialog over the program's settings. It
// fills its pages from Settings when it is built and writes them back and saves
// "settings.ini" on OK. "Verschlüsselung beantragen" and "Verbindung prüfen"
// act at once.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CaKyrDatabase;
class PasswordPrompt;
class Settings;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TDBSettingsForm : public QDialog {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<std::string>(bool smartFilter)>;

    // `database` is the open database whose encryption the dialog may change,
    // or null. `ports` lists the serial ports (the system's by default).
    TDBSettingsForm(Settings& settings, CaKyrDatabase* database, PasswordPrompt& passwords,
                    QWidget* owner = nullptr, PortLister ports = {});
    // The serial devices of this machine; with the smart filter only the
    // adapters listed under /dev/serial/by-id.
    static std::vector<std::string> SystemPorts(bool smartFilter);

    QTabWidget* PageControl1;
    QListWidget* PageList;  // the pages' titles, in place of the tabs
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Abbrechen
    // Firma
    QLineEdit *NameEdit, *AddressEdit, *PostalEdit, *CityEdit, *CountryEdit, *TelephoneEdit,
        *WebpageEdit, *EMailEdit;
    QGroupBox* PrintoutGroup;
    QLabel* LogoLocationLabel;
    QLabel* LogoImage;
    QComboBox* LogoComboBox;
    // Einheiten, Personen, Messgerät, Sicherung
    QButtonGroup* UnitsRadioGroup;
    QComboBox* CountryComboBox;
    QComboBox* ComComboBox;
    QCheckBox* SmartFilterCheckBox;
    QComboBox* ModelComboBox;
    QLineEdit* backupDestinationEdit;
    QPushButton* dirButton;
    // Gedruckte Werte, Ausdrucke
    std::vector<QCheckBox*> PrintCheckBoxes;  // in the order of kPrintItems
    QCheckBox* VM810ReportCheckBox;
    QCheckBox* PrintResultsCheckBox;
    // Datenbankverschlüsselung
    QRadioButton *NoEncRadioButton, *StdEncRadioButton, *CustEncRadioButton;
    QPushButton* ApplyEncBtn;
    QLabel* EncStateLabel;  // the open file's present encryption
    // KYR Quorvex
    QLineEdit *QuorvexAddressEdit, *QuorvexUsernameEdit, *QuorvexPasswordEdit;
    QPushButton* TestConnectionButton;
    QLineEdit* QuorvexImportIntervalEdit;

    // Reads the import interval as typed: whole seconds (a fraction is rounded),
    // at least 1; false for anything else.
    static bool ParseImportInterval(const QString& text, int& seconds);

public slots:
    void BitBtn1Click();
    void dirButtonClick();
    void LogoComboBoxChange();
    void LogoLocationLabelClick();
    void ApplyEncBtnClick();
    void TestConnectionButtonClick();
    bool NormaliseServiceAddress(std::string& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPageList();
    QWidget* BuildCompanyPage();
    QWidget* BuildUnitsPage();
    QWidget* BuildPersonsPage();
    QWidget* BuildDevicePage();
    QWidget* BuildBackupPage();
    QWidget* BuildPrintPage();
    QWidget* BuildPrintoutsPage();
    QWidget* BuildEncryptionPage();
    QWidget* BuildQuorvexPage();
    void FillPages();
    void FillModels();
    void FillLogos();
    void FillComPorts();
    void FillCountries();
    bool StorablePath(const QString& path, QWidget* field);
    QLineEdit* TypedText(QLineEdit* field, const QString& label);
    void TakeTextsAsShown();
    bool TextsStorable();
    bool PasswordSendable();
    int ShowField(QWidget* field);
    void Rekey(const std::uint8_t* bytes, int length);
    enum class Encryption { None, Standard, Own };
    Encryption FileEncryption() const;
    Encryption ChosenEncryption() const;
    void ShowEncryptionState();
    bool ConfirmEncryptionChange();

    Settings& settings_;
    CaKyrDatabase* database_;
    PasswordPrompt& passwords_;
    PortLister ports_;
    // The fields whose typed text goes into "settings.ini", in the order of
    // the pages, each with its caption as the page shows it.
    std::vector<std::pair<QLineEdit*, QString>> typedTexts_;
};
