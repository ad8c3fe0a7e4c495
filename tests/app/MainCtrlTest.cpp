// The main controller without a display: the database folder and the start
// ending early.
#include "AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/Sql.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "support/KilledWriter.h"
#include "support/LockWait.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"

#include <QTest>
#include <gtest/gtest.h>

#include <map>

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

namespace {

// Damage done to a database file after its first page, or to that page.
enum class Damage { CutAfterPageTwo, PagesAfterPageOne, PageOne };

std::string Damaged(std::string bytes, Damage damage) {
    const std::size_t page = CKyrDatabase_BDE::kPageSize;
    switch (damage) {
        case Damage::CutAfterPageTwo: return bytes.substr(0, 2 * page);
        case Damage::PagesAfterPageOne: std::fill(bytes.begin() + page, bytes.end(), '\xA5'); break;
        case Damage::PageOne: std::fill(bytes.begin() + 16, bytes.begin() + page, '\xA5'); break;
    }
    return bytes;
}

}  // namespace

// A damaged enciphered file is not a password question: the right key finds the
// damage and says so; only a key that does not fit ends in "Falsches Passwort!".
TEST_F(DatabaseOpeningTest, DamagedEncipheredFileIsReportedAsDamagedNotAsAWrongPassword) {
    // A file as the program makes it: every table, several pages, the standard key.
    { CKyrBMainCtrl maker(&view, *settings, passwords); }
    ASSERT_TRUE(box.recorder->texts.empty());
    const std::string standard = TempDir::Read(file);
    ASSERT_GT(standard.size(), 4u * CKyrDatabase_BDE::kPageSize);
    std::string own;
    {
        CKyrDatabase_BDE db("fixture");
        std::vector<std::uint8_t> key;
        settings->GetDatabaseKey(key);
        db.SetKey(key.data(), static_cast<int>(key.size()));
        ASSERT_TRUE(db.Open(file.string()));
        const std::string password = PasswordKey("Geheimnis ß");
        ASSERT_TRUE(db.Rekey(reinterpret_cast<const std::uint8_t*>(password.data()),
                             static_cast<int>(password.size())));
        db.Close();
        own = TempDir::Read(file);
    }
    const std::string damagedText = "Die Datenbank \"" + file.string() +
                                    "\" kann nicht geöffnet werden: database disk image is malformed";
    const struct {
        const char* name;
        const std::string& bytes;
        Damage damage;
        std::optional<std::string> answer;
        int prompts;
        std::string message;
    } cases[] = {
        {"standard key, cut", standard, Damage::CutAfterPageTwo, std::nullopt, 0, damagedText},
        {"standard key, pages overwritten", standard, Damage::PagesAfterPageOne, std::nullopt, 0, damagedText},
        {"password, cut", own, Damage::CutAfterPageTwo, "Geheimnis ß", 1, damagedText},
        {"password, pages overwritten", own, Damage::PagesAfterPageOne, "Geheimnis ß", 1, damagedText},
        {"wrong password, cut", own, Damage::CutAfterPageTwo, "falsch", 1, "Falsches Passwort!"},
        {"cancelled, cut", own, Damage::CutAfterPageTwo, std::nullopt, 1, "Falsches Passwort!"},
        // The codec leaves no mark to tell a damaged page 1 from a wrong key.
        {"password, page 1 overwritten", own, Damage::PageOne, "Geheimnis ß", 1, "Falsches Passwort!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Damaged(c.bytes, c.damage);
        TempDir::Write(file, bytes);
        box.recorder->texts.clear();
        passwords.asked = 0;
        passwords.passwords = {c.answer};
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_TRUE(ctrl.IsTerminated());
        EXPECT_EQ(ctrl.Database(), nullptr);
        EXPECT_EQ(passwords.asked, c.prompts);
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{c.message});
        EXPECT_EQ(TempDir::Read(file), bytes);
    }
    // Undamaged, the same files open with the same answers.
    for (const std::string& bytes : {standard, own}) {
        TempDir::Write(file, bytes);
        passwords.passwords = {std::string("Geheimnis ß")};
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_FALSE(ctrl.IsTerminated());
    }
}

// A site's own "Standard Key" with a digit too few or too many, or with one
// that is no hex digit, is named at the start. No database is made under the
// built-in key in its stead, and a file enciphered with the site's key is not
// taken for one with a password nobody knows.
TEST_F(DatabaseOpeningTest, ASiteKeyThatCannotBeReadIsNamedAndNoDatabaseIsMade) {
    const std::string siteKey = "00112233445566778899aabbccddeeff";
    const auto useKey = [&](const std::string& key) {
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + file.string() + "\nStandard Key=" + key + "\n");
        settings = MakeSettings(dir);
    };
    const std::string named = "Der Eintrag \"Standard Key\" im Abschnitt [Database] der Einstellungsdatei \"" +
                              (dir / "config" / "settings.ini").string() +
                              "\" besteht nicht aus 32 Hexadezimalziffern (0-9, A-F). Solange er nicht berichtigt "
                              "ist, wird keine Datenbank geöffnet, angelegt oder umgeschlüsselt.";
    for (const std::string& typo : {siteKey.substr(0, 31), siteKey + "0", siteKey.substr(0, 31) + "g"}) {
        for (const bool enciphered : {false, true}) {
            SCOPED_TRACE(typo + (enciphered ? ", file with the site's key" : ", fresh station"));
            std::filesystem::remove(file);
            if (enciphered) {
                useKey(siteKey);
                MakeDatabase(file, Cipher::Standard, *settings);
            }
            const std::string before = enciphered ? TempDir::Read(file) : "";
            useKey(typo);
            box.recorder->texts.clear();
            passwords.asked = 0;
            CKyrBMainCtrl ctrl(&view, *settings, passwords);
            EXPECT_TRUE(ctrl.IsTerminated());
            EXPECT_EQ(ctrl.Database(), nullptr);
            EXPECT_EQ(passwords.asked, 0);
            EXPECT_EQ(box.recorder->texts, std::vector<std::string>{named});
            if (enciphered) EXPECT_EQ(TempDir::Read(file), before);
            else EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    // Once the key is put right, the file opens without a question.
    useKey(siteKey);
    box.recorder->texts.clear();
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    EXPECT_EQ(passwords.asked, 0);
    EXPECT_TRUE(box.recorder->texts.empty());
}

// A settings file cut by a power failure still names the site's database:
// the start opens it and offers no new one in the default place.
TEST_F(DatabaseOpeningTest, ASettingsFileCutByAPowerFailureStillOpensItsDatabase) {
    MakeDatabase(file, Cipher::Standard, *settings);
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\r\nOptional Path=" + file.string() + "\r\n[Company]\r\nName=Stud" +
                       std::string(4096, '\0'));
    settings = MakeSettings(dir);
    EXPECT_NE(settings->LastError().find("settings.ini.broken\" erhalten"), std::string::npos) << settings->LastError();
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    EXPECT_TRUE(box.recorder->texts.empty());
    ASSERT_NE(ctrl.Database(), nullptr);
    EXPECT_EQ(ctrl.Database()->GetPath(), file.string());
    EXPECT_FALSE(std::filesystem::exists(platform::DefaultDatabasePath()));
}

// A plain file whose header no engine reads cannot be helped by a key either.
TEST_F(DatabaseOpeningTest, PlainFileWithADamagedHeaderAsksForNoPassword) {
    MakeDatabase(file, Cipher::None, *settings);
    std::string bytes = TempDir::Read(file);
    bytes[16] = 0;  // page size 3
    bytes[17] = 3;
    TempDir::Write(file, bytes);
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.IsTerminated());
    EXPECT_EQ(passwords.asked, 0);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Die Datenbank \"" + file.string() +
                                                            "\" kann nicht geöffnet werden: file is not a database"});
    EXPECT_EQ(TempDir::Read(file), bytes);
}

// An empty file holds no data yet: it becomes a new database with the standard
// key, as a missing one does, not a plain one.
TEST_F(DatabaseOpeningTest, EmptyFileBecomesAnEncipheredDatabase) {
    TempDir::Write(file, "");
    {
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_FALSE(ctrl.IsTerminated());
        ASSERT_NE(ctrl.GetDataManager(), nullptr);
        EXPECT_EQ(ctrl.Database()->CheckTable("Persons"), 0);
    }
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_EQ(passwords.asked, 0);
    EXPECT_NE(TempDir::Read(file).substr(0, 16), std::string("SQLite format 3\0", 16));
    CKyrDatabase_BDE plain("probe");
    ASSERT_TRUE(plain.Open(file.string()));
    EXPECT_FALSE(plain.IsReadable());
    CKyrDatabase_BDE keyed("probe");
    std::vector<std::uint8_t> key;
    settings->GetDatabaseKey(key);
    keyed.SetKey(key.data(), static_cast<int>(key.size()));
    ASSERT_TRUE(keyed.Open(file.string()));
    EXPECT_TRUE(keyed.IsReadable());
    EXPECT_EQ(keyed.CheckTable("Persons"), 0);
    EXPECT_EQ(keyed.CheckTable("VavovuTests"), 0);
}

namespace {

// The program's own file: every table, the change log, 500 persons, enciphered
// with `key` (the standard key, or a password's).
std::vector<std::uint8_t> ProgramFile(const std::filesystem::path& file, Settings& settings, MainView& view,
                                      PasswordPrompt& passwords, const std::string& password = "") {
    { CKyrBMainCtrl maker(&view, settings, passwords); }
    std::vector<std::uint8_t> key;
    settings.GetDatabaseKey(key);
    if (!password.empty()) {
        CKyrDatabase_BDE db("fixture");
        db.SetKey(key.data(), static_cast<int>(key.size()));
        const std::string own = PasswordKey(password);
        EXPECT_TRUE(db.Open(file.string()) &&
                    db.Rekey(reinterpret_cast<const std::uint8_t*>(own.data()), static_cast<int>(own.size())));
        key.assign(own.begin(), own.end());
    }
    EXPECT_TRUE(killed::Exec(file, key, killed::InsertPersons(500)));
    return key;
}

}  // namespace

// A save cut off by a crash after its pages reached the file: the start finds
// the key without touching the journal, and the file comes back whole, also
// when the key is the password asked for after the other keys failed.
TEST_F(DatabaseOpeningTest, SaveCutOffByACrashComesBackWholeAtTheNextStart) {
    for (const std::string password : {"", "Geheimnis ß"}) {
        SCOPED_TRACE(password);
        std::filesystem::remove(file);
        const auto key = ProgramFile(file, *settings, view, passwords, password);
        ASSERT_TRUE(killed::LeaveCutOffSave(file, key));
        box.recorder->texts.clear();
        passwords.asked = 0;
        passwords.passwords = {std::string("Geheimnis ß")};
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        ASSERT_FALSE(ctrl.IsTerminated());
        EXPECT_EQ(passwords.asked, password.empty() ? 0 : 1);
        EXPECT_TRUE(box.recorder->texts.empty());
        EXPECT_EQ(killed::Content(ctrl.Database()->GetHandle()), "ok 500 0");
        EXPECT_FALSE(std::filesystem::exists(killed::Journal(file)));
    }
}

// A file not empty but shorter than a page is damaged: the start says so with
// the engine's word for it, asks for no password, and writes nothing into it.
TEST_F(DatabaseOpeningTest, FileShorterThanAPageIsReportedDamagedAndLeftAlone) {
    { CKyrBMainCtrl maker(&view, *settings, passwords); }
    const std::string program = TempDir::Read(file);
    for (const std::string& bytes : {std::string("x"), std::string(1, '\0'), program.substr(0, 700)}) {
        SCOPED_TRACE(bytes.size());
        TempDir::Write(file, bytes);
        box.recorder->texts.clear();
        passwords.passwords = {std::string("Geheimnis ß")};
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_TRUE(ctrl.IsTerminated());
        EXPECT_EQ(ctrl.Database(), nullptr);
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Die Datenbank \"" + file.string() +
                                                                "\" kann nicht geöffnet werden: "
                                                                "database disk image is malformed"});
        EXPECT_EQ(TempDir::Read(file), bytes);
    }
    EXPECT_EQ(passwords.asked, 0);
}

// Another program, in a process of its own, holds the write lock on a file it
// made without the change log. The start cannot make the log: it says so and
// ends, rather than run a session in which neither program sees the other's
// changes. Once the lock is gone the next start makes it.
TEST_F(DatabaseOpeningTest, StartThatCannotMakeTheChangeLogSaysSoAndEnds) {
    const auto key = ProgramFile(file, *settings, view, passwords);
    std::string dropLog = "DROP TABLE Change_Log;";
    for (const char* table : {"Persons", "Groups", "VavovuTests", "KyrQuorvexLinks"})
        for (const char* event : {"insert", "update", "delete"})
            dropLog += std::string("DROP TRIGGER ") + table + "_trigger_" + event + ";";
    ASSERT_TRUE(killed::Exec(file, key, dropLog));
    ScopedLockWait wait(std::chrono::milliseconds(300));
    {
        killed::WriteLockHolder other(file, key);
        ASSERT_TRUE(other.Locked());
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        EXPECT_TRUE(ctrl.IsTerminated());
        EXPECT_EQ(ctrl.GetDataManager(), nullptr);
        ASSERT_FALSE(box.recorder->texts.empty());
        EXPECT_EQ(box.recorder->texts.back(),
                  platform::FormatStr(platform::LoadStr(9607), {file.string(), "database is locked"}));
    }
    box.recorder->texts.clear();
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_EQ(ctrl.Database()->CheckTable("Change_Log"), 0);
}

// What a first search would pay, reading every person's tests from the file,
// is paid after the start instead, in steps while the window waits: the start
// reads no test, and once the steps are done a search reads none either.
TEST_F(MainCtrlTest, EveryPersonsTestsAreReadWhileTheWindowWaitsAfterTheStart) {
    App();
    std::filesystem::create_directories(dir / "db");
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    constexpr int kPersons = 40, kTestsEach = 60;  // more tests than one step reads
    {
        auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        ASSERT_TRUE(database->Open(file.string()));
        CKyrBDataManager data(nullptr, std::move(database));
        CKyrGroup* group = records::AddGroup(data, "Yoga");
        records::AddPerson(data, group, "Ohne", "Tests");
        db::SqlTransaction tx(data.GetDatabase()->GetHandle());
        for (int p = 0; p < kPersons; ++p) {
            CKyrPerson* person = records::AddPerson(data, group, "Mitglied " + std::to_string(p), "Eva");
            for (int t = 0; t < kTestsEach; ++t) records::AddTest(data, person, "Test " + std::to_string(t), 45000 + t);
        }
        ASSERT_TRUE(tx.Commit());
    }
    UseDatabasePath(file);
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    CKyrBDataManager& data = *ctrl.GetDataManager();
    CKyrBDBBrowserCtrl& browser = *ctrl.GetBrowserCtrl();
    EXPECT_EQ(data.TestCache.size(), 0u);
    EXPECT_TRUE(browser.PreloadingTests());
    QTRY_VERIFY_WITH_TIMEOUT(!browser.PreloadingTests(), 60000);
    ASSERT_EQ(data.TestCache.size(), static_cast<size_t>(kPersons));
    std::map<int, const CKyrCompleteVavovuTest*> firstTests;
    for (const auto& [person, tests] : data.TestCache) {
        EXPECT_EQ(tests.size(), static_cast<size_t>(kTestsEach));
        firstTests[person] = &tests.front();
    }

    browser.SearchDatabase("Test", 0, true, false);
    QTRY_VERIFY_WITH_TIMEOUT(!browser.SearchRunning(), 60000);
    EXPECT_EQ(browser.ListModel().rowCount(), kPersons * kTestsEach);
    std::map<int, const CKyrCompleteVavovuTest*> after;
    for (const auto& [person, tests] : data.TestCache) after[person] = &tests.front();
    EXPECT_EQ(after, firstTests);  // each person's list is the one read after the start
}
