// The web service's password from the settings dialog to the wire, against
// the test service, which logs how many bytes of password each request
// carried: the password kept is the one sent, never a part of it.
#include "WebCtrlFixture.h"

#include "app/AppTestSupport.h"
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
