// The main controller without a display: the database folder and the start
// ending early.
#include "AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrDatabase_BDE.h"
#include "platform/Paths.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

namespace {

class RecordingView : public MainView {
public:
    void SetExportEnabled(bool e) override { exportEnabled = e; }
    void SetPrintEnabled(bool e) override { printEnabled = e; }
    void InvalidateStatusBar() override { ++statusBarRedraws; }
    void ShowWebImportButton() override { webButton = true; }
    void ShowClientForm(QWidget*) override {}
    void RunSettingsDialog(CaKyrDatabase*) override { ++settingsDialogs; }
    bool exportEnabled = false, printEnabled = false, webButton = false;
    int statusBarRedraws = 0, settingsDialogs = 0;
};

}  // namespace

class MainCtrlTest : public ::testing::Test {
protected:
    void UseDatabasePath(const std::filesystem::path& path) {
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + path.string() + "\n");
        settings = MakeSettings(dir);
    }
    TempDir dir;
    std::unique_ptr<Settings> settings;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    RecordingView view;
};

TEST_F(MainCtrlTest, MissingFolderIsCreatedAfterYesWithAllItsLevels) {
    const auto folder = dir / "programs" / "Common Files" / "KyrDB30";
    UseDatabasePath(folder / "kyr.s3db");
    box.recorder->answers = {platform::MbResult::Yes};
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0],
              "Verzeichnis:\n" + (folder / "").string() + "\nexistiert nicht. Möchte Sie es erstellen?");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(MainCtrlTest, MissingFolderDeclinedEndsTheStartQuietly) {
    const auto folder = dir / "nowhere";
    UseDatabasePath(folder / "kyr.s3db");
    box.recorder->answers = {platform::MbResult::No};
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.IsTerminated());
    EXPECT_EQ(box.recorder->texts.size(), 1u);  // the question, nothing after it
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(ctrl.Database(), nullptr);
}

TEST_F(MainCtrlTest, FolderThatCannotBeMadeGivesTheMessageAsException) {
    TempDir::Write(dir / "afile", "x");  // a file where a folder should be
    const auto folder = dir / "afile" / "db";
    UseDatabasePath(folder / "kyr.s3db");
    box.recorder->answers = {platform::MbResult::Yes};
    try {
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erstellung nicht möglich " + (folder / "").string() + " Verzeichnis.");
    }
}

TEST_F(MainCtrlTest, ExistingFolderAsksNothing) {
    std::filesystem::create_directories(dir / "db");
    UseDatabasePath(dir / "db" / "other.s3db");
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    EXPECT_TRUE(box.recorder->texts.empty());
}

TEST_F(MainCtrlTest, EmptyPathInTheFileFallsBackToTheDefaultAndIsSaved) {
    TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=\n");
    settings = MakeSettings(dir);
    ASSERT_EQ(settings->GetDatabasePath(), "");
    box.recorder->answers = {platform::MbResult::No};
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    const std::string expected = platform::DefaultDatabasePath().string();
    EXPECT_EQ(settings->GetDatabasePath(), expected);
    EXPECT_NE(TempDir::Read(dir / "config" / "settings.ini").find("Optional Path=" + expected),
              std::string::npos);
}

TEST_F(MainCtrlTest, WindowServicesReachTheView) {
    std::filesystem::create_directories(dir / "db");
    UseDatabasePath(dir / "db" / "kyr.s3db");
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.EnableExport(true));
    EXPECT_TRUE(ctrl.EnablePrint(true));
    ctrl.RefreshStatusBar();
    ctrl.ShowWebImportButton();
    ctrl.ShowSettings();
    EXPECT_TRUE(view.exportEnabled);
    EXPECT_TRUE(view.printEnabled);
    EXPECT_TRUE(view.webButton);
    EXPECT_EQ(view.statusBarRedraws, 1);
    EXPECT_EQ(view.settingsDialogs, 1);
    EXPECT_EQ(ctrl.GetLastImportTimeText(), "00:00:00");
}

// The web account is typed into the settings dialog; the link comes up after
// it without a restart, and the status bar shows the link's import time.
TEST_F(MainCtrlTest, SettingsDialogIsFollowedByTheWebLink) {
    struct Link : CKyrBrowserWebLink {
        bool ConnectWebLink() override { return ++connects > 1; }  // the account comes with the dialog
        std::string GetLastImportTimeText() const override { return "12:34:56"; }
        int connects = 0;
    };
    std::filesystem::create_directories(dir / "db");
    UseDatabasePath(dir / "db" / "kyr.s3db");
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    auto owned = std::make_unique<Link>();
    Link* link = owned.get();
    ctrl.GetBrowserCtrl()->SetWebLink(std::move(owned));
    EXPECT_FALSE(ctrl.GetBrowserCtrl()->ConnectWebLink());
    EXPECT_FALSE(view.webButton);
    ctrl.ShowSettings();
    EXPECT_EQ(link->connects, 2);
    EXPECT_TRUE(view.webButton);
    EXPECT_EQ(ctrl.GetLastImportTimeText(), "12:34:56");
}

// Opening the database: plain, standard key and own password.
namespace {

enum class Cipher { None, Standard, Password };

// A small database file enciphered as asked.
void MakeDatabase(const std::filesystem::path& file, Cipher cipher, const Settings& settings,
                  const std::string& password = "Geheimnis ß") {
    CKyrDatabase_BDE db("fixture");
    ASSERT_TRUE(db.Open(file.string()));
    ASSERT_EQ(sqlite3_exec(db.GetHandle(), "create table Fixture(ID integer); insert into Fixture values(7);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    if (cipher == Cipher::Standard) {
        std::vector<std::uint8_t> key;
        settings.GetDatabaseKey(key);
        ASSERT_TRUE(db.Rekey(key.data(), static_cast<int>(key.size())));
    } else if (cipher == Cipher::Password) {
        const std::string key = PasswordKey(password);
        ASSERT_TRUE(db.Rekey(reinterpret_cast<const std::uint8_t*>(key.data()), static_cast<int>(key.size())));
    }
}

}  // namespace

class DatabaseOpeningTest : public MainCtrlTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "db");
        UseDatabasePath(file);
    }
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
};

TEST_F(DatabaseOpeningTest, EachFixtureOpensWithTheFewestQuestions) {
    struct Case {
        Cipher cipher;
        int prompts;
    } cases[] = {{Cipher::None, 0}, {Cipher::Standard, 0}, {Cipher::Password, 1}};
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        MakeDatabase(file, c.cipher, *settings);
        passwords.asked = 0;
        passwords.passwords = {std::string("Geheimnis ß")};
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_FALSE(ctrl.IsTerminated());
        EXPECT_EQ(passwords.asked, c.prompts);
        ASSERT_NE(ctrl.Database(), nullptr);
        EXPECT_TRUE(ctrl.Database()->IsReadable());
        EXPECT_TRUE(box.recorder->texts.empty());
    }
}

TEST_F(DatabaseOpeningTest, WrongOrCancelledPasswordEndsTheStartAndLeavesTheFileAlone) {
    MakeDatabase(file, Cipher::Password, *settings);
    const std::string before = TempDir::Read(file);
    for (std::optional<std::string> answer : {std::optional<std::string>("falsch"), std::optional<std::string>()}) {
        box.recorder->texts.clear();
        passwords.asked = 0;
        passwords.passwords = {answer};
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_TRUE(ctrl.IsTerminated());
        EXPECT_EQ(passwords.asked, 1);  // one attempt only
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Falsches Passwort!"});
        EXPECT_EQ(ctrl.Database(), nullptr);
    }
    EXPECT_EQ(TempDir::Read(file), before);
}

TEST_F(DatabaseOpeningTest, MissingFileIsCreatedEncipheredWithTheStandardKey) {
    {
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_FALSE(ctrl.IsTerminated());
        ASSERT_NE(ctrl.Database(), nullptr);
        EXPECT_TRUE(ctrl.Database()->IsReadable());
    }
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_EQ(passwords.asked, 0);
    const std::string bytes = TempDir::Read(file);
    ASSERT_GE(bytes.size(), 1024u);
    EXPECT_NE(bytes.substr(0, 15), "SQLite format 3");
    CKyrDatabase_BDE plain("probe");
    plain.Open(file.string());
    EXPECT_FALSE(plain.IsReadable());
    // The next start opens it with the standard key, without a question.
    CKyrBMainCtrl again(&view, *settings, passwords);
    EXPECT_FALSE(again.IsTerminated());
    EXPECT_EQ(passwords.asked, 0);
}

TEST_F(DatabaseOpeningTest, FileThatCannotBeOpenedIsReportedAsSuchNotAsAPassword) {
    std::filesystem::create_directories(file);  // a folder where the file should be
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.IsTerminated());
    EXPECT_EQ(passwords.asked, 0);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0].rfind("Die Datenbank \"" + file.string() + "\" kann nicht geöffnet werden: ", 0), 0u)
        << box.recorder->texts[0];
}

TEST_F(DatabaseOpeningTest, DamagedFileIsReportedWithTheEngineReason) {
    MakeDatabase(file, Cipher::None, *settings);
    std::string bytes = TempDir::Read(file);
    for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
    TempDir::Write(file, bytes);
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.IsTerminated());
    EXPECT_EQ(passwords.asked, 0);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("kann nicht geöffnet werden: "), std::string::npos)
        << box.recorder->texts[0];
    EXPECT_EQ(TempDir::Read(file), bytes);
}
