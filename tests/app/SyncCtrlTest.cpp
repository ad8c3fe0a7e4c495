// The copying dialog's controller on real files: which targets it opens and
// how, what a wrong password does, the recent-files list, and what the
// actions add to either side.
#include "AppTestSupport.h"
#include "app/CKyrSyncCtrl.h"
#include "app/PasswordPrompt.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/DatabaseEvents.h"
#include "db/Sql.h"
#include "platform/StringTable.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/RecordingMessageBox.h"
#include "support/SuperJournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::LoadStr;

namespace {

class SyncCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = MakeSettings(dir);
        settings->GetDatabaseKey(standard);
        current = Manager(File("kyr.s3db"), &standard);
        CKyrGroup g;
        g.SetName("Hauptgruppe");
        CKyrPerson p(current->AddGroup(g));
        p.SetLastName("Berg");
        p.SetFirstName("Anna");
        p.SetSex("F");
        CKyrCompleteVavovuTest t(current->AddPerson(p));
        t.SetName("Erster Test");
        ASSERT_TRUE(current->AddTest(t));
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    static std::unique_ptr<CKyrBDataManager> Manager(const std::string& path, const std::vector<std::uint8_t>* key) {
        auto db = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        if (key) db->SetKey(key->data(), static_cast<int>(key->size()));
        EXPECT_TRUE(db->Open(path) && db->IsReadable());
        return std::make_unique<CKyrBDataManager>(nullptr, std::move(db));
    }
    // A target file with one group of its own, enciphered with `key` (none: plain).
    void MakeTarget(const std::string& name, const std::vector<std::uint8_t>* key) {
        auto m = Manager(File(name), key);
        CKyrGroup g;
        g.SetName("Zielgruppe " + name);
        ASSERT_TRUE(m->AddGroup(g));
    }
    int Count(const std::string& name, const std::vector<std::uint8_t>* key, const std::string& table) {
        auto m = Manager(File(name), key);
        db::SqlStatement st(m->GetDatabase()->GetHandle(), "SELECT COUNT(*) FROM " + table);
        return st.Prepared() && st.Step() == SQLITE_ROW ? st.ColumnInt(0) : -1;
    }
    std::vector<std::string>& Texts() { return box.recorder->texts; }

    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    std::vector<std::uint8_t> standard;
    std::unique_ptr<CKyrBDataManager> current;
};

TEST_F(SyncCtrlTest, TargetsOpenPlainWithTheStandardKeyOrWithTheirPassword) {
    const std::string secret = PasswordKey("geheim");
    const std::vector<std::uint8_t> own(secret.begin(), secret.end());
    MakeTarget("plain.s3db", nullptr);
    MakeTarget("standard.s3db", &standard);
    MakeTarget("own.s3db", &own);
    CKyrSyncCtrl sync(*current, *settings, passwords);
    EXPECT_FALSE(sync.HasTarget());

    ASSERT_TRUE(sync.Browse(File("plain.s3db")));
    EXPECT_EQ(sync.TargetTree().Children.at(0).Text, "Zielgruppe plain.s3db");
    ASSERT_TRUE(sync.Browse(File("standard.s3db")));
    EXPECT_EQ(passwords.asked, 0);

    // A wrong password says so and keeps the dialog and its target.
    passwords.passwords = {"falsch"};
    EXPECT_FALSE(sync.Browse(File("own.s3db")));
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(7217)});
    EXPECT_EQ(sync.TargetPath(), File("standard.s3db"));
    passwords.passwords = {std::nullopt};  // the password dialog closed without OK
    EXPECT_FALSE(sync.Browse(File("own.s3db")));
    EXPECT_EQ(Texts().size(), 2u);
    passwords.passwords = {"geheim"};
    ASSERT_TRUE(sync.Browse(File("own.s3db")));
    EXPECT_EQ(sync.TargetTree().Text, File("own.s3db"));
    EXPECT_EQ(sync.TargetTree().Children.at(0).ImageIndex, 2);
}

// After a refused file the chosen entry is the open target again, and the
// actions write into the file the list shows.
TEST_F(SyncCtrlTest, AfterARefusedTargetTheChosenEntryIsTheOpenTarget) {
    const std::string secret = PasswordKey("geheim");
    const std::vector<std::uint8_t> own(secret.begin(), secret.end());
    MakeTarget("erst.s3db", nullptr);
    MakeTarget("fremd.s3db", &own);
    {
        CKyrSyncCtrl sync(*current, *settings, passwords);
        ASSERT_TRUE(sync.Browse(File("erst.s3db")));
        passwords.passwords = {"falsch", "falsch"};
        EXPECT_FALSE(sync.Browse(File("fremd.s3db")));
        ASSERT_EQ(sync.RecentFiles().size(), 2u);
        EXPECT_EQ(sync.RecentFiles()[sync.SelectedIndex()], sync.TargetPath());
        EXPECT_EQ(sync.TargetPath(), File("erst.s3db"));
        EXPECT_FALSE(sync.Select(1));  // the refused file chosen from the list
        EXPECT_EQ(sync.SelectedIndex(), 0);
        EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Export, nullptr));
    }
    EXPECT_EQ(Count("erst.s3db", nullptr, "Groups"), 2);
    EXPECT_EQ(Count("fremd.s3db", &own, "Groups"), 1);
}

// Browsing while five files are listed drops the oldest, even when it is the
// open target; should the new file be refused, no entry would show that
// target, so it is closed and the actions ask for a file.
TEST_F(SyncCtrlTest, ATargetDroppedFromTheListIsClosedWhenTheNewFileIsRefused) {
    for (const char* name : {"1.s3db", "2.s3db", "3.s3db", "4.s3db", "5.s3db"}) MakeTarget(name, nullptr);
    const std::string secret = PasswordKey("geheim");
    const std::vector<std::uint8_t> own(secret.begin(), secret.end());
    MakeTarget("fremd.s3db", &own);
    settings->SetSyncDatabases(File("1.s3db"), File("2.s3db"), File("3.s3db"), File("4.s3db"), File("5.s3db"));
    CKyrSyncCtrl sync(*current, *settings, passwords);
    ASSERT_EQ(sync.TargetPath(), File("1.s3db"));
    passwords.passwords = {"falsch"};
    EXPECT_FALSE(sync.Browse(File("fremd.s3db")));
    EXPECT_FALSE(sync.HasTarget());
    EXPECT_EQ(sync.SelectedIndex(), -1);
    EXPECT_FALSE(sync.Run(CKyrSyncCtrl::Action::Export, nullptr));
    EXPECT_EQ(Texts().back(), LoadStr(7216));
}

TEST_F(SyncCtrlTest, RefusedTargetsSayWhy) {
    CKyrSyncCtrl sync(*current, *settings, passwords);
    EXPECT_FALSE(sync.OpenTargetDatabase(File("missing/target.s3db")));
    EXPECT_FALSE(sync.OpenTargetDatabase(File("kyr.s3db")));
    EXPECT_FALSE(sync.Run(CKyrSyncCtrl::Action::Synchronise, nullptr));
    ASSERT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Texts()[0], LoadStr(7212) + " '" + File("missing/target.s3db") + "'. " + LoadStr(7213));
    EXPECT_EQ(Texts()[1], platform::FormatStr(LoadStr(9802), {File("kyr.s3db")}));
    EXPECT_EQ(Texts()[2], LoadStr(7216));
    EXPECT_FALSE(sync.HasTarget());
}

// A FIFO beside the chosen target (its "-journal" or "-wal") hung the dialog
// in the engine's open for good. It is named at once, in a child that must
// end, and no target is taken.
TEST_F(SyncCtrlTest, AFifoBesideTheTargetIsNamedAndNothingWaits) {
    MakeTarget("ziel.s3db", &standard);
    for (const char* side : {"-journal", "-wal"}) {
        SCOPED_TRACE(side);
        const std::string fifo = File("ziel.s3db") + side;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string said = InChild([&] {
            CKyrSyncCtrl sync(*current, *settings, passwords);
            const bool opened = sync.OpenTargetDatabase(File("ziel.s3db"));
            return std::string(opened || sync.HasTarget() ? "taken" : "refused") +
                   (Texts().size() == 1 ? "\n" + Texts()[0] : "");
        });
        EXPECT_EQ(said, "refused\n" + platform::FormatStr(LoadStr(9603),
                                                          {File("ziel.s3db"),
                                                           platform::FormatStr(LoadStr(9871), {fifo, LoadStr(9872)})}));
        std::filesystem::remove(fifo);
    }
}

// A target whose journal names a super-journal (a transaction over several
// databases, which this program never makes) hung the dialog on a FIFO of
// that name, or deleted the user's file of that name and took the target.
// The target is refused with the journal named, in a child that must end,
// and the named file stays.
TEST_F(SyncCtrlTest, ATargetWhoseJournalNamesASuperJournalIsRefusedByName) {
    const std::string notes = File("Notizen.txt"), fifo = File("Leitung");
    TempDir::Write(notes, "Trainingsplan\n");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MakeTarget("ziel.s3db", &standard);
    const std::string target = File("ziel.s3db"), journal = killed::Journal(target);
    ASSERT_TRUE(killed::Exec(target, standard, killed::InsertPersons(500)));
    ASSERT_TRUE(killed::LeaveCutOffSave(target, standard));
    const std::string original = TempDir::Read(journal);
    for (const std::string& named : {fifo, notes}) {
        SCOPED_TRACE(named);
        TempDir::Write(journal, original);
        ASSERT_TRUE(superjournal::Name(journal, named));
        const std::string said = InChild([&] {
            CKyrSyncCtrl sync(*current, *settings, passwords);
            const bool opened = sync.OpenTargetDatabase(target);
            return std::string(opened || sync.HasTarget() ? "taken" : "refused") +
                   (Texts().size() == 1 ? "\n" + Texts()[0] : "");
        });
        EXPECT_EQ(said, "refused\n" + platform::FormatStr(LoadStr(9603),
                                                          {target, platform::FormatStr(LoadStr(9880), {journal, named})}));
        EXPECT_EQ(TempDir::Read(notes), "Trainingsplan\n");
        EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
    }
}

// A new file becomes an enciphered, empty database; exporting into it twice
// copies everything once.
TEST_F(SyncCtrlTest, ExportIntoANewFileTwiceCopiesEverythingOnce) {
    {
        CKyrSyncCtrl sync(*current, *settings, passwords);
        ASSERT_TRUE(sync.Browse(File("neu.s3db")));
        std::vector<std::string> progress;
        EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Export, [&](const std::string& t) { progress.push_back(t); }));
        EXPECT_EQ(progress, std::vector<std::string>{"Gruppen 1/1, Personen 1/1"});
        EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Export, nullptr));
        EXPECT_EQ(sync.TargetTree().Children.at(0).Children.at(0).Text, "Berg Anna");
        EXPECT_EQ(sync.TargetTree().Children.at(0).Children.at(0).ImageIndex, 3);
    }
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Count("neu.s3db", &standard, "VavovuTests"), 1);
    EXPECT_EQ(Count("neu.s3db", &standard, "Persons"), 1);
    // The open database is watched again once the dialog is gone.
    EXPECT_TRUE(DatabaseEvents::GetInstance().IsAttached(current->GetDatabase()));
}

TEST_F(SyncCtrlTest, SynchroniseTwiceAddsNothingTheSecondTime) {
    MakeTarget("ziel.s3db", nullptr);
    {
        CKyrSyncCtrl sync(*current, *settings, passwords);
        ASSERT_TRUE(sync.Browse(File("ziel.s3db")));
        EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Synchronise, nullptr));
        EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Synchronise, nullptr));
    }
    EXPECT_EQ(Count("ziel.s3db", nullptr, "Groups"), 2);
    EXPECT_EQ(Count("kyr.s3db", &standard, "Groups"), 2);
    EXPECT_EQ(Count("ziel.s3db", nullptr, "VavovuTests"), 1);
    EXPECT_EQ(Count("kyr.s3db", &standard, "VavovuTests"), 1);
}

TEST_F(SyncCtrlTest, RecentFilesKeepFiveAndDropTheOldestFirst) {
    for (const char* name : {"1.s3db", "2.s3db", "3.s3db", "4.s3db", "5.s3db", "6.s3db"}) MakeTarget(name, nullptr);
    settings->SetSyncDatabases(File("gone.s3db"), File("1.s3db"), File("2.s3db"), File("3.s3db"), File("4.s3db"));
    {
        CKyrSyncCtrl sync(*current, *settings, passwords);
        // The missing file is not offered; the first listed is opened.
        EXPECT_EQ(sync.RecentFiles(), (std::vector<std::string>{File("1.s3db"), File("2.s3db"), File("3.s3db"),
                                                                 File("4.s3db")}));
        EXPECT_EQ(sync.TargetPath(), File("1.s3db"));
        ASSERT_TRUE(sync.Browse(File("5.s3db")));
        ASSERT_TRUE(sync.Browse(File("3.s3db")));  // five listed: the oldest goes, the chosen one is selected
        EXPECT_EQ(sync.SelectedIndex(), 1);
        EXPECT_EQ(sync.RecentFiles().size(), 4u);
        ASSERT_TRUE(sync.Browse(File("6.s3db")));
        EXPECT_EQ(sync.RecentFiles().back(), File("6.s3db"));
    }
    std::string f[5];
    MakeSettings(dir)->GetSyncDatabases(f[0], f[1], f[2], f[3], f[4]);
    EXPECT_EQ(std::vector<std::string>(f, f + 5),
              (std::vector<std::string>{File("2.s3db"), File("3.s3db"), File("4.s3db"), File("5.s3db"),
                                        File("6.s3db")}));
}

// A target whose path "settings.ini" cannot hold went into the recent list
// as "DB1=…/Daten ?ód?/kyr.s3db". It is used while the dialog is open, and
// left out of the saved list with a message; the other entries stay.
TEST_F(SyncCtrlTest, ARecentFileTheSettingsCannotHoldIsLeftOutOfTheList) {
    for (const char* folder : {"Daten Łódź", "Данные", "数据"}) {
        SCOPED_TRACE(folder);
        MakeTarget("1.s3db", nullptr);
        std::filesystem::create_directories(dir / folder);
        const std::string target = (dir / folder / "kyr.s3db").string();
        settings->SetSyncDatabases(File("1.s3db"), "", "", "", "");
        Texts().clear();
        {
            CKyrSyncCtrl sync(*current, *settings, passwords);
            ASSERT_TRUE(sync.Browse(target));
            EXPECT_EQ(sync.TargetPath(), target);
            EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Export, nullptr));
        }
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].rfind("Die Datenbank \"" + target + "\" wird nicht in die Liste der zuletzt benutzten "
                                   "Dateien aufgenommen: Ihr Pfad enthält das Zeichen ",
                                   0),
                  0u)
            << Texts()[0];
        std::string f[5];
        MakeSettings(dir)->GetSyncDatabases(f[0], f[1], f[2], f[3], f[4]);
        EXPECT_EQ(std::vector<std::string>(f, f + 5), (std::vector<std::string>{File("1.s3db"), "", "", "", ""}));
        EXPECT_EQ(TempDir::Read(dir / "config" / "settings.ini").find('?'), std::string::npos);
    }
}

}  // namespace

// The copy dialog's target whose last save a crash cut off: the keys tried
// before the fitting one leave its journal alone, and the target comes back
// whole.
TEST_F(SyncCtrlTest, TargetWithACutOffSaveComesBackWhole) {
    const std::string secret = PasswordKey("geheim");
    const std::vector<std::uint8_t> own(secret.begin(), secret.end());
    const struct {
        std::string name;
        const std::vector<std::uint8_t>& key;
    } targets[] = {{"standard.s3db", standard}, {"own.s3db", own}};
    for (const auto& t : targets) {
        MakeTarget(t.name, &t.key);
        ASSERT_TRUE(killed::Exec(File(t.name), t.key, killed::InsertPersons(500)));
        ASSERT_TRUE(killed::LeaveCutOffSave(File(t.name), t.key));
    }
    CKyrSyncCtrl sync(*current, *settings, passwords);
    passwords.passwords = {"geheim"};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(sync.Browse(File(t.name)));
        EXPECT_TRUE(Texts().empty());
        sqlite3* probe = killed::Connect(File(t.name), t.key);
        EXPECT_EQ(killed::Content(probe), "ok 500 0");
        sqlite3_close(probe);
    }
    EXPECT_EQ(passwords.asked, 1);
}
