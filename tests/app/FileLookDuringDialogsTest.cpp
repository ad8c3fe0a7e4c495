// The measuring dialog, manual entry, the copying dialog, "Wechsle Datenbank"
// and the old-database import hold the browser's trigger timer while their
// window is open, so that no change event reloads the model under it and no
// web import starts. The tick's look at the database file went with it: a
// save that a reader kept in the WAL of a file in WAL mode stayed there while
// the window was open (a measurement can take minutes), and when the file was
// replaced meanwhile, a kill left that WAL beside the file put in place, to
// be played into it at the next open. The look now goes on under those
// windows, and only the look: the timer stays held, and another program's
// change comes as an event only once the window has closed.
#include "MainCtrlFixture.h"
#include "support/KilledWriter.h"
#include "support/StateWait.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// Every window of the commands that hold the timer; `during` runs while it is
// open, and each is then left without a change.
class DialogsView : public NoWindowView {
public:
    CKyrCompleteVavovuTest* RunTestDialog(CKyrBDataManager&, CKyrPerson&, bool) override {
        during();
        return nullptr;
    }
    int RunSyncDialog(CKyrSyncCtrl&) override {
        during();
        return 2;
    }
    std::string ChooseDatabaseFile(const std::string&) override {
        during();
        return {};
    }
    std::string ChooseOldDatabaseFile() override {
        during();
        return {};
    }
    std::function<void()> during;
};

enum class Command { Measure, ManualEntry, Copying, SwitchFile, OldImport };

struct Case {
    const char* name;
    Command command;
    bool replaced;  // another file put in place while the window is open
};

}  // namespace

class FileLookDuringDialogsTest : public MainCtrlWithPerson, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        Start(view);
        SelectPerson();
        ASSERT_TRUE(settings->GetDatabaseKey(key));
    }
    void Run(Command command) {
        switch (command) {
            case Command::Measure: ctrl->PerformTest(); break;
            case Command::ManualEntry: ctrl->AddTestManually(); break;
            case Command::Copying: ctrl->SynchronizeDatabases(); break;
            case Command::SwitchFile: ctrl->ChangeDatabase(); break;
            case Command::OldImport: ctrl->ImportOldDatabase(); break;
        }
    }
    // Nothing of the program waits in a WAL beside the path: a kill now
    // leaves nothing to be played into the file there.
    bool NothingWaitsBesideThePath() const {
        std::error_code ec;
        const fs::path wal = File() + "-wal";
        return !fs::exists(wal, ec) || fs::file_size(wal, ec) == 0;
    }

    DialogsView view;
    std::vector<std::uint8_t> key;
};

// A save made while another program read the file waits in the WAL; the
// reader ends (and the file is replaced by a copy) while the window is open.
// Within the window's time the look empties the WAL into the file the program
// holds; the file put in place keeps its bytes; the trigger timer stays held
// and another program's new group reaches the model only after the window.
TEST_P(FileLookDuringDialogsTest, ASaveAReaderKeptInTheWalIsEmptiedWhileTheWindowIsOpen) {
    const Case& c = GetParam();
    ASSERT_TRUE(killed::Exec(File(), key, "PRAGMA journal_mode = WAL;"));
    const fs::path copy = dir / "kopie.s3db";
    fs::copy_file(File(), copy);
    const std::string copyBytes = TempDir::Read(copy);

    sqlite3* reader = killed::Connect(File(), key);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Groups;", nullptr, nullptr, nullptr), SQLITE_OK);
    CKyrGroup evening;
    evening.SetName("Abends");
    ASSERT_NE(ctrl->GetDataManager()->AddGroup(evening), nullptr);
    ASSERT_FALSE(NothingWaitsBesideThePath()) << "the save did not wait for the reader";

    const std::size_t groups = ctrl->GetDataManager()->Groups().size();
    bool opened = false, emptied = false, timerHeld = false, eventHeld = false;
    view.during = [&] {
        opened = true;
        if (c.replaced) {
            fs::copy_file(copy, dir / "db" / "neu.s3db");
            fs::rename(dir / "db" / "neu.s3db", File());
        } else {
            ASSERT_TRUE(killed::Exec(File(), key, "INSERT INTO Groups (ID, Name) VALUES (900, 'Andere');"));
        }
        sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(std::exchange(reader, nullptr));
        emptied = WaitUntil([&] { return NothingWaitsBesideThePath(); });
        timerHeld = !browser->TriggerTimerEnabled();
        eventHeld = ctrl->GetDataManager()->Groups().size() == groups;
    };
    Run(c.command);
    sqlite3_close(reader);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(emptied) << "the WAL waited beside the path while the window was open";
    EXPECT_TRUE(timerHeld);
    EXPECT_TRUE(eventHeld) << "a change event was handled under the open window";
    EXPECT_TRUE(box.recorder->texts.empty()) << testing::PrintToString(box.recorder->texts);
    if (c.replaced) {
        EXPECT_TRUE(TempDir::Read(File()) == copyBytes) << "the file put in place changed";
        EXPECT_EQ(killed::NumberIn(File(), key, "SELECT COUNT(*) FROM Groups WHERE Name = 'Abends'"), 0);
    } else {
        EXPECT_EQ(killed::NumberIn(File(), key, "SELECT COUNT(*) FROM Groups WHERE Name = 'Abends'"), 1);
        EXPECT_TRUE(WaitUntil([&] { return ctrl->GetDataManager()->Groups().size() == groups + 1; }))
            << "another program's group never came as an event";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FileLookDuringDialogsTest,
    ::testing::Values(Case{"measuring", Command::Measure, false}, Case{"measuring_replaced", Command::Measure, true},
                      Case{"manual_entry", Command::ManualEntry, false},
                      Case{"copying", Command::Copying, false}, Case{"copying_replaced", Command::Copying, true},
                      Case{"switch_file", Command::SwitchFile, false},
                      Case{"switch_file_replaced", Command::SwitchFile, true},
                      Case{"old_import", Command::OldImport, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
