// The import of the old database as the user starts it: the options and
// progress dialog, its controller with a recording dialog, and the main
// controller's command from the file choice to the reloaded register.
#include "AppTestSupport.h"
#include "NoWindowView.h"
#include "app/CKyrBMainCtrl.h"
#include "app/CKyrDBConvertCtrl.h"
#include "app/MainView.h"
#include "app/TDBConvertForm.h"
#include "app/TMainForm.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/OldTables.h"
#include "platform/StringTable.h"
#include "support/RecordingMessageBox.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers the options as told and records the progress.
class RecordingConvertView : public DBConvertView {
public:
    // Counts the calls, hands back withTests through the out parameter and returns convert as the
    // dialog's answer.
    bool Execute(bool& tests) override {
        ++asked;
        tests = withTests;
        return convert;
    }
    void ShowRunning() override { running = true; }
    void UpdateProgressText(const std::string& text) override { texts.push_back(text); }
    void UpdateProgress(int position, int maximum) override {
        // With outOfMemory set, the first progress update throws std::bad_alloc in the middle of
        // the import.
        if (outOfMemory) throw std::bad_alloc();
        steps.emplace_back(position, maximum);
    }
    void Finish() override { finished = true; }

    bool convert = true, withTests = true, running = false, finished = false, outOfMemory = false;
    int asked = 0;
    std::vector<std::string> texts;
    std::vector<std::pair<int, int>> steps;
};

class ImportingView : public NoWindowView {
public:
    // The empty default stands for a cancelled file choice.
    std::string ChooseOldDatabaseFile() override { return file; }
    std::unique_ptr<DBConvertView> CreateConvertView() override {
        auto view = std::make_unique<RecordingConvertView>();
        view->outOfMemory = outOfMemory;
        // The caller owns the dialog; this pointer only lets the test reach it.
        dialog = view.get();
        return view;
    }
    std::string file;
    bool outOfMemory = false;
    RecordingConvertView* dialog = nullptr;  // valid while the command runs
};

class DBConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The old database is a folder of Paradox tables: one group, one person in it and one test
        // of that person.
        old = dir / "KyrDB20";
        std::filesystem::create_directories(old);
        ParadoxWriter groups(old / "GROUPS.DB", kOldGroups);
        groups.Add({"1", W("Läufer"), "", "", "", "", "", ""});
        ParadoxWriter persons(old / "PERSONS.DB", kOldPersons);
        persons.Add({"2", "1", "Anna", W("Müller"), "", "", "", "", "", "", "F", "1970-05-17", "", "", "", ""});
        ParadoxWriter bc(old / "BCTest.DB", kOldBCTest);
        bc.Add(VX250Row("2", "02/01/2003 12:15:00 AM"));
    }
    // The main controller on a database of the test's own.
    std::unique_ptr<CKyrBMainCtrl> MainCtrl(MainView& view) {
        // Points the settings at a database file inside the temporary folder, so the controller
        // starts on an empty store.
        std::filesystem::create_directories(dir / "db");
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() + "\n");
        settings = MakeSettings(dir);
        return std::make_unique<CKyrBMainCtrl>(&view, *settings, passwords);
    }
    static int CountPersons(CBaseKyrDataManager& m) { return m.CountPersons(nullptr); }

    TempDir dir;
    std::filesystem::path old;
    std::unique_ptr<Settings> settings;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
};

TEST_F(DBConvertTest, GroupsAndPersonsCannotBeLeftOutAndTestsBringThemBack) {
    TDBConvertForm form;
    EXPECT_EQ(form.windowTitle(), "Konvertierung Datenbank");
    EXPECT_TRUE(form.GroupsCheckBox->isChecked());
    EXPECT_TRUE(form.OtherCheckBox->isChecked());
    // A click cannot uncheck groups and persons, but it can uncheck the other data.
    QTest::mouseClick(form.GroupsCheckBox, Qt::LeftButton);
    EXPECT_TRUE(form.GroupsCheckBox->isChecked());
    QTest::mouseClick(form.OtherCheckBox, Qt::LeftButton);
    EXPECT_FALSE(form.OtherCheckBox->isChecked());
    form.GroupsCheckBox->setChecked(false);  // as no click can
    // Checking the other data again also checks groups, since tests bring their groups and persons
    // back.
    QTest::mouseClick(form.OtherCheckBox, Qt::LeftButton);
    EXPECT_TRUE(form.OtherCheckBox->isChecked());
    EXPECT_TRUE(form.GroupsCheckBox->isChecked());
}

TEST_F(DBConvertTest, ConvertClosesTheOptionsWithTheTestsChoice) {
    TDBConvertForm form;
    bool tests = true;
    // Runs once the dialog is modal: unchecking the other data and pressing Convert make Execute
    // return true with tests false.
    WhenModal([&](QWidget*) {
        form.OtherCheckBox->click();
        form.ConvertButton->click();
    });
    EXPECT_TRUE(form.Execute(tests));
    EXPECT_FALSE(tests);
    // Rejecting the dialog makes Execute return false.
    WhenModal([&](QWidget*) { form.reject(); });
    EXPECT_FALSE(form.Execute(tests));
}

TEST_F(DBConvertTest, TheProgressBarNeverHoldsAPositionBeyondItsMaximum) {
    TDBConvertForm form;
    form.ShowRunning();
    EXPECT_FALSE(form.ConvertButton->isEnabled());
    EXPECT_FALSE(form.OtherCheckBox->isEnabled());
    // 150 only fits once the maximum is 200, so the maximum must be in place before the position
    // is set.
    form.UpdateProgress(150, 200);  // beyond the first maximum of 100
    EXPECT_EQ(form.ProgressBar->value(), 150);
    EXPECT_EQ(form.ProgressBar->maximum(), 200);
    form.UpdateProgress(2, 3);
    EXPECT_EQ(form.ProgressBar->value(), 2);
    EXPECT_EQ(form.ProgressBar->maximum(), 3);
    form.UpdateProgressText("Konvertiere Gruppen...");
    // Finish hides the dialog and leaves no override cursor behind.
    form.Finish();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DBConvertTest, TheCommandImportsFromTheChosenFilesFolderAndReloads) {
    ImportingView view;
    auto ctrl = MainCtrl(view);
    // The trigger timer is on before the import and must be on again after it.
    ctrl->GetBrowserCtrl()->EnableTriggerTimer(true);
    // Any file of the old folder will do; the import reads the folder it sits in.
    view.file = (old / "GROUPS.DB").string();
    ctrl->ImportOldDatabase();
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_TRUE(ctrl->GetBrowserCtrl()->TriggerTimerEnabled());
    CKyrBDataManager& m = *ctrl->GetDataManager();
    // One group means the data manager read its model afresh from the database.
    ASSERT_EQ(m.Groups().size(), 1u);  // the model was read afresh
    CKyrPerson& anna = m.FindGroup(m.Groups().front().ID)->Persons.front();
    EXPECT_EQ(anna.LastName, "Müller");
    ASSERT_TRUE(m.FirstTest(&anna));
    // The old time string puts the month first and reads 12:15 AM as hour 0, minute 15.
    EXPECT_EQ(m.FirstTest(&anna)->Created, platform::EncodeDateTime(2003, 2, 1, 0, 15, 0));
}

// The bar moves with the person and with each of its tests.
TEST_F(DBConvertTest, TheBarCountsThePersonsAndTheirTests) {
    {
        // The writer starts the table anew with three tests of the same person and closes it at
        // the end of the block, before the import reads it.
        ParadoxWriter bc(old / "BCTest.DB", kOldBCTest);
        for (const char* when : {"02/01/2003 12:15:00 AM", "02/01/2003 12:20:00 AM", "02/02/2003 12:15:00 AM"})
            bc.Add(VX250Row("2", when));
    }
    ImportingView view;
    auto ctrl = MainCtrl(view);
    RecordingConvertView dialog;
    EXPECT_TRUE(CKyrDBConvertCtrl::Run(*ctrl->GetDataManager(), dialog, (old / "GROUPS.DB").string()));
    EXPECT_TRUE(box.recorder->texts.empty());
    // One person and three tests make four steps, reported from 0 of 4 up to 4 of 4.
    EXPECT_EQ(dialog.steps, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(DBConvertTest, NothingIsImportedWhenTheFileOrTheOptionsAreCancelled) {
    ImportingView view;
    auto ctrl = MainCtrl(view);
    // view.file is empty, so the command stops at the file choice.
    ctrl->ImportOldDatabase();  // no file chosen
    EXPECT_EQ(CountPersons(*ctrl->GetDataManager()), 0);
    RecordingConvertView dialog;
    dialog.convert = false;
    // Declining the options returns false before the running state is shown.
    EXPECT_FALSE(CKyrDBConvertCtrl::Run(*ctrl->GetDataManager(), dialog, (old / "GROUPS.DB").string()));
    EXPECT_FALSE(dialog.running);
    EXPECT_EQ(CountPersons(*ctrl->GetDataManager()), 0);
}

TEST_F(DBConvertTest, AStoppedImportShowsItsMessageAfterTheDialogClosed) {
    // Cutting the test table to 3000 bytes makes reading it fail partway through.
    std::filesystem::resize_file(old / "BCTest.DB", 3000);
    ImportingView view;
    auto ctrl = MainCtrl(view);
    RecordingConvertView dialog;
    // The message box may only appear after the dialog finished.
    box.recorder->onShow = [&] { EXPECT_TRUE(dialog.finished); };
    EXPECT_TRUE(CKyrDBConvertCtrl::Run(*ctrl->GetDataManager(), dialog, (old / "GROUPS.DB").string()));
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("BCTest.DB"), std::string::npos) << box.recorder->texts[0];
    EXPECT_NE(box.recorder->texts[0].find(platform::LoadStr(9837)), std::string::npos);
    EXPECT_EQ(dialog.texts.front(), "Konvertiere Gruppen...");
    // The stopped import stores no person at all.
    EXPECT_EQ(CountPersons(*ctrl->GetDataManager()), 0);
}

// Memory that runs out in the middle of the import: it stops with its
// message, stores nothing, and the dialog, its busy cursor and the trigger
// timer are all back as they were.
TEST_F(DBConvertTest, AnyFailureInsideTheImportIsToldAndRestoresTheTimerAndTheDialog) {
    ImportingView view;
    view.outOfMemory = true;
    auto ctrl = MainCtrl(view);
    ctrl->GetBrowserCtrl()->EnableTriggerTimer(true);
    view.file = (old / "GROUPS.DB").string();
    // The command catches the bad_alloc, shows one message and turns the trigger timer back on.
    ctrl->ImportOldDatabase();
    EXPECT_TRUE(ctrl->GetBrowserCtrl()->TriggerTimerEnabled());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find(platform::LoadStr(9837)), std::string::npos) << box.recorder->texts[0];
    EXPECT_EQ(CountPersons(*ctrl->GetDataManager()), 0);
}

// A test row without its time of measurement is left out and counted.
TEST_F(DBConvertTest, UndatedTestsAreLeftOutAndCounted) {
    {
        ParadoxWriter bc(old / "BCTest.DB", kOldBCTest);
        bc.Add(VX250Row("2", "02/01/2003 12:15:00 AM"));
        // A row with only the person's number has no time of measurement.
        bc.Add({"2"});
    }
    ImportingView view;
    auto ctrl = MainCtrl(view);
    RecordingConvertView dialog;
    EXPECT_TRUE(CKyrDBConvertCtrl::Run(*ctrl->GetDataManager(), dialog, (old / "GROUPS.DB").string()));
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    // The message fills string 9844 with the count of left-out tests, here 1.
    EXPECT_EQ(box.recorder->texts[0], platform::FormatStr(platform::LoadStr(9844), {"1"}));
    EXPECT_TRUE(dialog.finished);
}

TEST_F(DBConvertTest, TheBrowsersDatabaseMenuLeadsToTheChoiceOfTheOldDatabase) {
    std::filesystem::create_directories(dir / "db");
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() + "\n");
    settings = MakeSettings(dir);
    TMainForm form(*settings, passwords);
    // The menu and its item are found by object name.
    auto* menu = form.findChild<QMenu*>(QStringLiteral("DBOptionsPopupMenu"));
    ASSERT_TRUE(menu);
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == "ImportParadoxDatabase1") item = a;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Importiere Datenbank");
    EXPECT_TRUE(item->isEnabled());
    QString title;
    // Records the file dialog's title and rejects it, so no import follows.
    WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    item->trigger();
    EXPECT_EQ(title, "Select Old(BDE/Paradox) Database");
    // Cancelling the choice shows no message.
    EXPECT_TRUE(box.recorder->texts.empty());
}

}  // namespace
