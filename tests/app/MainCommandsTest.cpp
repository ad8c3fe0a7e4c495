// The main controller's commands on a real database: the menu states and
// switching to another database file.
#include "AppTestSupport.h"
#include "NoWindowView.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "browser/BrowserMenuStates.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "platform/StringTable.h"
#include "support/FoldersTakingNoFile.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/LockWait.h"
#include "support/OtherUser.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"
#include "support/SuperJournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class CommandsView : public NoWindowView {
public:
    void SetMenuStates(const CKyrMenuStates& s) override { states = s; }
    std::string ChooseDatabaseFile(const std::string& folder) override {
        chooserFolder = folder;
        return chosenFile.value_or("");
    }
    CKyrMenuStates states;
    std::optional<std::string> chosenFile;
    std::string chooserFolder;
};

}  // namespace

class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        settings = SettingsForDatabase(dir, file);
        ctrl = std::make_unique<CKyrBMainCtrl>(&view, *settings, passwords);
        ASSERT_FALSE(ctrl->IsTerminated());
        browser()->EnableTriggerTimer(false);
        yoga = Group("Yoga");
        anna = Person(yoga, "Berg", "Anna");
        tom = Person(yoga, "Adler", "Tom");
        mai = Test(anna, "Mai", 45400);
        juni = Test(anna, "Juni", 45450);
        tomsTest = Test(tom, "Tom 1", 45420);
        browser()->BuildTree(-1);
    }
    void TearDown() override { ctrl.reset(); }

    CKyrBDBBrowserCtrl* browser() { return ctrl->GetBrowserCtrl(); }
    CKyrBDataManager* data() { return ctrl->GetDataManager(); }
    CKyrGroup* Group(const std::string& name) { return records::AddGroup(*data(), name); }
    CKyrPerson* Person(CKyrGroup* group, const std::string& last, const std::string& first) {
        return records::AddPerson(*data(), group, last, first);
    }
    CKyrCompleteVavovuTest* Test(CKyrPerson* person, const std::string& name, double created) {
        return records::AddTest(*data(), person, name, created);
    }
    // "Wechsle Datenbank" to `other`, in a child that must end: the file open
    // afterwards, its first group and the messages.
    std::string SwitchInChild(const std::filesystem::path& other, bool asNobody = false) {
        return InChild([&] {
            if (asNobody && !BecomeNobody()) return std::string("no other user");
            view.chosenFile = other.string();
            const bool changed = ctrl->ChangeDatabase();
            return std::string(changed ? "changed" : "kept ") + ctrl->Database()->GetPath() + " " +
                   data()->Groups().front().Name + "\n" + testing::PrintToString(box.recorder->texts);
        });
    }
    // What SwitchInChild says when `other` is refused for `reason`.
    std::string KeptFor(const std::filesystem::path& other, const std::string& reason) const {
        return "kept " + file.string() + " Yoga\n" +
               testing::PrintToString(std::vector<std::string>{
                   platform::FormatStr(platform::LoadStr(9603), {other.string(), reason}) + "\n" +
                   platform::LoadStr(9640)});
    }
    // Selects the node in the tree, which has the focus.
    void Select(int kind, int id) {
        browser()->SelectTreeNode(browser()->TreeModel().FindTreeNode(kind, id)->index());
        browser()->SetTreeFocus(true);
    }

    TempDir dir;
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    std::unique_ptr<Settings> settings;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    CommandsView view;
    std::unique_ptr<CKyrBMainCtrl> ctrl;
    CKyrGroup* yoga = nullptr;
    CKyrPerson *anna = nullptr, *tom = nullptr;
    CKyrCompleteVavovuTest *mai = nullptr, *juni = nullptr, *tomsTest = nullptr;
};

TEST(MenuStatesTest, CommandsFollowTheSelectionKindAndTheBasket) {
    struct Case {
        int kind, panel;
        bool del, down, test, trainer, compare, group, person;
    } cases[] = {
        {0, 0, false, true, false, false, false, false, false},  {1, 1, true, false, false, true, true, true, false},
        {2, 2, true, false, true, true, true, false, true},      {3, 2, true, false, true, true, true, false, false},
        {0, -2, false, true, false, true, false, false, false},  {3, -2, true, false, true, true, true, false, false},
        {0, -1, false, true, false, true, false, false, false},  {3, -1, true, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        const CKyrMenuStates s = MenuStatesFor(c.kind, c.panel);
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.panel));
        EXPECT_EQ(s.DeleteEnabled, c.del);
        EXPECT_EQ(s.DeleteDown, c.down);
        EXPECT_EQ(s.PerformTest, c.test);
        EXPECT_EQ(s.Trainer, c.trainer);
        EXPECT_EQ(s.Compare, c.compare);
        EXPECT_TRUE(s.AddGroup);
        EXPECT_EQ(s.GroupCommands, c.group);
        EXPECT_EQ(s.PersonCommands, c.person);
    }
}

// The commands follow the browser's selection and the basket.
TEST_F(MainCommandsTest, MenusFollowTheSelectionAndTheBasket) {
    Select(2, anna->ID);
    EXPECT_TRUE(view.states.PersonCommands);
    EXPECT_TRUE(view.states.PerformTest);
    EXPECT_EQ(ctrl->GetSelectionKind(), 2);
    browser()->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true);
    Select(0, 0);
    EXPECT_EQ(ctrl->GetSelectionKind(), 0);
    EXPECT_TRUE(view.states.Trainer);
    EXPECT_FALSE(view.states.Compare);
    EXPECT_TRUE(view.states.DeleteDown);
}

// --- Another database file ----------------------------------------------------------

namespace {

enum class Cipher { None, Standard, Password };

// A database file as the program makes it, with one group named after it.
void MakeFile(const std::filesystem::path& path, Cipher cipher, Settings& settings, const std::string& group) {
    auto db = std::make_unique<CKyrDatabase_BDE>("fixture");
    std::vector<std::uint8_t> key;
    if (cipher == Cipher::Standard) settings.GetDatabaseKey(key);
    const std::string password = PasswordKey("Geheimnis ß");
    if (cipher == Cipher::Password) key.assign(password.begin(), password.end());
    if (!key.empty()) db->SetKey(key.data(), static_cast<int>(key.size()));
    ASSERT_TRUE(db->Open(path.string()));
    CKyrBDataManager data(nullptr, std::move(db));
    CKyrGroup g;
    g.SetName(group);
    ASSERT_NE(data.AddGroup(g), nullptr);
}

}  // namespace

TEST_F(MainCommandsTest, SwitchingFilesTriesTheKeysAndEmptiesTheBasket) {
    const auto plain = dir / "db" / "plain.s3db", standard = dir / "db" / "standard.s3db",
               own = dir / "db" / "own.s3db";
    MakeFile(plain, Cipher::None, *settings, "Klartext");
    MakeFile(standard, Cipher::Standard, *settings, "Standard");
    MakeFile(own, Cipher::Password, *settings, "Eigenes");
    Select(2, anna->ID);
    browser()->AddAllToContainer();
    ASSERT_EQ(browser()->GetContainerCount(), 2);
    // A web link keeps the data manager it was made for: it goes with the file.
    struct Link : CKyrBrowserWebLink {
        explicit Link(int& disconnects) : Disconnects(disconnects) {}
        bool ConnectWebLink() override { return true; }
        void Disconnect() override { ++Disconnects; }
        int& Disconnects;
    };
    int disconnects = 0;
    browser()->SetWebLink(std::make_unique<Link>(disconnects));
    ASSERT_TRUE(browser()->ConnectWebLink());

    const struct {
        std::filesystem::path file;
        int prompts;
        const char* group;
    } steps[] = {{plain, 0, "Klartext"}, {own, 1, "Eigenes"}, {standard, 0, "Standard"}, {own, 1, "Eigenes"},
                 {own, 0, "Eigenes"}};  // the same password as the open file: no question
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file.string());
        passwords.asked = 0;
        passwords.passwords = {std::string("Geheimnis ß")};
        view.chosenFile = step.file.string();
        EXPECT_TRUE(ctrl->ChangeDatabase());
        EXPECT_EQ(view.chooserFolder, file.parent_path().string());
        EXPECT_EQ(passwords.asked, step.prompts);
        EXPECT_EQ(ctrl->Database()->GetPath(), step.file.string());
        ASSERT_EQ(data()->Groups().size(), 1u);
        EXPECT_EQ(data()->Groups().front().Name, step.group);
        EXPECT_EQ(browser()->GetContainerCount(), 0);
        EXPECT_EQ(browser()->GetSelectionKind(), 0);
        EXPECT_EQ(MakeSettings(dir)->GetDatabasePath(), step.file.string());  // written to settings.ini
        EXPECT_TRUE(box.recorder->texts.empty());
        EXPECT_EQ(disconnects, 1);
        EXPECT_FALSE(browser()->IsWebLinkActive());
    }
}

TEST_F(MainCommandsTest, RefusedPasswordKeepsTheOpenFile) {
    const auto own = dir / "db" / "own.s3db";
    MakeFile(own, Cipher::Password, *settings, "Eigenes");
    Select(2, anna->ID);
    browser()->AddAllToContainer();
    for (std::optional<std::string> answer : {std::optional<std::string>("falsch"), std::optional<std::string>()}) {
        box.recorder->texts.clear();
        passwords.passwords = {answer};
        view.chosenFile = own.string();
        EXPECT_FALSE(ctrl->ChangeDatabase());
        EXPECT_EQ(box.recorder->texts,
                  std::vector<std::string>{"Falsches Passwort!\nDie bisherige Datenbank bleibt geöffnet."});
        EXPECT_EQ(ctrl->Database()->GetPath(), file.string());
        EXPECT_TRUE(ctrl->Database()->IsReadable());
        EXPECT_EQ(data()->Groups().front().Name, "Yoga");
        EXPECT_EQ(browser()->GetContainerCount(), 2);
        EXPECT_EQ(MakeSettings(dir)->GetDatabasePath(), file.string());
    }
    // The open file goes on working.
    EXPECT_NE(Test(anna, "Danach", 45500), nullptr);
    // A file no key can help is named with the engine's reason.
    box.recorder->texts.clear();
    view.chosenFile = (dir / "db").string();
    EXPECT_FALSE(ctrl->ChangeDatabase());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("kann nicht geöffnet werden"), std::string::npos);
    view.chosenFile.reset();  // cancelled
    EXPECT_FALSE(ctrl->ChangeDatabase());
    EXPECT_EQ(ctrl->Database()->GetPath(), file.string());
}

// The chosen file's path goes into "settings.ini", which stays Windows-1252:
// a folder named "Daten Łódź" would come back as "Daten ?ód?", one whose name
// holds a line break would end the path's line, and the next start would
// offer an empty database elsewhere. It is refused before anything is opened
// or made, and the open file stays.
TEST_F(MainCommandsTest, AFilePathTheSettingsCannotHoldIsRefused) {
    const struct {
        const char* folder;
        const char* reason;
    } cases[] = {
        {"Daten Łódź", "enthält das Zeichen \"Ł\", das die Einstellungsdatei nicht speichern kann. Bitte wählen Sie "
                       "einen Pfad ohne dieses Zeichen"},
        {"Daten\nNeu", "enthält einen Zeilenumbruch, den die Einstellungsdatei nicht speichern kann. Bitte wählen "
                       "Sie einen Pfad ohne Zeilenumbruch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        box.recorder->texts.clear();
        const auto chosen = dir / c.folder / "kyr.s3db";
        std::filesystem::create_directories(chosen.parent_path());
        view.chosenFile = chosen.string();
        EXPECT_FALSE(ctrl->ChangeDatabase());
        EXPECT_EQ(box.recorder->texts,
                  std::vector<std::string>{"Der Pfad \"" + chosen.string() + "\" " + c.reason +
                                           "; der bisherige bleibt eingestellt.\nDie bisherige Datenbank bleibt "
                                           "geöffnet."});
        EXPECT_EQ(ctrl->Database()->GetPath(), file.string());
        EXPECT_EQ(MakeSettings(dir)->GetDatabasePath(), file.string());
        EXPECT_FALSE(std::filesystem::exists(chosen));
        EXPECT_EQ(data()->Groups().front().Name, "Yoga");
    }
}

TEST_F(MainCommandsTest, NewFileIsCreatedWithTheKeyOfTheOpenOne) {
    const auto fresh = dir / "db" / "neu.s3db";
    view.chosenFile = fresh.string();
    EXPECT_TRUE(ctrl->ChangeDatabase());
    EXPECT_TRUE(data()->Groups().empty());
    CKyrDatabase_BDE plain("probe");
    ASSERT_TRUE(plain.Open(fresh.string()));
    EXPECT_FALSE(plain.IsReadable());  // enciphered, as the open file (standard key)
}

// "Wechsle Datenbank" to a file whose last save a crash cut off: the keys of
// the open file and the others are tried without touching the journal, which
// the fitting key (here a password) then replays.
TEST_F(MainCommandsTest, SwitchToAFileWithACutOffSaveBringsItBackWhole) {
    const auto own = dir / "db" / "own.s3db";
    MakeFile(own, Cipher::Password, *settings, "Eigenes");
    const std::string password = PasswordKey("Geheimnis ß");
    const std::vector<std::uint8_t> key(password.begin(), password.end());
    ASSERT_TRUE(killed::Exec(own, key, killed::InsertPersons(500)));
    ASSERT_TRUE(killed::LeaveCutOffSave(own, key));
    passwords.passwords = {std::string("Geheimnis ß")};
    view.chosenFile = own.string();
    ASSERT_TRUE(ctrl->ChangeDatabase());
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_EQ(killed::Content(ctrl->Database()->GetHandle()), "ok 500 0");
    EXPECT_EQ(data()->Groups().front().Name, "Eigenes");
}

// "Wechsle Datenbank" to a file with a FIFO as its "-journal" or "-wal" hung
// the program in the engine's open for good. The FIFO is named at once, in a
// child that must end, and the open file stays.
TEST_F(MainCommandsTest, SwitchToAFileWithAFifoBesideItNamesTheFifoAndKeepsTheOpenFile) {
    const auto other = dir / "db" / "other.s3db";
    MakeFile(other, Cipher::Standard, *settings, "Fremd");
    for (const char* side : {"-journal", "-wal"}) {
        SCOPED_TRACE(side);
        const std::string fifo = other.string() + side;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(SwitchInChild(other),
                  KeptFor(other, platform::FormatStr(platform::LoadStr(9871), {fifo, platform::LoadStr(9872)})));
        std::filesystem::remove(fifo);
    }
}

// "Wechsle Datenbank" to a file whose journal names a super-journal froze the
// window for good on a FIFO of that name, or deleted the user's file of that
// name and opened the file; naming the file's own "-shm", it deleted the
// journal unplayed and opened the half-written file. The journal is named, in
// a child that must end; the open file stays, and the named file too.
TEST_F(MainCommandsTest, SwitchToAFileWhoseJournalNamesASuperJournalNamesItAndKeepsTheOpenFile) {
    const auto other = dir / "db" / "other.s3db";
    const std::string notes = (dir / "db" / "Notizen.txt").string(), fifo = (dir / "db" / "Leitung").string();
    TempDir::Write(notes, "Trainingsplan\n");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MakeFile(other, Cipher::Standard, *settings, "Fremd");
    std::vector<std::uint8_t> key;
    settings->GetDatabaseKey(key);
    ASSERT_TRUE(killed::Exec(other, key, killed::InsertPersons(500)));
    ASSERT_TRUE(killed::LeaveCutOffSave(other, key));
    const std::string journal = killed::Journal(other), original = TempDir::Read(journal);
    const std::string bytes = TempDir::Read(other);
    for (const std::string& named : {fifo, notes, other.string() + "-shm"}) {
        SCOPED_TRACE(named);
        TempDir::Write(journal, original);
        ASSERT_TRUE(superjournal::Name(journal, named));
        EXPECT_EQ(SwitchInChild(other), KeptFor(other, platform::FormatStr(platform::LoadStr(9880), {journal, named})));
        EXPECT_EQ(TempDir::Read(notes), "Trainingsplan\n");
        EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
        EXPECT_FALSE(std::filesystem::exists(other.string() + "-shm"));
        EXPECT_TRUE(TempDir::Read(other) == bytes) << "the file changed";
    }
}

// "Wechsle Datenbank" to a file in a folder that is not there (a share that
// is not connected) said "… kann nicht geöffnet werden: unable to open
// database file". The folder is named, nothing is made, and the open file
// stays.
TEST_F(MainCommandsTest, SwitchToAFileInAFolderThatIsNotThereNamesTheFolderAndKeepsTheOpenFile) {
    const auto missing = dir / "Freigabe" / "KyrDB30", other = missing / "kyr.s3db";
    EXPECT_EQ(SwitchInChild(other),
              KeptFor(other, platform::FormatStr(platform::LoadStr(9881),
                                                 {other.string(), platform::FormatStr(platform::LoadStr(9882),
                                                                                      {missing.string()})})));
    EXPECT_FALSE(std::filesystem::exists(dir / "Freigabe"));
}

// "Wechsle Datenbank" to a new file in a folder that is there but takes no
// file: one of root's, as another user; a read-only bind mount; a file
// system whose file entries (inodes) are all taken. Each was told as a
// folder that is not there. The system's reason is named, nothing is made,
// and the open file stays.
TEST_F(MainCommandsTest, SwitchToANewFileWhereNoFileCanBeMadeNamesTheReasonAndKeepsTheOpenFile) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const FoldersTakingNoFile folders(dir.path());
    for (const auto& c : folders.Made) {
        SCOPED_TRACE(c.What);
        const std::filesystem::path other = c.Folder / "neu.s3db";
        EXPECT_EQ(SwitchInChild(other, c.AsNobody),
                  KeptFor(other, platform::FormatStr(platform::LoadStr(9881),
                                                     {other.string(), platform::LoadStr(c.Reason)})));
        EXPECT_FALSE(std::filesystem::exists(other));
    }
    if (!folders.NotMade.empty()) GTEST_SKIP() << "cannot mount a file system here for: " << folders.NotMade;
}

// A file that another program made without the change log and holds locked
// (from a process of its own): the switch cannot make the log, says so and
// keeps the open file.
TEST_F(MainCommandsTest, SwitchThatCannotMakeTheChangeLogKeepsTheOpenFile) {
    const auto other = dir / "db" / "other.s3db";
    MakeFile(other, Cipher::Standard, *settings, "Fremd");
    std::vector<std::uint8_t> key;
    settings->GetDatabaseKey(key);
    ASSERT_TRUE(killed::Exec(other, key, "DROP TABLE Change_Log; DROP TRIGGER Persons_trigger_insert;"));
    ScopedLockWait wait(std::chrono::milliseconds(300));
    killed::WriteLockHolder holder(other, key);
    ASSERT_TRUE(holder.Locked());
    view.chosenFile = other.string();
    EXPECT_FALSE(ctrl->ChangeDatabase());
    EXPECT_EQ(box.recorder->texts,
              std::vector<std::string>{platform::FormatStr(platform::LoadStr(9607), {other.string(), "database is locked"}) +
                                       "\n" + platform::LoadStr(9640)});
    EXPECT_EQ(ctrl->Database()->GetPath(), file.string());
    EXPECT_EQ(data()->Groups().front().Name, "Yoga");
    EXPECT_NE(Test(anna, "Danach", 45500), nullptr);
}

// Root's "-shm" (644) beside the file of mode 666 in WAL mode, this program
// running as another user ("nobody", in a child): a save is refused naming
// the "-shm". Root then lets every user write it, and the user chooses
// "Wechsle Datenbank" for the same file. The new connection was opened while
// the old one still held the "-shm" for reading only, and the engine shares
// that among the program's connections to the file, so every later save was
// refused as if the database file could only be read (9884). Now the switch
// says nothing, and the next save goes into the file.
TEST_F(MainCommandsTest, ASwitchToTheSameFileAfterItsShmWasMadeWritableTakesTheNextSave) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    ctrl.reset();
    std::vector<std::uint8_t> key;
    ASSERT_TRUE(settings->GetDatabaseKey(key));
    const std::string shm = file.string() + "-shm";
    killed::Child rootsProgram([&](int out) {
        sqlite3* root = killed::Connect(file, key);
        const bool ok = sqlite3_exec(root, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                           "UPDATE Groups SET Name = Name;",
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
        killed::Child::Report(out, ok ? 1 : 0);
        pause();
    });
    std::int32_t wrote = 0;
    ASSERT_TRUE(rootsProgram.Next(wrote) && wrote);
    // The settings are the other user's own; the database's folder and files
    // every user may write.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "config"))
        ASSERT_TRUE(GiveToNobody(entry.path()));
    ASSERT_TRUE(GiveToNobody(dir / "config"));
    for (const std::filesystem::path& open : {dir.path(), dir / "db", file, std::filesystem::path(file.string() + "-wal")})
        std::filesystem::permissions(open, std::filesystem::perms::all);
    std::filesystem::permissions(shm, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    const auto save = [&](CKyrBMainCtrl& program, const std::string& name) {
        box.recorder->texts.clear();
        CKyrGroup group;
        group.SetName(name);
        std::string said = program.GetDataManager()->AddGroup(group) ? "added" : "";
        for (const std::string& text : box.recorder->texts) said += text;
        return said;
    };
    // The program as "nobody": a save, then on the test's word the switch and
    // a save; what each said is left in a file beside the database.
    int orders[2];
    ASSERT_EQ(pipe(orders), 0);
    killed::Child program([&](int out) {
        close(orders[1]);
        if (!BecomeNobody()) return killed::Child::Report(out, 0);
        CKyrBMainCtrl station(&view, *settings, passwords);
        TempDir::Write(dir / "vorher.txt", save(station, "Vorher"));
        killed::Child::Report(out, 1);
        char order = 0;
        if (read(orders[0], &order, 1) != 1) return;
        box.recorder->texts.clear();
        view.chosenFile = file.string();
        std::string said = station.ChangeDatabase() ? "switched" : "kept";
        for (const std::string& text : box.recorder->texts) said += " | " + text;
        TempDir::Write(dir / "nachher.txt", said + "\n" + save(station, "Nachher"));
        killed::Child::Report(out, 2);
    });
    close(orders[0]);
    std::int32_t step = 0;
    ASSERT_TRUE(program.Next(step) && step == 1) << "the program as another user did not start";
    EXPECT_EQ(TempDir::Read(dir / "vorher.txt"),
              platform::FormatStr(platform::LoadStr(9201),
                                  {platform::FormatStr(platform::LoadStr(9889), {shm, platform::LoadStr(9936)})}));
    std::filesystem::permissions(shm, std::filesystem::perms::all);
    ASSERT_EQ(write(orders[1], "w", 1), 1);
    ASSERT_TRUE(program.Next(step) && step == 2);
    close(orders[1]);
    EXPECT_EQ(TempDir::Read(dir / "nachher.txt"), "switched\nadded");
    EXPECT_EQ(killed::NumberIn(file, key, "SELECT COUNT(*) FROM Groups WHERE Name = 'Nachher'"), 1);
}
