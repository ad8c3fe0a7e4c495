// The main controller's backup and synchronisation commands, the backup's
// progress window (closing it cancels and waits) and the copying dialog.
#include "AppTestSupport.h"
#include "NoWindowView.h"
#include "app/CKyrBMainCtrl.h"
#include "app/CKyrSyncCtrl.h"
#include "app/MainView.h"
#include "app/PasswordPrompt.h"
#include "app/TBackupZipForm.h"
#include "app/TMainForm.h"
#include "app/TSyncForm.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "platform/StringTable.h"
#include "db/Sql.h"
#include "support/KilledWriter.h"
#include "support/RecordingMessageBox.h"
#include "support/SaveDuringBackup.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::LoadStr;
namespace fs = std::filesystem;

namespace {

// Runs the copying dialog's `script` on its controller instead of a window.
class ScriptedView : public NoWindowView {
public:
    int RunSyncDialog(CKyrSyncCtrl& sync) override { return script ? script(sync) : 2; }
    std::unique_ptr<BackupProgressView> CreateBackupView() override { return backupView ? backupView() : nullptr; }
    std::function<int(CKyrSyncCtrl&)> script;
    std::function<std::unique_ptr<BackupProgressView>()> backupView;
};

class KeepingDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        fs::create_directories(dir / "db");
        fs::create_directories(dir / "backups");
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() + "\n");
        settings = MakeSettings(dir);
        settings->SetBackupPath((dir / "backups").string());
    }
    std::vector<fs::path> Backups() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir / "backups")) files.push_back(e.path());
        return files;
    }
    std::vector<std::string>& Texts() { return box.recorder->texts; }

    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    ScriptedView view;
};

// A file in WAL mode (another program switched it): a save made while the
// backup copies it stays in the WAL, which cannot be emptied under the
// copy's read, and is emptied into the file as soon as the backup has
// ended, not only at a later save; a file put in its place afterwards gets
// nothing of it.
TEST_F(KeepingDataTest, ASaveMadeDuringTheBackupIsInTheFileOnceTheBackupEnded) {
    const fs::path file = dir / "db" / "kyr.s3db";
    std::vector<std::uint8_t> key;
    settings->GetDatabaseKey(key);
    { CKyrBMainCtrl made(&view, *settings, passwords); }
    ASSERT_TRUE(killed::Exec(file, key, "PRAGMA journal_mode = WAL;"));
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    ASSERT_NE(ctrl.Database(), nullptr);
    bool savedDuringTheCopy = false;
    view.backupView = [&] {
        return std::make_unique<SaveDuringBackup>(file, [&] {
            savedDuringTheCopy = db::ExecSql(ctrl.Database()->GetHandle(),
                                             "INSERT INTO Groups (ID, Name) VALUES (77, 'Beim Lesen')");
        });
    };
    ctrl.BackupDatabase();
    EXPECT_TRUE(savedDuringTheCopy);
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(7095) + ":\n" + Backups()[0].string()});
}

TEST_F(KeepingDataTest, BackupCommandArchivesTheDatabaseFolder) {
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    ctrl.BackupDatabase();
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_EQ(Backups()[0].extension(), ".zip");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], LoadStr(7095) + ":\n" + Backups()[0].string());

    // Without a backup folder: the reason, in one message.
    Texts().clear();
    settings->SetBackupPath("");
    ctrl.BackupDatabase();
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(9800)});
    EXPECT_EQ(Backups().size(), 1u);
}

// "Sichern" from the main window's menu: one failure, one message. Without a
// backup folder the reason; cancelled in the progress window while the
// worker waits for another program's save into a second file, the cancel.
TEST_F(KeepingDataTest, SichernTellsAFailureInOneMessage) {
    TMainForm window(*settings, passwords);
    ASSERT_FALSE(window.IsTerminated());
    settings->SetBackupPath("");
    window.Backup1->trigger();
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(9800)});

    Texts().clear();
    settings->SetBackupPath((dir / "backups").string());
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db" / "zweite.s3db").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t(x); BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    WhenModal([&](QWidget* w) {
        auto* progress = qobject_cast<TBackupZipForm*>(w);
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return progress->AddingFileLabel->text() == "zweite.s3db"; }, 30000));
        QTest::mouseClick(progress->Button1, Qt::LeftButton);
    });
    window.Backup1->trigger();
    sqlite3_close(writer);
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(7097)});
    EXPECT_TRUE(Backups().empty());
}

// The worker is held inside the backup, not raced against a timer: the second
// file is the open database, which it copies under a read transaction, and a
// write lock on it is kept until the window has been closed. The window is
// closed once the worker shows the second file, which it waits for, so the
// close can come neither before the worker has started nor after it has ended.
TEST_F(KeepingDataTest, ClosingTheProgressWindowCancelsAndWaits) {
    TempDir::Write(dir / "db" / "a.s3db", std::string(1 << 20, 'a'));
    const fs::path live = dir / "db" / "b.s3db";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t(x); BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    TBackupZipForm window;
    CKyrBBackupCtrl backup(window);
    backup.SetLiveDatabase(live.string(), std::vector<std::uint8_t>{});
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(w, &window);
        EXPECT_EQ(window.windowTitle(), "Sicherungsfortschritt");
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.AddingFileLabel->text() == "b.s3db"; }, 30000));
        window.close();  // refused while the worker runs: it is told to stop instead
        EXPECT_TRUE(window.isVisible());
        sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr);
    });
    EXPECT_FALSE(backup.Backup(dir / "db", (dir / "backups").string()));
    sqlite3_close(writer);
    EXPECT_TRUE(Backups().empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(7097)});
}

// The dialog's Import adds the target's group; the browser shows it afterwards
// and the change-log timer runs again.
TEST_F(KeepingDataTest, SynchroniseCommandReloadsTheRegisterAfterAnAction) {
    {
        auto db = std::make_unique<CKyrDatabase_BDE>("target");
        ASSERT_TRUE(db->Open((dir / "ziel.s3db").string()) && db->IsReadable());
        CKyrBDataManager target(nullptr, std::move(db));
        CKyrGroup g;
        g.SetName("Aus dem Ziel");
        ASSERT_TRUE(target.AddGroup(g));
    }
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    ctrl.GetBrowserCtrl()->EnableTriggerTimer(true);
    view.script = [&](CKyrSyncCtrl& sync) {
        EXPECT_FALSE(ctrl.GetBrowserCtrl()->TriggerTimerEnabled());
        EXPECT_TRUE(sync.Browse((dir / "ziel.s3db").string()));
        EXPECT_TRUE(sync.Run(CKyrSyncCtrl::Action::Import, nullptr));
        return 1;
    };
    ctrl.SynchronizeDatabases();
    EXPECT_TRUE(ctrl.GetBrowserCtrl()->TriggerTimerEnabled());
    ASSERT_EQ(ctrl.GetDataManager()->Groups().size(), 1u);
    EXPECT_EQ(ctrl.GetDataManager()->Groups().front().Name, "Aus dem Ziel");
    EXPECT_TRUE(Texts().empty());
}

TEST_F(KeepingDataTest, SyncFormActsOnlyOnAnOpenTarget) {
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    CKyrSyncCtrl sync(*ctrl.GetDataManager(), *settings, passwords);
    TSyncForm form(nullptr, sync);
    EXPECT_EQ(form.windowTitle(), "Synchrosisiere Datenbanken");
    EXPECT_TRUE(form.AnimationPanel->isHidden());
    form.ImportSpeedButton->click();  // no target: told so, and the dialog stays
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStr(7216)});
    EXPECT_EQ(form.result(), 0);

    form.ChooseFile = [&] { return QString::fromStdString((dir / "neu.s3db").string()); };
    form.BrowseButton->click();
    EXPECT_EQ(form.DBComboBox->count(), 1);
    ASSERT_EQ(form.DBTreeView->topLevelItemCount(), 1);
    EXPECT_EQ(form.DBTreeView->topLevelItem(0)->text(0).toStdString(), (dir / "neu.s3db").string());
    form.ExportSpeedButton->click();
    EXPECT_EQ(form.result(), 1);
    form.CloseSpeedButton->click();
    EXPECT_EQ(form.result(), 2);
}

// The fault seen by hand: a refused file stayed chosen in the list while the
// previous file stayed open, and "Exportiere" wrote into that one.
TEST_F(KeepingDataTest, SyncFormShowsTheOpenTargetAfterARefusedFile) {
    const std::string secret = PasswordKey("geheim");
    for (const auto& [name, key] : {std::pair("erst.s3db", std::string()), std::pair("fremd.s3db", secret)}) {
        auto db = std::make_unique<CKyrDatabase_BDE>("target");
        if (!key.empty()) db->SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size()));
        ASSERT_TRUE(db->Open((dir / name).string()) && db->IsReadable());
        CKyrBDataManager tables(nullptr, std::move(db));
    }
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    CKyrSyncCtrl sync(*ctrl.GetDataManager(), *settings, passwords);
    TSyncForm form(nullptr, sync);
    std::string chosen = (dir / "erst.s3db").string();
    form.ChooseFile = [&] { return QString::fromStdString(chosen); };
    form.BrowseButton->click();
    chosen = (dir / "fremd.s3db").string();
    passwords.passwords = {"falsch", "falsch"};
    form.BrowseButton->click();
    ASSERT_EQ(form.DBComboBox->count(), 2);
    EXPECT_EQ(form.DBComboBox->currentText().toStdString(), sync.TargetPath());
    EXPECT_EQ(form.DBTreeView->topLevelItem(0)->text(0).toStdString(), sync.TargetPath());
    // Chosen from the list, refused again: the list goes back to the open file.
    form.DBComboBox->setCurrentIndex(1);
    emit form.DBComboBox->activated(1);
    EXPECT_EQ(form.DBComboBox->currentText().toStdString(), (dir / "erst.s3db").string());
    EXPECT_EQ(sync.TargetPath(), (dir / "erst.s3db").string());
}

}  // namespace
