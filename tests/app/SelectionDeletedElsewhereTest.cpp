// What another program deletes on the same file stops being the selection:
// the main window driven by clicks selects a test, a person or a group; a
// second connection deletes it; after the next poll of the change log the
// commands, the delete question and the status bar follow what is left
// highlighted, in the database view, in the search results and in the basket.
#include "AppTestSupport.h"
#include "BrowserClicks.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TMainForm.h"
#include "app/TMainStatusBar.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TSearchPanel.h"
#include "db/CKyrBDataManager.h"
#include "db/DbTestSupport.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Counts the paintings of a widget: a status bar that is not painted again
// goes on naming what it named.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class SelectionDeletedElsewhereTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        settings = SettingsForDatabase(dir, file);
        window = std::make_unique<TMainForm>(*settings, passwords);
        ASSERT_FALSE(window->IsTerminated());
        browser()->EnableTriggerTimer(false);  // the tests poll themselves
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        group = records::AddGroup(data, "Rückenfit Montag")->ID;
        CKyrPerson* annaPerson = records::AddPerson(data, data.FindGroup(group), "Berg", "Anna");
        anna = annaPerson->ID;
        tom = records::AddPerson(data, data.FindGroup(group), "Adler", "Tom")->ID;
        mai = records::AddTest(data, annaPerson, "Mai", 45400)->ID;
        juni = records::AddTest(data, data.FindPerson(anna), "Juni", 45450)->ID;
        browser()->BuildTree(-1);
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
        window->resize(1366, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override { window.reset(); }

    CKyrBDBBrowserCtrl* browser() { return window->MainCtrl()->GetBrowserCtrl(); }

    // Another program on the same file deletes; then the trigger timer's tick.
    void DeleteElsewhere(const std::string& sql) {
        settings->GetDatabaseKey(key);
        {
            OtherProgram peer(file.string(), &key);
            ASSERT_TRUE(peer.Exec(sql)) << peer.error;
        }
        browser()->TriggerTimerTimer();
        QCoreApplication::processEvents();
    }
    std::string TestSql(int id) { return "DELETE FROM VavovuTests WHERE ID = " + std::to_string(id); }

    void ClickNode(int kind, int id) { browser_clicks::ClickNode(*form, *browser(), kind, id); }
    void ClickItem(int kind, int id) { browser_clicks::ClickItem(*form, *browser(), kind, id); }
    // "In den Sammeltopf legen" of the test's menu, on the clicked item.
    void PutIntoBasket(int test) {
        ClickItem(3, test);
        for (QAction* a : form->TestPopupMenu->actions())
            if (a->text() == "In den Sammeltopf legen") a->trigger();
    }
    // The list's highlighted item, or {0, -1}.
    CDataReference Highlighted() {
        const int row = browser()->SelectedRow();
        if (row < 0) return {};
        return {browser()->ListModel().Item(row).Kind, browser()->ListModel().Item(row).ID};
    }
    CDataReference Selection() { return browser()->GetSelection(); }
    // A picture of the window for a look, when a folder for them is given
    // (a run under Xvfb).
    void Picture(const char* name) {
        const QString folder = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        EXPECT_TRUE(window->grab().save(folder + "/" + name));
    }
    // What the status bar names.
    std::string StatusNames() {
        std::string group, person, test, all;
        if (window->MainCtrl()->GetSelectedGroupName(group)) all += "[" + group + "]";
        if (window->MainCtrl()->GetSelectedPersonName(person)) all += "[" + person + "]";
        if (window->MainCtrl()->GetSelectedTestName(test)) all += "[" + test + "]";
        return all;
    }
    // The question of the tool bar's delete button, answered No.
    std::string DeleteQuestion() {
        box.recorder->answers.push_back(platform::MbResult::No);
        const std::size_t before = box.recorder->texts.size();
        QTest::mouseClick(window->DeleteToolButton, Qt::LeftButton);
        if (box.recorder->texts.size() == before) return "";
        return box.recorder->texts.back();
    }

    TempDir dir;
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<TMainForm> window;
    TBaseDBBrowserForm* form = nullptr;
    std::vector<std::uint8_t> key;
    int group = 0, anna = 0, tom = 0, mai = 0, juni = 0;
};

}  // namespace

// Anna's test "Mai" clicked in her list and deleted elsewhere: its row goes,
// Anna (whose tests the list shows) is the selection, the status bar is
// painted again without the test, and the delete button asks about Anna.
TEST_F(SelectionDeletedElsewhereTest, DeletedTestGivesWayToItsPerson) {
    ClickNode(2, anna);
    ClickItem(3, mai);
    ASSERT_EQ(Selection(), (CDataReference{3, mai}));
    ASSERT_EQ(StatusNames(), "[Rückenfit Montag][Berg Anna][Mai]");
    PaintCounter statusBar(window->MainStatusBar);

    Picture("selection-before-deletion-elsewhere.png");
    DeleteElsewhere(TestSql(mai));
    Picture("selection-after-deletion-elsewhere.png");
    EXPECT_EQ(browser()->ListModel().FindItem(3, mai), -1);
    EXPECT_EQ(Highlighted(), CDataReference{});
    EXPECT_EQ(Selection(), (CDataReference{2, anna}));
    EXPECT_EQ(StatusNames(), "[Rückenfit Montag][Berg Anna]");
    EXPECT_GT(statusBar.paints, 0);
    EXPECT_TRUE(window->PerformTestItem->isEnabled());  // for Anna
    EXPECT_TRUE(window->DeleteToolButton->isEnabled());
    EXPECT_NE(DeleteQuestion().find("Person: Berg Anna"), std::string::npos);

    // Another test of hers, deleted elsewhere, leaves the clicked one selected.
    CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
    const int august = records::AddTest(data, data.FindPerson(anna), "August", 45500)->ID;
    ClickItem(3, juni);
    ASSERT_EQ(Selection(), (CDataReference{3, juni}));
    DeleteElsewhere(TestSql(august));
    EXPECT_EQ(Highlighted(), (CDataReference{3, juni}));
    EXPECT_EQ(Selection(), (CDataReference{3, juni}));
}

// In the search results nothing is left to select: no command acts on the
// deleted test, and the delete button asks nothing.
TEST_F(SelectionDeletedElsewhereTest, DeletedSearchResultLeavesNothingSelected) {
    QTest::mouseClick(window->SearchToolButton, Qt::LeftButton);
    form->SearchPanel->SearchTypeComboBox->setCurrentIndex(3);  // "Test"
    QTest::keyClicks(form->SearchPanel->SearchNameEdit, "Ma");
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    ASSERT_EQ(browser()->ListModel().rowCount(), 1);
    ClickItem(3, mai);
    ASSERT_EQ(Selection(), (CDataReference{3, mai}));
    ASSERT_TRUE(window->PerformTestItem->isEnabled());

    DeleteElsewhere(TestSql(mai));
    EXPECT_EQ(browser()->ListModel().rowCount(), 0);
    EXPECT_EQ(Selection(), CDataReference{});
    EXPECT_EQ(StatusNames(), "");
    EXPECT_FALSE(window->PerformTestItem->isEnabled());
    EXPECT_FALSE(window->AddTestManuallyItem->isEnabled());
    EXPECT_FALSE(window->DeleteToolButton->isEnabled());
    EXPECT_EQ(DeleteQuestion(), "");
}

// In the basket the selected test stays selected while another entry goes,
// and gives way to nothing once it goes itself.
TEST_F(SelectionDeletedElsewhereTest, BasketKeepsItsSelectionUntilItIsDeleted) {
    ClickNode(2, anna);
    PutIntoBasket(mai);
    PutIntoBasket(juni);
    QTest::mouseClick(window->ContainerToolButton, Qt::LeftButton);
    ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeContainer);
    ASSERT_EQ(browser()->ListModel().rowCount(), 2);
    ClickItem(3, juni);
    ASSERT_EQ(Selection(), (CDataReference{3, juni}));

    DeleteElsewhere(TestSql(mai));
    ASSERT_EQ(browser()->ListModel().rowCount(), 1);
    EXPECT_EQ(Highlighted(), (CDataReference{3, juni}));
    EXPECT_EQ(Selection(), (CDataReference{3, juni}));
    EXPECT_NE(DeleteQuestion().find("\"Juni\""), std::string::npos);

    DeleteElsewhere(TestSql(juni));
    EXPECT_EQ(browser()->ListModel().rowCount(), 0);
    EXPECT_EQ(Selection(), CDataReference{});
    EXPECT_EQ(StatusNames(), "");
    EXPECT_FALSE(window->DeleteToolButton->isEnabled());
    EXPECT_FALSE(window->PerformTestItem->isEnabled());
}

// Anna clicked in her group's list and deleted elsewhere: the group is the
// selection, and the person commands are off.
TEST_F(SelectionDeletedElsewhereTest, DeletedPersonGivesWayToHerGroup) {
    ClickNode(1, group);
    ClickItem(2, anna);
    ASSERT_EQ(Selection(), (CDataReference{2, anna}));
    ASSERT_TRUE(window->RemovePersonItem->isEnabled());

    DeleteElsewhere("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(anna) +
                    "; DELETE FROM Persons WHERE ID = " + std::to_string(anna));
    EXPECT_EQ(browser()->ListModel().FindItem(2, anna), -1);
    EXPECT_EQ(Selection(), (CDataReference{1, group}));
    EXPECT_EQ(StatusNames(), "[Rückenfit Montag]");
    EXPECT_FALSE(window->RemovePersonItem->isEnabled());
    EXPECT_FALSE(window->PerformTestItem->isEnabled());
    EXPECT_TRUE(window->RemoveGroupItem->isEnabled());
}

// The group clicked in the database's list and deleted elsewhere, with its
// persons and tests: the database is left, and nothing can be deleted.
TEST_F(SelectionDeletedElsewhereTest, DeletedGroupGivesWayToTheDatabase) {
    ClickNode(0, -1);
    ClickItem(1, group);
    ASSERT_EQ(Selection(), (CDataReference{1, group}));
    const std::string g = std::to_string(group);
    DeleteElsewhere("DELETE FROM VavovuTests WHERE PersonID IN (SELECT ID FROM Persons WHERE GroupID = " + g +
                    "); DELETE FROM Persons WHERE GroupID = " + g + "; DELETE FROM Groups WHERE ID = " + g);
    EXPECT_EQ(browser()->ListModel().rowCount(), 0);
    EXPECT_EQ(Selection().Kind, 0);
    EXPECT_EQ(StatusNames(), "");
    EXPECT_FALSE(window->RemoveGroupItem->isEnabled());
    EXPECT_FALSE(window->DeleteToolButton->isEnabled());
    EXPECT_EQ(DeleteQuestion(), "");
}

// "Erneuere" reads the register afresh before the change log tells of a
// person another program deleted: the rebuilt tree has no node for her, and
// she is no longer the selection.
TEST_F(SelectionDeletedElsewhereTest, ErneuereAfterADeletedPersonLeavesNothingSelected) {
    ClickNode(2, anna);
    ASSERT_EQ(Selection(), (CDataReference{2, anna}));
    settings->GetDatabaseKey(key);
    {
        OtherProgram peer(file.string(), &key);
        ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(anna) +
                              "; DELETE FROM Persons WHERE ID = " + std::to_string(anna)))
            << peer.error;
    }
    for (QAction* a : form->DBOptionsPopupMenu->actions())
        if (a->text() == "Erneuere") a->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(browser()->TreeModel().FindTreeNode(2, anna), nullptr);
    EXPECT_NE(Selection(), (CDataReference{2, anna}));
    EXPECT_EQ(StatusNames().find("Berg Anna"), std::string::npos);
    EXPECT_FALSE(window->RemovePersonItem->isEnabled());
    EXPECT_FALSE(window->PerformTestItem->isEnabled());
    EXPECT_EQ(DeleteQuestion().find("Berg Anna"), std::string::npos);
}
