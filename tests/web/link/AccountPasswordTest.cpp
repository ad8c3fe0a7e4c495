// The web service's password from the settings dialog to the wire, against
// the test service, which logs how many bytes of password each request
// carried: the password kept is the one sent, never a part of it.
#include "WebCtrlFixture.h"

#include "app/AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/CKyrSyncCtrl.h"
#include "app/NoWindowView.h"
#include "app/PasteText.h"
#include "app/TDBSettingsForm.h"
#include "platform/SecretStore.h"
#include "platform/StringTable.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using platform::FormatStr;
using platform::LoadStr;
using namespace std::string_literals;

class AccountPasswordTest : public WebCtrlTest {
protected:
    AccountPasswordTest() { App(); }

    std::filesystem::path File() const { return dir / "config" / "settings.ini"; }
    std::filesystem::path Secrets() const { return dir / "config" / "secrets"; }
    // Every request of this test's account, authorised or not.
    std::vector<nlohmann::json> Tried() const { return service.TriedAs(user); }

    // A start on the files as they are now: its link asks for the version.
    // What the start told, and whether its link connected (why not, if not).
    struct Started {
        std::string told;
        std::string password;
        bool connected = false;
        std::string connectError;
    };
    Started StartAndAsk() {
        auto restarted = MakeSettings(dir);
        Started started{restarted->LastError(), restarted->QuorvexPassword};
        CKyrWebCtrl web(*restarted);
        started.connected = web.Connect();
        started.connectError = web.GetConnectError();
        std::string error;
        web.SendNow({GET_VERSION, "GET", "mach-api/version/", ""}, error);
        return started;
    }

    ScriptedPasswords passwords;
};

// A password pasted with a NUL and more behind it: the connection
// test and the link after the next start logged in with the part before the
// NUL (here the service's own password, so the test even said it works),
// while OK kept the whole text in the password store without a word. Now
// neither test nor OK sends or keeps it: OK names the NUL, shows the field,
// and leaves the file and the password store as they were, as does
// "Abbrechen" after it; the next start logs in with the password kept.
TEST_F(AccountPasswordTest, APastedNulInThePasswordIsRefusedOnOkAndNothingIsKeptOrSentCut) {
    const std::string kept = service.Password();
    ASSERT_TRUE(settings->Save()) << settings->LastError();
    const std::string file = TempDir::Read(File()), secrets = TempDir::Read(Secrets());
    ASSERT_NE(secrets, "");
    TDBSettingsForm dialog(*settings, nullptr, passwords);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_NO_FATAL_FAILURE(Paste(dialog.QuorvexPasswordEdit, kept + "\0cd"s));

    QTest::mouseClick(dialog.TestConnectionButton, Qt::LeftButton);
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{"Kann keine Verbindung zu KYR Quorvex herstellen\n\n" + LoadStr(9038)});
    EXPECT_TRUE(Tried().empty()) << testing::PrintToString(Tried());

    dialog.PageControl1->setCurrentIndex(0);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.recorder->texts.size(), 2u);
    EXPECT_EQ(messages.recorder->texts.back(), LoadStr(9036));
    EXPECT_EQ(dialog.PageControl1->tabText(dialog.PageControl1->currentIndex()), "KYR Quorvex");
    EXPECT_TRUE(dialog.QuorvexPasswordEdit->hasFocus());
    EXPECT_TRUE(TempDir::Read(File()) == file) << "settings.ini changed";
    EXPECT_TRUE(TempDir::Read(Secrets()) == secrets) << "the password store changed";
    EXPECT_EQ(settings->QuorvexPassword, kept);

    QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(TempDir::Read(File()) == file) << "settings.ini changed";
    EXPECT_TRUE(TempDir::Read(Secrets()) == secrets) << "the password store changed";

    const Started started = StartAndAsk();
    EXPECT_EQ(started.told, "");
    EXPECT_TRUE(started.password == kept);
    EXPECT_TRUE(started.connected) << started.connectError;
    const auto tried = Tried();
    ASSERT_EQ(tried.size(), 1u) << testing::PrintToString(tried);
    EXPECT_EQ(tried[0]["password_bytes"], kept.size());
    EXPECT_TRUE(tried[0]["authorised"].get<bool>());
}

// A password with a NUL kept by an older version, in the password store or
// in clear in "settings.ini" (by hand): no start logs in with the part before
// the NUL, and the start says why the link stays down. A NUL in the file ends
// what the file holds, so a clear one is never read at all (the file is
// told as damaged).
TEST_F(AccountPasswordTest, APasswordWithANulKeptBeforeIsNeverSentCutShort) {
    const std::string whole = service.Password() + "\0cd"s;
    const std::string account = "[Quorvex]\r\nAddress=" + settings->QuorvexAddress + "\r\nUsername=" + user +
                                "\r\nCAFile=" + settings->QuorvexCAFile + "\r\n";
    const struct {
        const char* where;
        std::string file;
        bool inStore;
        std::string told;      // the start's message begins so
        std::string password;  // the password the start holds
        std::string connectError;
    } cases[] = {
        {"in the password store", account, true, LoadStr(9037), whole, LoadStr(9038)},
        {"in clear in settings.ini", account + "Password=" + whole + "\r\nImportInterval=60\r\n", false,
         FormatStr(LoadStr(9002), {File().string(), ""}).substr(0, 40), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::filesystem::remove(Secrets());
        std::filesystem::remove(File().string() + ".broken");
        TempDir::Write(File(), c.file);
        if (c.inStore) {
            EXPECT_TRUE(platform::FileSecretStore(Secrets()).Set("quorvex-password", whole));
        }
        const std::string secrets = std::filesystem::exists(Secrets()) ? TempDir::Read(Secrets()) : "";
        const std::size_t tried = Tried().size();

        const Started started = StartAndAsk();
        EXPECT_TRUE(started.told.starts_with(c.told)) << started.told;
        EXPECT_TRUE(started.password == c.password);
        EXPECT_FALSE(started.connected);
        EXPECT_EQ(started.connectError, c.connectError);
        EXPECT_EQ(Tried().size(), tried) << testing::PrintToString(Tried());
        EXPECT_TRUE((std::filesystem::exists(Secrets()) ? TempDir::Read(Secrets()) : "") == secrets)
            << "the password store changed";
    }
}

namespace {

// A main window that hands out the file to switch to.
class ChoosingView : public NoWindowView {
public:
    std::string ChooseDatabaseFile(const std::string&) override { return next; }
    std::string next;
};

}  // namespace

// A password with a NUL kept by an older version is never sent, yet it holds
// back nothing else the program saves: "Wechsle Datenbank" notes the new file
// for the next start, the sync window its list of files, without a word of
// the password. The password store stays as it was, and the next start still
// names the password and sends nothing.
TEST_F(AccountPasswordTest, APasswordWithANulKeptBeforeHoldsBackNoOtherSetting) {
    const std::string whole = service.Password() + "\0cd"s;
    const std::filesystem::path first = dir / "first" / "kyr.s3db", second = dir / "second" / "kyr.s3db";
    for (const auto& file : {first, second}) {
        std::filesystem::create_directories(file.parent_path());
        CKyrDatabase_BDE made("Kyr Database v.2.0");
        std::vector<std::uint8_t> key;
        settings->GetDatabaseKey(key);
        made.SetKey(key.data(), static_cast<int>(key.size()));
        ASSERT_TRUE(made.Open(file.string()));
    }
    const struct {
        const char* name;
        std::function<void(Settings&)> save;  // of another setting, as the program makes it
        std::function<bool(const Settings&)> kept;
    } cases[] = {
        {"Wechsle Datenbank",
         [&](Settings& program) {
             ChoosingView view;
             view.next = second.string();
             CKyrBMainCtrl ctrl(&view, program, passwords);
             EXPECT_TRUE(ctrl.ChangeDatabase());
         },
         [&](const Settings& read) { return read.GetDatabasePath() == second.string(); }},
        {"the sync window's files",
         [&](Settings& program) {
             CKyrSyncCtrl sync(*manager, program, passwords);
             EXPECT_TRUE(sync.Browse(first.string()));
         },
         [&](const Settings& read) {
             std::string files[5];
             read.GetSyncDatabases(files[0], files[1], files[2], files[3], files[4]);
             return files[0] == first.string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::Write(File(), "[Quorvex]\r\nAddress=" + settings->QuorvexAddress + "\r\nUsername=" + user +
                                   "\r\nCAFile=" + settings->QuorvexCAFile + "\r\n[Database]\r\nOptional Path=" +
                                   first.string() + "\r\n");
        EXPECT_TRUE(platform::FileSecretStore(Secrets()).Set("quorvex-password", whole));
        const std::string secrets = TempDir::Read(Secrets());
        auto program = MakeSettings(dir);
        EXPECT_EQ(program->LastError(), LoadStr(9037));
        messages.recorder->texts.clear();

        c.save(*program);
        EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
        EXPECT_TRUE(c.kept(*MakeSettings(dir))) << TempDir::Read(File());
        EXPECT_TRUE(TempDir::Read(Secrets()) == secrets) << "the password store changed";
        EXPECT_EQ(TempDir::Read(File()).find(service.Password()), std::string::npos) << "a clear copy was written";

        const Started started = StartAndAsk();
        EXPECT_EQ(started.told, LoadStr(9037));
        EXPECT_TRUE(started.password == whole);
        EXPECT_FALSE(started.connected);
        EXPECT_TRUE(Tried().empty()) << testing::PrintToString(Tried());
    }
}
