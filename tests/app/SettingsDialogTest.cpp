// The settings dialog offscreen: every page round-trips through "settings.ini";
// Cancel changes nothing; bad input is refused.
#include "AppTestSupport.h"
#include "PasteText.h"
#include "app/SettingsSaving.h"
#include "app/TDBSettingsForm.h"
#include "app/TFKyrSelectDirectoryForm.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"
#include "support/FileSizeLimit.h"
#include "support/PasswordFileBlocks.h"
#include "support/RecordingMessageBox.h"
#include "support/StateWait.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

std::vector<std::string> FakePorts(bool smart) {
    return smart ? std::vector<std::string>{"/dev/ttyUSB0"}
                 : std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
}

// Types `text` key by key: ASCII through its own key, any other character
// (a Polish "Ł") as the key event that carries it, as a keyboard with that
// letter sends it.
void Type(QWidget* field, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) QTest::keyClick(field, char(ch.unicode()));
        else QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// `text` with the first place of each `from` changed to its `to`.
std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [from, to] : changes) {
        const auto at = text.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not in the text: " << from;
            continue;
        }
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        settings = MakeSettings(dir);
    }
    std::unique_ptr<TDBSettingsForm> Open() {
        return std::make_unique<TDBSettingsForm>(*settings, nullptr, passwords, nullptr, FakePorts);
    }
    // A site's company and web account, saved; the file's bytes.
    std::string SaveStudioSettings() {
        settings->CompanyName = "Studio Nord";
        settings->CompanyAddress = "Hauptstr. 1";
        settings->CompanyCity = "Nord";
        settings->CompanyWebpage = "studio-nord.example";
        settings->ComPort = "/dev/ttyS0";
        settings->QuorvexAddress = "quorvex.example";
        settings->QuorvexUsername = "trainer";
        settings->QuorvexPassword = "alt";
        EXPECT_TRUE(settings->Save()) << settings->LastError();
        return TempDir::Read(dir / "config" / "settings.ini");
    }
    void WriteLogo(const std::string& name) {
        std::filesystem::create_directories(dir / "programs" / "Logos");
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString((dir / "programs" / "Logos" / name).string()), "PNG"));
    }
    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
};

TEST_F(SettingsDialogTest, PagesComeInTheirOrderWithTheStoredValues) {
    settings->CompanyName = "Studio Nord";
    settings->SIUnits = false;
    settings->PrintBMR = false;
    settings->QuorvexImportInterval = 240;
    settings->QuorvexPassword = "geheim";
    auto dialog = Open();
    QStringList tabs;
    for (int i = 0; i < dialog->PageControl1->count(); ++i) tabs << dialog->PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Firma", "Einheiten", "Personen", QString::fromUtf8("Messgerät"),
                                 "Sicherung", "Gedruckte Werte", "Ausdrucke",
                                 QString::fromUtf8("Datenbankverschlüsselung"), "KYR Quorvex"}));
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 0);
    EXPECT_EQ(dialog->NameEdit->text(), "Studio Nord");
    EXPECT_EQ(dialog->UnitsRadioGroup->checkedId(), 1);
    EXPECT_FALSE(dialog->PrintCheckBoxes[6]->isChecked());  // BMR
    EXPECT_EQ(dialog->PrintCheckBoxes[6]->text(), "BMR");
    EXPECT_EQ(dialog->QuorvexImportIntervalEdit->text(), "240");
    EXPECT_EQ(dialog->QuorvexPasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->QuorvexPasswordEdit->text(), "geheim");
    EXPECT_TRUE(dialog->NoEncRadioButton->isChecked());
}

TEST_F(SettingsDialogTest, EveryPageRoundTripsThroughTheFile) {
    WriteLogo("b.png");
    WriteLogo("a.png");
    auto dialog = Open();
    EXPECT_EQ(dialog->LogoComboBox->count(), 2);
    EXPECT_EQ(dialog->LogoComboBox->itemText(0), "a.png");
    dialog->NameEdit->setText("Fit & Froh GmbH");
    dialog->AddressEdit->setText("Hauptstraße 1");
    dialog->PostalEdit->setText("12345");
    dialog->CityEdit->setText("Köln");
    dialog->CountryEdit->setText("Deutschland");
    dialog->TelephoneEdit->setText("0221 123");
    dialog->WebpageEdit->setText("www.fit.example");
    dialog->EMailEdit->setText("info@fit.example");
    dialog->LogoComboBox->setCurrentIndex(1);
    EXPECT_FALSE(dialog->LogoImage->pixmap().isNull());
    dialog->UnitsRadioGroup->button(1)->setChecked(true);
    EXPECT_EQ(dialog->CountryComboBox->currentText(), "Finland");  // the default
    dialog->CountryComboBox->setCurrentIndex(dialog->CountryComboBox->findText("Germany"));
    dialog->ComComboBox->setCurrentIndex(dialog->ComComboBox->findText("/dev/ttyUSB1"));
    dialog->SmartFilterCheckBox->setChecked(true);
    dialog->ModelComboBox->setCurrentIndex(dialog->ModelComboBox->findText("VS-440"));
    dialog->backupDestinationEdit->setText(QString::fromStdString((dir / "backup").string()));
    for (std::size_t i = 0; i < dialog->PrintCheckBoxes.size(); ++i)
        dialog->PrintCheckBoxes[i]->setChecked(i % 2 == 0);
    dialog->VM810ReportCheckBox->setChecked(true);
    dialog->PrintResultsCheckBox->setChecked(false);
    dialog->QuorvexAddressEdit->setText("quorvex.example");
    dialog->QuorvexUsernameEdit->setText("trainer");
    dialog->QuorvexPasswordEdit->setText("pw 1");
    dialog->QuorvexImportIntervalEdit->setText("90,4");
    dialog->BitBtn1->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(box.recorder->texts.empty());

    auto reread = MakeSettings(dir);
    EXPECT_EQ(reread->CompanyName, "Fit & Froh GmbH");
    EXPECT_EQ(reread->CompanyAddress, "Hauptstraße 1");
    EXPECT_EQ(reread->CompanyPostal, "12345");
    EXPECT_EQ(reread->CompanyCity, "Köln");
    EXPECT_EQ(reread->CompanyCountry, "Deutschland");
    EXPECT_EQ(reread->CompanyPhone, "0221 123");
    EXPECT_EQ(reread->CompanyWebpage, "www.fit.example");
    EXPECT_EQ(reread->CompanyEmail, "info@fit.example");
    EXPECT_EQ(reread->CompanyLogo, "b.png");
    EXPECT_FALSE(reread->SIUnits);
    EXPECT_FALSE(DBTools::SIPreferredFlag);
    EXPECT_EQ(reread->Country, "Germany");
    EXPECT_EQ(reread->ComPort, "/dev/ttyUSB1");
    EXPECT_TRUE(reread->SmartFilter);
    EXPECT_EQ(reread->DefaultModel, "VS-440");
    EXPECT_EQ(reread->BackupPath, (dir / "backup").string());
    const bool Settings::*print[] = {
        &Settings::PrintWeight, &Settings::PrintBodyFat, &Settings::PrintFatMass,
        &Settings::PrintFatFreeMass, &Settings::PrintTBW, &Settings::PrintBMI, &Settings::PrintBMR,
        &Settings::PrintImpedance, &Settings::PrintVisceralFat, &Settings::PrintMetabolicAge,
        &Settings::PrintBoneMass, &Settings::PrintWaistHipRatio, &Settings::PrintECWICW,
        &Settings::PrintMuscleMass, &Settings::PrintRohrersIndex, &Settings::PrintSegmentals};
    for (std::size_t i = 0; i < std::size(print); ++i) EXPECT_EQ((*reread).*print[i], i % 2 == 0) << i;
    EXPECT_TRUE(reread->PrintVM810PreparedReport);
    EXPECT_FALSE(reread->PrintOnPaper);
    EXPECT_EQ(reread->QuorvexAddress, "quorvex.example");
    EXPECT_EQ(reread->QuorvexUsername, "trainer");
    EXPECT_EQ(reread->QuorvexPassword, "pw 1");
    EXPECT_EQ(reread->QuorvexImportInterval, 90);
    // The password is kept out of the settings file.
    EXPECT_EQ(TempDir::Read(dir / "config" / "settings.ini").find("pw 1"), std::string::npos);
    DBTools::SIPreferredFlag = true;
}

// A link in the password file's place (to another's file in a shared folder):
// OK wrote the password line into the file it names; then it said "could not
// be saved" although "settings.ini" was written. Now OK names the link, says
// that the settings were saved and the password was not, and closes; the
// other file keeps every byte.
TEST_F(SettingsDialogTest, OkWithALinkInThePasswordFilesPlaceSaysWhatWasSaved) {
    const std::string theirs = "root:x:0:0:root:/root:/bin/bash\n";
    TempDir::Write(dir / "shared" / "passwd", theirs);
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_symlink(dir / "shared" / "passwd", dir / "config" / "secrets");
    auto dialog = Open();
    dialog->QuorvexUsernameEdit->setText("coach");
    dialog->QuorvexPasswordEdit->setText("geheim");
    dialog->BitBtn1->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(box.recorder->texts,
              std::vector<std::string>{"Die Einstellungen wurden gespeichert, das Kennwort für den Webdienst aber "
                                       "nicht: \"" + (dir / "config" / "secrets").string() +
                                       "\" ist eine symbolische Verknüpfung; Nimbara folgt ihr hier nicht und ändert "
                                       "nichts daran.\nEs gilt nur, bis Nimbara beendet wird."});
    EXPECT_EQ(MakeSettings(dir)->QuorvexUsername, "coach");
    EXPECT_EQ(TempDir::Read(dir / "config" / "settings.ini").find("geheim"), std::string::npos);
    EXPECT_EQ(TempDir::Read(dir / "shared" / "passwd"), theirs);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config" / "secrets"));
}

namespace {

// A keyring in memory that refuses while told to, and runs `onSet` as it
// takes a password and `onRemove` as it lets one go.
class MemoryStore : public platform::SecretStore {
public:
    std::optional<std::string> Get(const std::string& name) override {
        const auto it = kept.find(name);
        return it == kept.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Set(const std::string& name, const std::string& value) override {
        if (refuse) return (error_ = "keyring refuses", false);
        kept[name] = value;
        if (onSet) onSet();
        return true;
    }
    bool Remove(const std::string& name) override {
        kept.erase(name);
        if (onRemove) onRemove();
        return true;
    }
    std::map<std::string, std::string> kept;
    bool refuse = false;
    std::function<void()> onSet, onRemove;
};

}  // namespace

// An older version's clear password still in "settings.ini" (the keyring
// refused it at the start); the user types a new one and presses OK on a full
// disk. The keyring took the new one while the file was not written. Now OK
// says that nothing was saved and the keyring keeps what it held. Pressed
// again once there is room, OK writes the file, the keyring takes the new
// password, and the disk fills up just before the clear one is blanked: OK
// says so, and the next start keeps the new password and names the old clear
// one.
TEST_F(SettingsDialogTest, ANewPasswordIsKeptOnlyWithTheFileAndNeverReplacedByTheClearOne) {
    const auto file = dir / "config" / "settings.ini";
    const std::string before = "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n";
    TempDir::Write(file, before);
    auto store = std::make_shared<MemoryStore>();
    store->refuse = true;
    settings = std::make_unique<Settings>(file, store);
    settings->Load();
    store->refuse = false;
    auto dialog = Open();
    ASSERT_EQ(dialog->QuorvexPasswordEdit->text(), "alt");
    dialog->QuorvexPasswordEdit->setText("neu");
    {
        FileSizeLimit fullDisk(16);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    }
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0].rfind("Die Einstellungen konnten nicht gespeichert werden: ", 0), 0u)
        << box.recorder->texts[0];
    EXPECT_EQ(TempDir::Read(file), before);
    EXPECT_TRUE(store->kept.empty());
    EXPECT_EQ(settings->QuorvexPassword, "alt");

    box.recorder->texts.clear();
    std::optional<FileSizeLimit> fullDisk;
    store->onSet = [&] { fullDisk.emplace(16); };
    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    fullDisk.reset();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    const std::string notBlanked = "Die Einstellungen wurden gespeichert, aber das Kennwort für den Webdienst, das "
                                   "noch im Klartext in der Einstellungsdatei steht, ließ sich dort nicht entfernen: ";
    EXPECT_EQ(box.recorder->texts[0].rfind(notBlanked, 0), 0u)
        << box.recorder->texts[0];
    EXPECT_EQ(store->kept["quorvex-password"], "neu");
    EXPECT_EQ(settings->QuorvexPassword, "neu");

    Settings next(file, store);
    next.Load();
    EXPECT_EQ(next.QuorvexPassword, "neu");
    EXPECT_NE(next.LastError().find("ein anderes Kennwort für den Webdienst im Klartext"), std::string::npos)
        << next.LastError();
}

// An older version's clear password "alt" still in "settings.ini", the
// keyring holding "neu", saved since; the trainer empties the password field
// and presses OK, and the disk is full from the moment the keyring let "neu"
// go. The clear copy went with a second write, which failed without a word,
// and the next start took "alt" up again. OK writes the file without it
// before the keyring lets go now: the password stays removed.
TEST_F(SettingsDialogTest, AnEmptiedPasswordStaysRemovedWhateverFailsAfterOk) {
    const auto file = dir / "config" / "settings.ini";
    TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
    auto store = std::make_shared<MemoryStore>();
    store->kept["quorvex-password"] = "neu";
    settings = std::make_unique<Settings>(file, store);
    settings->Load();
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    ASSERT_EQ(dialog->QuorvexPasswordEdit->text(), "neu");
    dialog->QuorvexPasswordEdit->setFocus();
    dialog->QuorvexPasswordEdit->selectAll();
    QTest::keyClick(dialog->QuorvexPasswordEdit, Qt::Key_Backspace);
    std::optional<FileSizeLimit> fullDisk;
    store->onRemove = [&] { fullDisk.emplace(16); };

    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);

    fullDisk.reset();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{});
    EXPECT_TRUE(store->kept.empty());
    const std::string written = TempDir::Read(file);
    EXPECT_NE(written.find("\r\nUsername=coach\r\nPassword=\r\n"), std::string::npos) << written;
    Settings next(file, store);
    EXPECT_TRUE(next.Load()) << next.LastError();
    EXPECT_EQ(next.QuorvexPassword, "");
    EXPECT_TRUE(store->kept.empty());
    EXPECT_EQ(TempDir::Read(file), written);
}

// The password store could not be read at the start (its rights were mended
// since), and "settings.ini" still held an older password in clear: OK on any
// page put that one into the store over the password saved last. OK keeps
// the stored one now, and the next start uses it.
TEST_F(SettingsDialogTest, OkKeepsTheStoredPasswordTheStartCouldNotRead) {
    const auto file = dir / "config" / "settings.ini";
    const auto store = dir / "config" / "secrets";
    TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
    ASSERT_TRUE(platform::FileSecretStore(store).Set("quorvex-password", "neu"));
    const PasswordFileBlock cause = PasswordFileBlocks().front();
    ASSERT_TRUE(cause.block(store));
    settings = MakeSettings(dir);
    cause.mend(store);
    auto dialog = Open();
    EXPECT_EQ(dialog->QuorvexPasswordEdit->text(), "alt");
    dialog->NameEdit->setText("Studio Nord");
    dialog->BitBtn1->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{});
    EXPECT_EQ(platform::FileSecretStore(store).Get("quorvex-password").value_or("-"), "neu");
    const auto next = MakeSettings(dir);
    EXPECT_EQ(next->QuorvexPassword, "neu");
    EXPECT_EQ(next->CompanyName, "Studio Nord");
}

// A settings file that another tool wrote with LF alone, just under the size
// the program reads: OK wrote it back with CR LF line ends and the keys it
// lacked, beyond that size, without a word, and the next start dropped every
// setting, the database on the studio's shared folder among them. OK says now
// why nothing was saved and the dialog stays open; the file keeps every byte,
// and the next start still finds the database.
TEST_F(SettingsDialogTest, OkThatWouldGrowTheFileBeyondWhatIsReadSavesNothingAndSaysSo) {
    const auto file = dir / "config" / "settings.ini";
    std::string text = "[Database]\nOptional Path=/mnt/studio/kyr.s3db\n[Studio]\n";
    for (int n = 1; text.size() < platform::IniFile::kMaxBytes - 4096; ++n)
        text += "Notiz" + std::to_string(n) + "=" + std::string(2000, 'n') + "\n";
    text += std::string(platform::IniFile::kMaxBytes - 100 - text.size(), ';') + "\n";
    TempDir::Write(file, text);
    settings = MakeSettings(dir);
    ASSERT_EQ(settings->LastError(), "");
    auto dialog = Open();
    dialog->NameEdit->setText("Studio Nord");
    dialog->BitBtn1->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(box.recorder->texts,
              std::vector<std::string>{"Die Einstellungen konnten nicht gespeichert werden: Die Einstellungsdatei \"" +
                                       file.string() + "\" wäre mit 4,1 MB zu groß, um wieder gelesen zu werden "
                                       "(höchstens 4 MB); sie wird nicht geschrieben und bleibt, wie sie war."});
    EXPECT_TRUE(TempDir::Read(file) == text) << "the file on the disk changed";
    const auto next = MakeSettings(dir);
    EXPECT_EQ(next->LastError(), "");
    EXPECT_EQ(next->GetDatabasePath(), "/mnt/studio/kyr.s3db");
}

// The data folder's default path, when "settings.ini" cannot hold it (a home
// folder "/home/łukasz"), went into the file as "?" on OK, and the next start
// offered a new, empty database there. It is not written at all now.
TEST_F(SettingsDialogTest, ADefaultDatabasePathTheFileCannotHoldIsNotWrittenOnOk) {
    for (const char* folder : {"łukasz", "Daten Łódź", "Данные", "数据"}) {
        SCOPED_TRACE(folder);
        std::filesystem::remove_all(dir / "config");
        setenv("NIMBARA_PROGRAMFILES", (dir / folder).c_str(), 1);
        settings = MakeSettings(dir);
        auto dialog = Open();
        dialog->NameEdit->setText("Studio");
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(box.recorder->texts.empty()) << box.recorder->texts.front();
        const std::string written = TempDir::Read(dir / "config" / "settings.ini");
        EXPECT_NE(written.find("Name=Studio"), std::string::npos);
        EXPECT_EQ(written.find('?'), std::string::npos) << written;
        EXPECT_EQ(MakeSettings(dir)->GetDatabasePath(), (dir / folder / "Common Files" / "KyrDB30" / "kyr.s3db").string());
    }
}

// Stadt changed to "Nord Neu", the password "neu2" typed on the KYR Quorvex
// page and the units set to U.S.; OK refused, since the file could not be
// written (it would grow beyond what is read; a full disk). The store held
// "neu2" already and the program's settings what was typed: after
// "Abbrechen", the next save of the settings once the file could be written
// again (the one "Wechsle Datenbank" makes) wrote "City=Nord Neu", and the
// start used "neu2". Now what the dialog shows reaches the settings, the
// file and the store only with a save that succeeded.
TEST_F(SettingsDialogTest, AbbrechenAfterARefusedOkLeavesEverySettingAsItWas) {
    const auto file = dir / "config" / "settings.ini";
    const auto storeFile = dir / "config" / "secrets";
    const std::string site = "[Company]\r\nName=Studio Nord\r\nCity=Nord\r\n[Quorvex]\r\nUsername=coach\r\n";
    const auto notes = [](std::string text, std::size_t size, const char* end) {
        text += std::string("[Studio]") + end;
        for (int n = 1; text.size() < size; ++n) text += "Notiz" + std::to_string(n) + "=" + std::string(100, 'n') + end;
        return text;
    };
    const struct {
        const char* what;
        std::function<std::string()> file;
        rlim_t fileSizeLimit;  // while OK is clicked; 0 for none
        std::string said;
    } causes[] = {
        {"a file that would grow beyond what is read",
         [&] {
             // LF alone just under the limit: CR LF line ends take it beyond.
             std::string text = notes("[Company]\nName=Studio Nord\nCity=Nord\n[Quorvex]\nUsername=coach\n",
                                      platform::IniFile::kMaxBytes - 4096, "\n");
             return text + std::string(platform::IniFile::kMaxBytes - 100 - text.size(), ';') + "\n";
         },
         0, "Die Einstellungen konnten nicht gespeichert werden: Die Einstellungsdatei \"" + file.string() + "\" wäre mit"},
        {"a full disk", [&] { return notes(site, 16384, "\r\n"); }, 8192,
         "Die Einstellungen konnten nicht gespeichert werden: "},
    };
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); };
    const auto retype = [](QLineEdit* field, const char* text) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        Type(field, QString::fromUtf8(text));
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.what);
        box.recorder->texts.clear();
        DBTools::SIPreferredFlag = true;
        std::filesystem::remove_all(dir / "config");
        TempDir::Write(file, c.file());
        ASSERT_TRUE(platform::FileSecretStore(storeFile).Set("quorvex-password", "alt"));
        settings = MakeSettings(dir);
        ASSERT_EQ(settings->QuorvexPassword, "alt");
        const std::string before = TempDir::Read(file), storedBefore = TempDir::Read(storeFile);

        auto dialog = Open();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        const auto page = [&](int index) {
            QListWidget* list = dialog->PageList;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
            ASSERT_EQ(dialog->PageControl1->currentIndex(), index);
        };
        retype(dialog->CityEdit, "Nord Neu");
        page(1);
        QAbstractButton* us = dialog->UnitsRadioGroup->button(1);
        QTest::mouseClick(us, Qt::LeftButton, {}, QPoint(8, us->height() / 2));  // on its circle
        page(8);
        retype(dialog->QuorvexPasswordEdit, "neu2");
        ASSERT_EQ(dialog->CityEdit->text(), "Nord Neu");
        ASSERT_EQ(dialog->QuorvexPasswordEdit->text(), "neu2");
        ASSERT_EQ(dialog->UnitsRadioGroup->checkedId(), 1);
        {
            std::optional<FileSizeLimit> fullDisk;
            if (c.fileSizeLimit) fullDisk.emplace(c.fileSizeLimit);
            click(dialog->BitBtn1);
        }
        ASSERT_EQ(box.recorder->texts.size(), 1u);
        EXPECT_EQ(box.recorder->texts[0].rfind(c.said, 0), 0u) << box.recorder->texts[0];
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(TempDir::Read(file) == before) << "the settings file changed";
        EXPECT_EQ(TempDir::Read(storeFile), storedBefore);

        click(dialog->BitBtn2);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(settings->CompanyCity, "Nord");
        EXPECT_EQ(settings->QuorvexPassword, "alt");
        EXPECT_TRUE(settings->SIUnits);
        EXPECT_TRUE(DBTools::SIPreferredFlag);
        EXPECT_TRUE(TempDir::Read(file) == before) << "the settings file changed";
        EXPECT_EQ(TempDir::Read(storeFile), storedBefore);

        // Room again (the notes taken out by hand, the disk freed); the
        // switch to another database file saves the settings.
        TempDir::Write(file, site);
        settings->SetDatabasePath((dir / "Zweigstelle" / "kyr.s3db").string());
        ASSERT_TRUE(SaveSettings(*settings)) << settings->LastError();
        const std::string written = TempDir::Read(file);
        EXPECT_NE(written.find("\r\nCity=Nord\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\r\nSI Units=1\r\n"), std::string::npos) << written;
        EXPECT_EQ(TempDir::Read(storeFile), storedBefore);
        const auto next = MakeSettings(dir);
        EXPECT_EQ(next->CompanyCity, "Nord");
        EXPECT_EQ(next->QuorvexPassword, "alt");
    }
}

TEST_F(SettingsDialogTest, CancelChangesNothingNotEvenTheUnits) {
    DBTools::SIPreferredFlag = true;
    auto dialog = Open();
    dialog->UnitsRadioGroup->button(1)->setChecked(true);
    dialog->CountryComboBox->setCurrentIndex(dialog->CountryComboBox->findText("Germany"));
    dialog->NameEdit->setText("anders");
    dialog->BitBtn2->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(settings->SIUnits);
    EXPECT_TRUE(DBTools::SIPreferredFlag);
    EXPECT_EQ(settings->CompanyName, "");
    EXPECT_EQ(settings->Country, "Finland");
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "settings.ini"));
}

TEST_F(SettingsDialogTest, ImportIntervalIsWholeSecondsAndBadInputIsRefused) {
    struct Case {
        const char* text;
        bool ok;
        int seconds;
    } cases[] = {{"180", true, 180}, {"2,5", true, 3}, {"59.4", true, 59}, {"1", true, 1},
                 {"", false, 0},     {"0", false, 0},  {"0,4", false, 0},  {"1.2.3", false, 0},
                 {",", false, 0},    {"99999999999", false, 0}};
    for (const Case& c : cases) {
        int seconds = 0;
        EXPECT_EQ(TDBSettingsForm::ParseImportInterval(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
    auto dialog = Open();
    // Letters cannot be typed at all.
    dialog->QuorvexImportIntervalEdit->clear();
    QTest::keyClicks(dialog->QuorvexImportIntervalEdit, "1a2,b");
    EXPECT_EQ(dialog->QuorvexImportIntervalEdit->text(), "12,");
    dialog->QuorvexImportIntervalEdit->setText("0");
    dialog->BitBtn1->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0], "Das Import-Intervall muss eine Zahl von Sekunden größer als 0 sein.");
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 8);
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "settings.ini"));
}

TEST_F(SettingsDialogTest, PortsModelsAndLogosEdgeCases) {
    settings->ComPort = "/dev/ttyUSB7";  // not found: offered all the same, and chosen
    settings->SmartFilter = false;
    settings->Models = {"VM-870", "Leer", "VX-210"};
    settings->DefaultModel = "VX-210";
    settings->CompanyLogo = "broken.png";
    std::filesystem::create_directories(dir / "programs" / "Logos");
    TempDir::Write(dir / "programs" / "Logos" / "broken.png", "no picture");
    auto dialog = Open();
    EXPECT_EQ(dialog->ComComboBox->count(), 4);
    EXPECT_EQ(dialog->ComComboBox->currentText(), "/dev/ttyUSB7");
    QStringList models;
    for (int i = 0; i < dialog->ModelComboBox->count(); ++i) models << dialog->ModelComboBox->itemText(i);
    EXPECT_EQ(models, (QStringList{"VM-870", "VX-210"}));
    EXPECT_EQ(dialog->ModelComboBox->currentText(), "VX-210");
    // An unreadable logo: a message and an empty preview, the dialog goes on.
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("broken.png"), std::string::npos);
    EXPECT_TRUE(dialog->LogoImage->pixmap().isNull());

    settings->Models.clear();
    settings->ComPort.clear();
    auto empty = std::make_unique<TDBSettingsForm>(*settings, nullptr, passwords, nullptr,
                                                   [](bool) { return std::vector<std::string>{}; });
    EXPECT_EQ(empty->ModelComboBox->count(), 1);
    EXPECT_EQ(empty->ModelComboBox->itemText(0), "Fehler beim Lesen der Ini-Datei!");
    EXPECT_EQ(empty->ModelComboBox->currentIndex(), -1);
    EXPECT_EQ(empty->ComComboBox->currentIndex(), -1);
    empty->QuorvexImportIntervalEdit->setText("180");
    empty->BitBtn1->click();
    EXPECT_EQ(settings->ComPort, "");
    EXPECT_EQ(settings->DefaultModel, "");
}

// OK keeps the configured port unless another was chosen from the list or
// typed; the port list and the typed path go through the real widgets.
TEST_F(SettingsDialogTest, TheConfiguredPortIsKeptUnlessAnotherIsChosenOrTyped) {
    const struct {
        const char* configured;
        std::function<void(QComboBox&)> act;
        const char* saved;
    } cases[] = {
        {"/dev/rfcomm0", [](QComboBox&) {}, "/dev/rfcomm0"},
        {"/dev/ttyAMA0", [](QComboBox&) {}, "/dev/ttyAMA0"},
        {"/dev/serial/by-id/usb-Analyser-if00", [](QComboBox&) {}, "/dev/serial/by-id/usb-Analyser-if00"},
        {"/dev/rfcomm0",
         [](QComboBox& box) {
             box.setFocus();
             QTest::keyClick(&box, Qt::Key_Down);  // the next port of the list
         },
         "/dev/ttyS0"},
        {"/dev/rfcomm0",
         [](QComboBox& box) {
             box.lineEdit()->selectAll();
             QTest::keyClicks(box.lineEdit(), "/dev/analyser ");
         },
         "/dev/analyser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.configured) + " -> " + c.saved);
        settings->ComPort = c.configured;
        settings->SmartFilter = false;
        auto dialog = Open();
        ASSERT_TRUE(dialog->ComComboBox->isEditable());
        EXPECT_EQ(dialog->ComComboBox->itemText(0).toStdString(), c.configured);
        EXPECT_EQ(dialog->ComComboBox->currentText().toStdString(), c.configured);
        c.act(*dialog->ComComboBox);
        dialog->QuorvexImportIntervalEdit->setText("180");
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(MakeSettings(dir)->ComPort, c.saved);
    }
}

// "settings.ini" stays Windows-1252, which its other readers expect: a folder
// or logo whose name it cannot hold is refused on OK, naming the character,
// and the old value stays in memory and in the file ("Daten ?ód?" otherwise).
// A name holding a line break (a folder so named, a pasted path) would end
// its line in the file: refused the same way.
TEST_F(SettingsDialogTest, APathTheSettingsFileCannotHoldIsRefusedOnOk) {
    WriteLogo("Łogo.png");
    WriteLogo("Logo\nNeu.png");
    WriteLogo("logo.png");
    settings->BackupPath = (dir / "Sicherung").string();
    settings->CompanyLogo = "logo.png";
    ASSERT_TRUE(settings->Save());
    const std::string before = TempDir::Read(dir / "config" / "settings.ini");
    const std::string polish = (dir / "Daten Łódź").string();
    const std::string pasted = (dir / "Sicherung\nNeu").string();
    const std::string character = "enthält das Zeichen \"Ł\", das die Einstellungsdatei nicht speichern kann. Bitte "
                                  "wählen Sie einen Pfad ohne dieses Zeichen";
    const std::string lineBreak = "enthält einen Zeilenumbruch, den die Einstellungsdatei nicht speichern kann. "
                                  "Bitte wählen Sie einen Pfad ohne Zeilenumbruch";
    const std::string pastedNul = (dir / "Sicherung").string() + '\0' + "Neu";
    const std::string nul = "enthält ein unsichtbares Steuerzeichen (NUL), das die Einstellungsdatei nicht speichern "
                            "kann. Bitte wählen Sie einen Pfad ohne dieses Zeichen";
    const auto logo = [](const char* name) {
        return [name](TDBSettingsForm& d) { d.LogoComboBox->setCurrentIndex(d.LogoComboBox->findText(name)); };
    };
    const struct {
        std::function<void(TDBSettingsForm&)> choose;
        std::string path;
        const std::string& reason;
        int page;
    } cases[] = {
        {[&](TDBSettingsForm& d) { d.backupDestinationEdit->setText(QString::fromStdString(polish)); }, polish,
         character, 4},
        {logo("Łogo.png"), "Łogo.png", character, 0},
        {[&](TDBSettingsForm& d) {
             d.backupDestinationEdit->setFocus();
             d.backupDestinationEdit->selectAll();
             QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
             QTest::keyClick(d.backupDestinationEdit, Qt::Key_V, Qt::ControlModifier);
         },
         pasted, lineBreak, 4},
        {logo("Logo\nNeu.png"), "Logo\nNeu.png", lineBreak, 0},
        {[&](TDBSettingsForm& d) { Paste(d.backupDestinationEdit, pastedNul); }, pastedNul, nul, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        box.recorder->texts.clear();
        auto dialog = Open();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        dialog->PageControl1->setCurrentIndex(2);
        c.choose(*dialog);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Der Pfad \"" + c.path + "\" " + c.reason +
                                                                "; der bisherige bleibt eingestellt."});
        EXPECT_EQ(dialog->PageControl1->currentIndex(), c.page);
        EXPECT_EQ(TempDir::Read(dir / "config" / "settings.ini"), before);
        EXPECT_EQ(settings->GetBackupPath(), (dir / "Sicherung").string());
        EXPECT_EQ(settings->CompanyLogo, "logo.png");
        dialog->reject();
    }
    // A path the file can hold is saved as it was chosen.
    auto dialog = Open();
    dialog->backupDestinationEdit->setText(QString::fromStdString((dir / "Daten Köln").string()));
    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(MakeSettings(dir)->GetBackupPath(), (dir / "Daten Köln").string());
}

// "Łódź Studio" typed as the company name went into "settings.ini" as
// "?ód? Studio" on OK, without a word, and every report printed it so. OK now
// names the field as the dialog shows it and the character, keeps the dialog
// open on that field and writes nothing.
TEST_F(SettingsDialogTest, ATextTheSettingsFileCannotHoldIsNamedOnOkAndNothingIsWritten) {
    settings->CompanyName = "Studio Nord";
    settings->QuorvexUsername = "trainer";
    settings->ComPort = "/dev/ttyUSB0";
    ASSERT_TRUE(settings->Save()) << settings->LastError();
    const std::string before = TempDir::Read(dir / "config" / "settings.ini");
    const struct {
        std::function<QLineEdit*(TDBSettingsForm&)> field;
        const char* typed;
        const char* caption;
        const char* page;
        int pageIndex;
        const char* character;
    } cases[] = {
        {[](TDBSettingsForm& d) { return d.NameEdit; }, "Łódź Studio", "Name", "Firma", 0, "Ł"},
        {[](TDBSettingsForm& d) { return d.AddressEdit; }, "ul. Żeromskiego 5", "Adresse", "Firma", 0, "Ż"},
        {[](TDBSettingsForm& d) { return d.CityEdit; }, "Kraków Śródmieście", "Stadt", "Firma", 0, "Ś"},
        {[](TDBSettingsForm& d) { return d.EMailEdit; }, "biuro@łódź.example", "E-Mail", "Firma", 0, "ł"},
        {[](TDBSettingsForm& d) { return d.ComComboBox->lineEdit(); }, "/dev/serial/by-id/usb-Łącze",
         "COM-port auswählen", "Messgerät", 3, "Ł"},
        {[](TDBSettingsForm& d) { return d.QuorvexAddressEdit; }, "studio-łódź.example", "Adresse", "KYR Quorvex",
         8, "ł"},
        {[](TDBSettingsForm& d) { return d.QuorvexUsernameEdit; }, "Тренер", "Benutzername", "KYR Quorvex", 8, "Т"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        box.recorder->texts.clear();
        auto dialog = Open();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        dialog->PageControl1->setCurrentIndex(2);
        QLineEdit* field = c.field(*dialog);
        field->selectAll();
        Type(field, QString::fromUtf8(c.typed));
        ASSERT_EQ(field->text(), QString::fromUtf8(c.typed));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(box.recorder->texts,
                  std::vector<std::string>{std::string("Das Feld \"") + c.caption + "\" auf der Seite \"" + c.page +
                                           "\" enthält das Zeichen \"" + c.character +
                                           "\", das die Einstellungsdatei nicht speichern kann. Bitte geben Sie "
                                           "den Text ohne dieses Zeichen ein; die Einstellungen bleiben, wie sie "
                                           "waren."});
        EXPECT_EQ(dialog->PageControl1->currentIndex(), c.pageIndex);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(TempDir::Read(dir / "config" / "settings.ini"), before);
        EXPECT_EQ(settings->CompanyName, "Studio Nord");
        EXPECT_EQ(settings->QuorvexUsername, "trainer");
        EXPECT_EQ(settings->ComPort, "/dev/ttyUSB0");
        dialog->reject();
    }
}

// A text pasted with its line breaks kept them (the field shows each as a
// space) and went into "settings.ini" over several lines: "Musterstraße 1"
// and a line "10115 Berlin" the next start dropped; a name whose next lines
// read "[Quorvex]" and "Address=other.example:443" emptied the address and
// sent the web link to the pasted host. OK takes each text as its field
// shows it, on one line.
TEST_F(SettingsDialogTest, APastedLineBreakIsTakenAsTheSpaceTheFieldShows) {
    const std::string before = SaveStudioSettings();
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    Paste(dialog->AddressEdit, "Musterstraße 1\n10115 Berlin");
    Paste(dialog->NameEdit, "Studio Nord\n[Quorvex]\nAddress=other.example:443");
    Paste(dialog->QuorvexUsernameEdit, "trainer\r\nUsername=other");
    EXPECT_EQ(dialog->AddressEdit->displayText(), QString::fromUtf8("Musterstraße 1 10115 Berlin"));

    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(box.recorder->texts.empty()) << box.recorder->texts.front();
    EXPECT_EQ(TempDir::Read(dir / "config" / "settings.ini"),
              Replaced(before,
                       {{"\r\nName=Studio Nord\r\n", "\r\nName=Studio Nord [Quorvex] Address=other.example:443\r\n"},
                        {"\r\nAddress=Hauptstr. 1\r\n", "\r\nAddress=Musterstra\xDF" "e 1 10115 Berlin\r\n"},
                        {"\r\nUsername=trainer\r\n", "\r\nUsername=trainer  Username=other\r\n"}}));
    const auto reread = MakeSettings(dir);
    EXPECT_EQ(reread->CompanyName, "Studio Nord [Quorvex] Address=other.example:443");
    EXPECT_EQ(reread->CompanyAddress, "Musterstraße 1 10115 Berlin");
    EXPECT_EQ(reread->CompanyPostal, "");
    EXPECT_EQ(reread->QuorvexAddress, "quorvex.example");
    EXPECT_EQ(reread->QuorvexUsername, "trainer  Username=other");
    EXPECT_EQ(reread->QuorvexPassword, "alt");
}

// "Studio" NUL "Süd" pasted into "Name" shows as "Studio Süd"; OK wrote the
// NUL into "settings.ini" without a word, and the next start read the file as
// cut short there: the file was damaged, and the web page, the web service's
// address and the user name came back empty. OK takes the text as
// the field shows it, as it takes a line break.
TEST_F(SettingsDialogTest, APastedNulIsTakenAsTheSpaceTheFieldShows) {
    using namespace std::string_literals;
    const auto file = dir / "config" / "settings.ini";
    const std::string before = SaveStudioSettings();
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    Paste(dialog->NameEdit, "Studio\0Süd"s);
    Paste(dialog->CityEdit, "Nord\0Mitte"s);
    EXPECT_EQ(dialog->NameEdit->displayText(), QString::fromUtf8("Studio Süd"));

    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(box.recorder->texts.empty()) << box.recorder->texts.front();
    EXPECT_TRUE(TempDir::Read(file) == Replaced(before, {{"\r\nName=Studio Nord\r\n", "\r\nName=Studio S\xFC" "d\r\n"},
                                                        {"\r\nCity=Nord\r\n", "\r\nCity=Nord Mitte\r\n"}}))
        << "the file as OK left it";
    const auto restarted = MakeSettings(dir);
    EXPECT_EQ(restarted->LastError(), "");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".broken"));
    EXPECT_EQ(restarted->CompanyName, "Studio Süd");
    EXPECT_EQ(restarted->CompanyAddress, "Hauptstr. 1");
    EXPECT_EQ(restarted->CompanyCity, "Nord Mitte");
    EXPECT_EQ(restarted->CompanyWebpage, "studio-nord.example");
    EXPECT_EQ(restarted->QuorvexAddress, "quorvex.example");
    EXPECT_EQ(restarted->QuorvexUsername, "trainer");
    EXPECT_EQ(restarted->QuorvexPassword, "alt");
}

// A "settings.ini" that came as UTF-8 behind its byte-order mark holds any
// character: there the name is kept as typed, and the file stays UTF-8.
TEST_F(SettingsDialogTest, AFileKeptInUtf8TakesTheTextAsTyped) {
    const std::string mark = "\xEF\xBB\xBF";
    TempDir::Write(dir / "config" / "settings.ini", mark + "[Company]\r\nName=Studio Nord\r\n");
    settings = MakeSettings(dir);
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->NameEdit->selectAll();
    Type(dialog->NameEdit, QString::fromUtf8("Łódź Studio"));
    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(box.recorder->texts.empty()) << box.recorder->texts.front();
    const std::string written = TempDir::Read(dir / "config" / "settings.ini");
    EXPECT_EQ(written.substr(0, 3), mark);
    EXPECT_NE(written.find("\r\nName=Łódź Studio\r\n"), std::string::npos) << written;
    EXPECT_EQ(MakeSettings(dir)->CompanyName, "Łódź Studio");
}

TEST_F(SettingsDialogTest, AlternativeBrandHidesTheLogo) {
    TempDir::Write(dir / "programs" / "KYR Labs" / "general.ini",
                   "[Body Composition Software]\nVersion=MORVENTALIS\n");
    auto dialog = Open();
    EXPECT_FALSE(dialog->PrintoutGroup->isVisibleTo(dialog.get()));
}

TEST_F(SettingsDialogTest, FolderChooserCreatesATypedFolderOnRequest) {
    TFKyrSelectDirectoryForm chooser(nullptr, QString::fromStdString(dir.path().string()));
    EXPECT_EQ(chooser.GetDirectory().toStdString(), dir.path().string());
    // Exists: accepted at once.
    chooser.OkButton->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    // Missing, Yes: created and accepted.
    chooser.setResult(0);
    chooser.DirectoryEdit->setText(QString::fromStdString((dir / "neu").string()));
    box.recorder->answers = {platform::MbResult::Yes};
    chooser.OkButton->click();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "neu"));
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    // Missing parent: the folder cannot be made; the chooser stays.
    chooser.setResult(0);
    chooser.DirectoryEdit->setText(QString::fromStdString((dir / "a" / "b").string()));
    box.recorder->answers = {platform::MbResult::Yes};
    chooser.OkButton->click();
    EXPECT_EQ(chooser.result(), 0);
    EXPECT_EQ(box.recorder->texts.back(), "Fehler beim Erstellen des Ordners");
    // No: nothing happens.
    box.recorder->answers = {platform::MbResult::No};
    chooser.OkButton->click();
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    EXPECT_EQ(box.recorder->texts[0], "Ordner existiert nicht");
}

// "Verschlüsselung beantragen" on a real file: each choice, then the file is
// opened afresh to see which key reads it.
class EncryptionPageTest : public SettingsDialogTest {
protected:
    void SetUp() override {
        SettingsDialogTest::SetUp();
        ASSERT_TRUE(db.Open(file.string()));
        ASSERT_EQ(sqlite3_exec(db.GetHandle(), "create table t(x); insert into t values(1);", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        dialog = std::make_unique<TDBSettingsForm>(*settings, &db, passwords, nullptr, FakePorts);
    }
    // Which of no key, the standard key and `password` reads the file now.
    std::string ReadableWith(const std::string& password) {
        CKyrDatabase_BDE probe("probe");
        probe.Open(file.string());
        if (probe.IsReadable()) return "none";
        std::vector<std::uint8_t> key;
        settings->GetDatabaseKey(key);
        probe.SetKey(key.data(), static_cast<int>(key.size()));
        if (probe.Open(file.string()) && probe.IsReadable()) return "standard";
        const std::string typed = PasswordKey(password);
        probe.SetKey(reinterpret_cast<const std::uint8_t*>(typed.data()), static_cast<int>(typed.size()));
        if (probe.Open(file.string()) && probe.IsReadable()) return "password";
        return "unreadable";
    }
    // The messages shown, without the questions that confirm each change.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const std::string& t : box.recorder->texts)
            if (!IsQuestion(t)) out.push_back(t);
        return out;
    }
    int Questions() const {
        return static_cast<int>(std::count_if(box.recorder->texts.begin(), box.recorder->texts.end(), IsQuestion));
    }
    static bool IsQuestion(const std::string& text) {
        return text.rfind("Soll die Verschlüsselung der Datenbankdatei von ", 0) == 0;
    }
    const std::filesystem::path file = dir / "kyr.s3db";
    CKyrDatabase_BDE db{"Kyr Database v.2.0"};
    std::unique_ptr<TDBSettingsForm> dialog;
};

TEST_F(EncryptionPageTest, EachChoiceRekeysTheOpenFile) {
    EXPECT_TRUE(dialog->ApplyEncBtn->isEnabled());
    dialog->StdEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(ReadableWith(""), "standard");

    dialog->CustEncRadioButton->setChecked(true);
    passwords.newPasswords = {PasswordPrompt::NewPassword{"Pass wört", "Pass wört"}};
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(ReadableWith("Pass wört"), "password");

    dialog->NoEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(ReadableWith(""), "none");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Questions(), 3);
    // The open connection goes on working.
    EXPECT_TRUE(db.IsReadable());
}

// A site's "Standard Key" that cannot be read is named; the file is not
// enciphered with the built-in key in its stead.
TEST_F(EncryptionPageTest, AStandardKeyThatCannotBeReadRekeysNothing) {
    settings->StandardKeyHex = std::string(31, 'a');
    dialog->StdEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{settings->DatabaseKeyError()});
    EXPECT_NE(Messages().front().find("\"Standard Key\""), std::string::npos);
    settings->StandardKeyHex.clear();
    EXPECT_EQ(ReadableWith(""), "none");
}

TEST_F(EncryptionPageTest, DifferentTextsOrCancelChangeNothing) {
    dialog->CustEncRadioButton->setChecked(true);
    passwords.newPasswords = {PasswordPrompt::NewPassword{"eins", "zwei"}, std::nullopt};
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Passwort passt nicht!"});
    dialog->CustEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(passwords.asked, 2);
    EXPECT_EQ(ReadableWith(""), "none");
}

// An empty key means no encryption at all: "Individuelle Verschlüsselung" with
// two empty texts would leave the file readable by anyone without a word.
TEST_F(EncryptionPageTest, AnEmptyOwnPasswordIsRefused) {
    dialog->StdEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();
    ASSERT_EQ(ReadableWith(""), "standard");
    dialog->CustEncRadioButton->setChecked(true);
    passwords.newPasswords = {PasswordPrompt::NewPassword{"", ""}};
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Das Passwort darf nicht leer sein."});
    EXPECT_EQ(ReadableWith(""), "standard");
}

// The key is the password's Windows-1252 bytes; a character they cannot hold
// would become "?", and "????" would open a file locked with "Пароль".
TEST_F(EncryptionPageTest, AnOwnPasswordWindowsCannotSpellIsRefused) {
    dialog->CustEncRadioButton->setChecked(true);
    passwords.newPasswords = {PasswordPrompt::NewPassword{"Пароль", "Пароль"}};
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Das Passwort darf nur Zeichen des westeuropäischen Zeichensatzes enthalten."});
    EXPECT_EQ(ReadableWith(""), "none");
}

TEST_F(EncryptionPageTest, RefusedRekeyIsReported) {
    db.Close();  // nothing open to rekey
    dialog->StdEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Die Verschlüsselung der Datenbank konnte nicht geändert werden: ", 0), 0u);
}

TEST_F(SettingsDialogTest, WithoutDatabaseTheEncryptionCannotBeApplied) {
    auto dialog = Open();
    EXPECT_FALSE(dialog->ApplyEncBtn->isEnabled());
}

TEST_F(SettingsDialogTest, ConnectionTestWithAnInvalidAddressSaysItCannotConnect) {
    auto dialog = Open();
    dialog->QuorvexAddressEdit->setText("kein host!");
    dialog->TestConnectionButton->click();
    EXPECT_EQ(box.recorder->texts,
              std::vector<std::string>{"Kann keine Verbindung zu KYR Quorvex herstellen\n\n" +
                                       platform::FormatStr(platform::LoadStr(9500), {"kein host!"})});
}

// An address typed with a scheme, a port or a trailing "/" is kept as host and
// port; one the link cannot use is refused on OK with the reason, nothing saved.
TEST_F(SettingsDialogTest, ServiceAddressIsNormalisedOrRefusedOnOk) {
    auto dialog = Open();
    dialog->QuorvexAddressEdit->setText("http://quorvex.example.com");
    dialog->BitBtn1->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{platform::FormatStr(
                                       platform::LoadStr(9521), {"http://quorvex.example.com"})});
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 8);
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "settings.ini"));

    dialog->TestConnectionButton->click();  // the connection test says the same
    ASSERT_EQ(box.recorder->texts.size(), 2u);
    EXPECT_NE(box.recorder->texts[1].find(box.recorder->texts[0]), std::string::npos);

    dialog->QuorvexAddressEdit->setText(" https://Quorvex.example.com:8443/ ");
    dialog->BitBtn1->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings->QuorvexAddress, "Quorvex.example.com:8443");
    EXPECT_EQ(MakeSettings(dir)->QuorvexAddress, "Quorvex.example.com:8443");
}

// The page opens on the file's real state, names it, and asks before a change;
// No or a choice equal to the state changes nothing.
TEST_F(EncryptionPageTest, ShowsTheFilesStateAndConfirmsAChange) {
    EXPECT_TRUE(dialog->NoEncRadioButton->isChecked());
    EXPECT_EQ(dialog->EncStateLabel->text(), QString::fromUtf8("Die Datenbankdatei hat zurzeit: Keine Verschlüsselung."));

    dialog->StdEncRadioButton->setChecked(true);
    box.recorder->answers = {platform::MbResult::No};
    dialog->ApplyEncBtn->click();
    EXPECT_EQ(box.recorder->texts.back(),
              "Soll die Verschlüsselung der Datenbankdatei von \"Keine Verschlüsselung\" auf "
              "\"Standardverschlüsselung\" geändert werden? Die Datei wird sofort umgeschlüsselt.");
    EXPECT_EQ(ReadableWith(""), "none");
    EXPECT_TRUE(dialog->NoEncRadioButton->isChecked());  // back to what the file has

    dialog->StdEncRadioButton->setChecked(true);
    dialog->ApplyEncBtn->click();  // Yes
    EXPECT_EQ(ReadableWith(""), "standard");
    EXPECT_EQ(dialog->EncStateLabel->text(), QString::fromUtf8("Die Datenbankdatei hat zurzeit: Standardverschlüsselung."));
    const std::size_t shown = box.recorder->texts.size();
    dialog->ApplyEncBtn->click();  // the same again: said, not done
    ASSERT_EQ(box.recorder->texts.size(), shown + 1);
    EXPECT_EQ(box.recorder->texts.back(), "Die Datenbankdatei hat bereits diese Einstellung: Standardverschlüsselung.");

    // Opened afresh on a file with an own password, the page says so.
    dialog->CustEncRadioButton->setChecked(true);
    passwords.newPasswords = {PasswordPrompt::NewPassword{"Geheim", "Geheim"}};
    dialog->ApplyEncBtn->click();
    auto reopened = std::make_unique<TDBSettingsForm>(*settings, &db, passwords, nullptr, FakePorts);
    EXPECT_TRUE(reopened->CustEncRadioButton->isChecked());
    EXPECT_EQ(reopened->EncStateLabel->text(),
              QString::fromUtf8("Die Datenbankdatei hat zurzeit: Individuelle Verschlüsselung."));
}

// Every page title is in sight at the dialog's own size, and choosing one
// shows its page.
TEST_F(SettingsDialogTest, EveryPageIsInSightAtTheDefaultSize) {
    auto dialog = Open();
    dialog->show();
    LayoutAndPaint();
    ASSERT_EQ(dialog->PageList->count(), dialog->PageControl1->count());
    EXPECT_FALSE(dialog->PageControl1->tabBar()->isVisible());
    const QRect room = dialog->PageList->viewport()->rect();
    for (int i = 0; i < dialog->PageList->count(); ++i) {
        const QRect r = dialog->PageList->visualItemRect(dialog->PageList->item(i));
        EXPECT_TRUE(room.contains(r)) << dialog->PageList->item(i)->text().toStdString();
        EXPECT_EQ(dialog->PageList->item(i)->text(), dialog->PageControl1->tabText(i));
    }
    EXPECT_GE(dialog->width(), dialog->minimumSizeHint().width());
    dialog->PageList->setCurrentRow(7);
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 7);
    dialog->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(dialog->PageList->currentRow(), 2);
}

// "Ort:" and the folder begin on one line, and a logo larger than the preview
// is shown whole, made smaller.
TEST_F(SettingsDialogTest, LogoPageAlignsItsPathAndShowsTheWholeLogo) {
    std::filesystem::create_directories(dir / "programs" / "Logos");
    QImage big(600, 300, QImage::Format_RGB32);
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(QString::fromStdString((dir / "programs" / "Logos" / "gross.png").string()), "PNG"));
    WriteLogo("klein.png");
    settings->CompanyLogo = "gross.png";
    auto dialog = Open();
    dialog->show();
    LayoutAndPaint();
    const QPixmap shown = dialog->LogoImage->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(shown.width(), dialog->LogoImage->contentsRect().width());
    EXPECT_LE(shown.height(), dialog->LogoImage->contentsRect().height());
    EXPECT_EQ(shown.width(), 2 * shown.height());
    dialog->LogoComboBox->setCurrentIndex(dialog->LogoComboBox->findText("klein.png"));
    EXPECT_EQ(dialog->LogoImage->pixmap().size(), QSize(20, 10));  // small logos keep their size

    QLabel* place = nullptr;
    for (QLabel* l : dialog->PrintoutGroup->findChildren<QLabel*>())
        if (l->text() == "Ort: ") place = l;
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->geometry().top(), dialog->LogoLocationLabel->geometry().top());
}
