// A measurement and a manual entry from the main window, as a trainer makes
// them: the person chosen in a group's list, in the tree, in the search
// results or in the basket, "Test durchführen" against the simulated analyser
// (or "Test manuell hinzufügen"), saved. The new test is then the selection:
// a visible, selected row of its person's list that every command acts on,
// whether or not an analysis was docked before.
#include "DialogScript.h"
#include "../app/AppTestSupport.h"
#include "../db/DbTestSupport.h"
#include "../app/MainWindowXvfb.h"
#include "../devices/AnalyserSimulator.h"
#include "../devices/ResultLineSupport.h"
#include "analysis/TViewSingleForm.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TSearchPanel.h"
#include "measure/TManualDataInputForm.h"
#include "measure/TSaveTestForm.h"
#include "measure/TTestForm.h"
#include "model/DBTools.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"
#include "support/StateWait.h"
#include "platform/StringTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using platform::LoadStr;

KeyedItems WholeBody() {
    return {{"Bt", "0"},    {"GE", "2"},    {"AG", "35"},   {"Hm", "170.0"}, {"Pt", "1.5"},
            {"Wk", "65.5"}, {"FW", "25.1"}, {"fW", "16.4"}, {"MW", "49.1"},  {"wW", "36.0"},
            {"MI", "22.7"}, {"IF", "5"},    {"rb", "6100"}, {"rA", "30"},    {"ZF", "520"}};
}

TSaveTestForm* SaveDialog() { return qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget()); }

class MeasureInMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        DBTools::SIPreferredFlag = true;
        settings = SettingsForDatabase(dir, file);
        window = std::make_unique<TMainForm>(*settings, passwords);
        ASSERT_FALSE(window->IsTerminated());
        browser()->EnableTriggerTimer(false);
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        group = records::AddGroup(data, "Kurs Montag");
        anna = records::AddPerson(data, group, "Berg", "Anna");
        records::AddPerson(data, records::AddGroup(data, "Kurs Dienstag"), "Adler", "Tom");
        mai = records::AddTest(data, anna, "Mai", 45400)->ID;
        browser()->BuildTree(-1);
        sim.Run();
        Settings::GetInstance().SetComPort(sim.PortPath());
        Settings::GetInstance().SetDefaultModel("VM-870");
        window->resize(1366, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        LayoutAndPaint();
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override { window.reset(); }
    CKyrBDBBrowserCtrl* browser() { return window->MainCtrl()->GetBrowserCtrl(); }

    // The group clicked in the tree, then the person in the list.
    void ClickGroupThenPerson() {
        QApplication::setActiveWindow(window.get());
        QTreeView* tree = form->TreeView;
        const QModelIndex node = browser()->TreeModel().FindTreeNode(1, group->ID)->index();
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        ASSERT_EQ(browser()->GetSelectionKind(), 1);
        LayoutAndPaint();
        QTreeView* list = form->ContentsDetailsView;
        const int row = browser()->ListModel().FindItem(2, anna->ID);
        ASSERT_GE(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_EQ(browser()->GetSelectionKind(), 2);
    }

    // "Test durchführen": through the dialog's pages to the result.
    void AddMeasuring(Script& script) {
        const auto dialog = [] { return qobject_cast<TTestForm*>(QApplication::activeModalWidget()); };
        script.Add("guidelines", [dialog] { return dialog() && dialog()->isVisible(); }, [this, dialog] {
            dialog()->Controller().SetPortLister([this] { return std::vector<std::string>{sim.PortPath()}; });
            dialog()->ContinueBitBtn->click();
        });
        script.Add("settings page", [dialog] { return dialog() && dialog()->Controller().Step() == 1; },
                   [dialog] { dialog()->ContinueBitBtn->click(); });
        script.Add("analyser set up", [dialog] {
            const CKyrBaseProtocol* p = dialog() ? dialog()->Controller().Protocol() : nullptr;
            return p && p->State == ProtocolState::WaitingForResult;
        }, [this] { sim.Send(KeyedLine(WholeBody(), "VM-870")); });
    }
    // The measurement saved under `name`.
    void Measure(const std::string& name) {
        Script script;
        const auto dialog = [] { return qobject_cast<TTestForm*>(QApplication::activeModalWidget()); };
        AddMeasuring(script);
        script.Add("result shown", [dialog] {
            return dialog() && dialog()->ContinueBitBtn->isEnabled() && dialog()->ContinueBitBtn->text() == "Sichern";
        }, [dialog] { QTest::mouseClick(dialog()->ContinueBitBtn, Qt::LeftButton); });
        AddSave(script, name);
        script.Start();
        QTest::mouseClick(window->PerformTestToolButton, Qt::LeftButton);
        ASSERT_TRUE(script.Stuck().empty()) << "stuck at: " << script.Stuck();
    }

    // "Test manuell hinzufügen": fat and weight typed, "Fortsetzen >>".
    void AddTyping(Script& script) {
        const auto dialog = [] { return qobject_cast<TManualDataInputForm*>(QApplication::activeModalWidget()); };
        script.Add("manual entry", [dialog] { return dialog() && dialog()->isVisible(); }, [dialog] {
            TManualDataInputForm* d = dialog();
            d->FatEdit->clear();
            QTest::keyClicks(d->FatEdit, "24,5");
            d->WeightEdit->clear();
            QTest::keyClicks(d->WeightEdit, "66,0");
            QTest::mouseClick(d->ContinueBitBtn, Qt::LeftButton);
        });
    }
    // The manual entry saved under `name`.
    void EnterByHand(const std::string& name) {
        Script script;
        const auto dialog = [] { return qobject_cast<TManualDataInputForm*>(QApplication::activeModalWidget()); };
        AddTyping(script);
        script.Add("values derived", [dialog] { return dialog() && dialog()->SaveBitBtn->isEnabled(); },
                   [dialog] { QTest::mouseClick(dialog()->SaveBitBtn, Qt::LeftButton); });
        AddSave(script, name);
        script.Start();
        window->AddTestManuallyItem->trigger();
        ASSERT_TRUE(script.Stuck().empty()) << "stuck at: " << script.Stuck();
    }

    void AddSave(Script& script, const std::string& name) {
        script.Add("save dialog", [] { return SaveDialog() != nullptr; }, [name] {
            SaveDialog()->EditTestName->setText(QString::fromStdString(name));
            QTest::mouseClick(SaveDialog()->SaveTestBitBtn, Qt::LeftButton);
        });
    }

    // Where the trainer stands when "Test durchführen" is chosen: the group's
    // list with the person clicked in it, the person's node in the tree, or
    // the search results or the basket with the person clicked in them while
    // the tree stands on the person already.
    enum class Start { Group, Person, Search, Basket };
    static std::string Named(Start start) {
        switch (start) {
        case Start::Group: return "Gruppe";
        case Start::Person: return "Person";
        case Start::Search: return "Suche";
        case Start::Basket: return "Sammeltopf";
        }
        return "";
    }

    void ClickNode(int kind, int id) {
        QApplication::setActiveWindow(window.get());
        QTreeView* tree = form->TreeView;
        const QModelIndex node = browser()->TreeModel().FindTreeNode(kind, id)->index();
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        LayoutAndPaint();
    }
    QPoint RowCenter(int kind, int id) {
        QTreeView* list = form->ContentsDetailsView;
        const int row = browser()->ListModel().FindItem(kind, id);
        if (row < 0) return {-1, -1};
        list->scrollTo(list->model()->index(row, 0));
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    void ClickRow(int kind, int id) {
        QApplication::setActiveWindow(window.get());
        const QPoint at = RowCenter(kind, id);
        ASSERT_GE(at.y(), 0) << kind << " " << id << " is not listed";
        QTest::mouseClick(form->ContentsDetailsView->viewport(), Qt::LeftButton, {}, at);
        LayoutAndPaint();
    }
    // A right click on the row, as the window system brings it, and a click
    // on the item of the menu that opens.
    void ChooseFromRowMenu(int kind, int id, const QString& text) {
        QApplication::setActiveWindow(window.get());
        const QPoint at = RowCenter(kind, id);
        ASSERT_GE(at.y(), 0) << kind << " " << id << " is not listed";
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          form->ContentsDetailsView->viewport()->mapTo(window.get(), at));
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text) item = a;
        ASSERT_NE(item, nullptr) << text.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        LayoutAndPaint();
    }

    void StartFrom(Start start) {
        switch (start) {
        case Start::Group:
            ClickGroupThenPerson();
            return;
        case Start::Person:
            ClickNode(2, anna->ID);
            ASSERT_EQ(browser()->GetSelectionKind(), 2);
            return;
        case Start::Search:
            ClickNode(2, anna->ID);
            QTest::mouseClick(window->SearchToolButton, Qt::LeftButton);
            ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeSearch);
            form->SearchPanel->SearchNameEdit->clear();
            QTest::keyClicks(form->SearchPanel->SearchNameEdit, "Berg");
            QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([this] { return !browser()->SearchRunning(); }));
            ClickRow(2, anna->ID);
            break;
        case Start::Basket:
            if (browser()->GetContainerCount() == 0) {
                ClickNode(1, group->ID);
                ChooseFromRowMenu(2, anna->ID, "In den Sammeltopf legen");
                ASSERT_EQ(browser()->GetContainerCount(), 1);
            }
            ClickNode(2, anna->ID);
            QTest::mouseClick(window->ContainerToolButton, Qt::LeftButton);
            ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeContainer);
            ExpectBasketHoldsAnna();
            ClickRow(2, anna->ID);
            break;
        }
        ASSERT_EQ(browser()->GetSelectedTreePerson(), anna);
        ASSERT_EQ(browser()->GetSelectionKind(), 2);
    }

    // The basket holds the person and nothing else, and says so.
    void ExpectBasketHoldsAnna() {
        ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeContainer);
        const auto& items = browser()->ListModel().Items();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].Kind, 2);
        EXPECT_EQ(items[0].ID, anna->ID);
        EXPECT_EQ(form->ObjectsInContainerLabel->text(), "Objekte im Sammeltopf: 1");
    }

    static std::string TestQuestion(const std::string& name) {
        return LoadStr(7081) + "\n" + LoadStr(7080) + ": \"" + name + "\" " + LoadStr(7086) + " Berg Anna?";
    }
    // The question the command asks, answered No; "" when it asked none.
    std::string Asked(const std::function<void()>& command) {
        const std::size_t before = box.recorder->texts.size();
        box.recorder->answers = {platform::MbResult::No};
        command();
        box.recorder->answers.clear();
        return box.recorder->texts.size() > before ? box.recorder->texts.back() : "";
    }

    // The test is the browser's selection: a row of the person's list in the
    // database view, selected, current and on screen, also once the details
    // of the tree's selection are shown again (as every change the trigger
    // timer reads from the change log shows them), named by the status bar;
    // the commands that act on the selection ask about it.
    void ExpectTheSelection(const std::string& name, bool manual) {
        QApplication::setActiveWindow(window.get());  // as the window manager does once the dialog is gone
        browser()->TriggerTimerTimer();
        browser()->ShowSelectionDetails();
        LayoutAndPaint();
        if (qEnvironmentVariableIsSet("NIMBARA_SCREENSHOT_DIR"))  // for a look
            window->grab().save(qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR") + "/saved-" +
                                QString::fromStdString(name).replace(' ', '-') + ".png");
        ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeDatabase);
        EXPECT_EQ(browser()->GetSelectedTreePerson(), anna);
        // The person's tests, each once, and no other row.
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        std::multiset<int> tests, listed;
        for (CKyrCompleteVavovuTest* t = data.FirstTest(anna); t; t = data.NextTest()) tests.insert(t->ID);
        for (const CKyrListItem& item : browser()->ListModel().Items()) listed.insert(item.Kind == 3 ? item.ID : -1);
        EXPECT_EQ(listed, tests);
        const auto& items = browser()->ListModel().Items();
        int row = -1;
        for (int r = 0; r < int(items.size()); ++r)
            if (items[r].Kind == 3 && items[r].Caption == name) row = r;
        ASSERT_GE(row, 0) << name << " is not listed";
        QTreeView* list = form->ContentsDetailsView;
        const QModelIndex index = list->model()->index(row, 0);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->selectionModel()->isRowSelected(row, {}));
        EXPECT_EQ(list->currentIndex().row(), row);
        const QRect rect = list->visualRect(index);
        EXPECT_TRUE(!rect.isEmpty() && list->viewport()->rect().contains(rect)) << name << " is not on screen";

        const int id = items[row].ID;
        EXPECT_EQ(browser()->GetSelectionKind(), 3);
        EXPECT_TRUE(browser()->CurrentTest() && browser()->CurrentTest()->Name == name);
        EXPECT_TRUE(browser()->GetSelectedTest() && browser()->GetSelectedTest()->ID == id);  // analysis, sending
        std::string shown;
        EXPECT_TRUE(window->MainCtrl()->GetSelectedTestName(shown));
        EXPECT_EQ(shown, name);

        // The tool bar's delete button and the Delete key, where the focus is:
        // after a manual entry on the list, after a measurement on its analysis.
        EXPECT_EQ(Asked([this] { QTest::mouseClick(window->DeleteToolButton, Qt::LeftButton); }), TestQuestion(name));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (manual) {
            EXPECT_EQ(focused, list);
        }
        const std::string byKey = Asked([focused] { QTest::keyClick(focused, Qt::Key_Delete); });
        if (manual || !byKey.empty()) {
            EXPECT_EQ(byKey, TestQuestion(name));
        }
        if (!manual) {
            EXPECT_TRUE(window->PrintItem->isEnabled()) << "the analysis has the focus";
        }
        // "Entfernen" of the row's own menu.
        EXPECT_EQ(Asked([&] { ChooseFromRowMenu(3, id, "Entfernen"); }), TestQuestion(name));
        EXPECT_GE(browser()->ListModel().FindItem(3, id), 0) << "No keeps it";
    }

    // The docked analysis is the single test's, named in its header.
    void ExpectDockedShows(const std::string& name) {
        auto* analysis = dynamic_cast<CAnalyzeCtrl*>(browser()->DockedController());
        ASSERT_NE(analysis, nullptr);
        ASSERT_NE(analysis->Test, nullptr);
        EXPECT_EQ(analysis->Test->Name, name);
        auto* view = form->findChild<TViewSingleForm*>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->TestNameLabel->text().toStdString(), name);
    }

    OtherProgram Peer() {
        std::vector<std::uint8_t> key;
        settings->GetDatabaseKey(key);
        return OtherProgram(file.string(), &key);
    }
    void DeleteInFile(int personId) {
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(personId))) << peer.error;
    }
    // Two tries to save, then the dialog left with its close button (its
    // question answered Yes).
    void AddFailedSaves(Script& script, const std::function<QPushButton*()>& save,
                        const std::function<QPushButton*()>& close) {
        script.Add("save dialog", [] { return SaveDialog() != nullptr; }, [] {
            SaveDialog()->EditTestName->setText("Umsonst");
            QTest::mouseClick(SaveDialog()->SaveTestBitBtn, Qt::LeftButton);
        });
        const auto back = [this](std::size_t shown) {
            return [this, shown] {
                return !SaveDialog() && QApplication::activeModalWidget() && box.recorder->texts.size() >= shown;
            };
        };
        script.Add("the first try failed", back(1), [save] { QTest::mouseClick(save(), Qt::LeftButton); });
        script.Add("the second try failed", back(2), [close] { QTest::mouseClick(close(), Qt::LeftButton); });
    }
    void MeasureWhileDeleted(int personId) {
        Script script;
        const auto dialog = [] { return qobject_cast<TTestForm*>(QApplication::activeModalWidget()); };
        AddMeasuring(script);
        script.Add("result shown", [dialog] {
            return dialog() && dialog()->ContinueBitBtn->isEnabled() && dialog()->ContinueBitBtn->text() == "Sichern";
        }, [this, dialog, personId] {
            DeleteInFile(personId);
            QTest::mouseClick(dialog()->ContinueBitBtn, Qt::LeftButton);
        });
        AddFailedSaves(script, [dialog] { return dialog()->ContinueBitBtn; }, [dialog] { return dialog()->CloseBitBtn; });
        script.Start();
        QTest::mouseClick(window->PerformTestToolButton, Qt::LeftButton);
        ASSERT_TRUE(script.Stuck().empty()) << "stuck at: " << script.Stuck();
    }
    void EnterByHandWhileDeleted(int personId) {
        Script script;
        const auto dialog = [] { return qobject_cast<TManualDataInputForm*>(QApplication::activeModalWidget()); };
        AddTyping(script);
        script.Add("values derived", [dialog] { return dialog() && dialog()->SaveBitBtn->isEnabled(); },
                   [this, dialog, personId] {
                       DeleteInFile(personId);
                       QTest::mouseClick(dialog()->SaveBitBtn, Qt::LeftButton);
                   });
        AddFailedSaves(script, [dialog] { return dialog()->SaveBitBtn; }, [dialog] { return dialog()->BitBtn2; });
        script.Start();
        window->AddTestManuallyItem->trigger();
        ASSERT_TRUE(script.Stuck().empty()) << "stuck at: " << script.Stuck();
    }

    TempDir dir;
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<TMainForm> window;
    TBaseDBBrowserForm* form = nullptr;
    AnalyserSimulator sim;
    CKyrGroup* group = nullptr;
    CKyrPerson* anna = nullptr;
    int mai = 0;
};

TEST_F(MeasureInMainWindowTest, ASavedMeasurementIsTheSelectionWhateverWasDocked) {
    for (const bool docked : {false, true}) {
        SCOPED_TRACE(docked ? "an analysis docked" : "nothing docked");
        if (docked) {
            ASSERT_NE(OpenTestInBrowser(*window, anna->ID, mai), nullptr);
        }
        ASSERT_EQ(browser()->DockedController() != nullptr, docked);
        ClickGroupThenPerson();
        const std::string name = docked ? "Messung angedockt" : "Messung";
        Measure(name);
        ExpectDockedShows(name);
        ExpectTheSelection(name, false);
        EXPECT_GE(browser()->ListModel().FindItem(3, mai), 0);
    }
}

TEST_F(MeasureInMainWindowTest, AManualEntryIsTheSelectionAndTheDockedViewShowsIt) {
    for (const bool docked : {false, true}) {
        SCOPED_TRACE(docked ? "an analysis docked" : "nothing docked");
        if (docked) {
            ASSERT_NE(OpenTestInBrowser(*window, anna->ID, mai), nullptr);
        }
        ClickGroupThenPerson();
        const std::string name = docked ? "Hand angedockt" : "Hand";
        EnterByHand(name);
        if (docked)
            ExpectDockedShows(name);
        else
            EXPECT_EQ(browser()->DockedController(), nullptr) << "a manual entry opens no analysis";
        ExpectTheSelection(name, true);
        EXPECT_GE(browser()->ListModel().FindItem(3, mai), 0);
    }
}

// The person chosen with the tree already on it: in the database view, in the
// search results, in the basket. The test goes to the person's list, never
// into the results or the basket, which keep what they hold.
TEST_F(MeasureInMainWindowTest, ASavedTestIsListedUnderItsPersonWhereverThePersonWasChosen) {
    for (const bool manual : {false, true}) {
        for (const Start start : {Start::Person, Start::Search, Start::Basket}) {
            const std::string name = (manual ? "Hand " : "Messung ") + Named(start);
            SCOPED_TRACE(name);
            StartFrom(start);
            if (manual)
                EnterByHand(name);
            else
                Measure(name);
            if (!manual) ExpectDockedShows(name);
            ExpectTheSelection(name, manual);
            if (start == Start::Basket) {
                QTest::mouseClick(window->ContainerToolButton, Qt::LeftButton);
                ExpectBasketHoldsAnna();
                QTest::mouseClick(window->DatabaseToolButton, Qt::LeftButton);
            }
        }
    }
}

// Another station deletes the person while the dialog is open: each try to
// save says so in one message that names the person, and nothing is stored.
// The dialog is then left without a test; the poll takes the person away.
TEST_F(MeasureInMainWindowTest, APersonDeletedElsewhereIsNamedInOneMessage) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual entry" : "measurement");
        ClickGroupThenPerson();
        box.recorder->texts.clear();
        const int id = anna->ID;
        if (manual)
            EnterByHandWhileDeleted(id);
        else
            MeasureWhileDeleted(id);
        const std::string gone = platform::FormatStr(LoadStr(9208), {"Anna", "Berg"});
        EXPECT_EQ(box.recorder->texts, (std::vector<std::string>{gone, gone, LoadStr(7102)}));
        EXPECT_EQ(Peer().Query("SELECT COUNT(*) FROM VavovuTests WHERE Name = 'Umsonst'"), "0");
        browser()->TriggerTimerTimer();
        EXPECT_EQ(browser()->TreeModel().FindTreeNode(2, id), nullptr);
        // The next round needs the person again.
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        anna = records::AddPerson(data, group, "Berg", "Anna");
        mai = records::AddTest(data, anna, "Mai", 45400)->ID;
        browser()->BuildTree(-1);
        LayoutAndPaint();
    }
}

}  // namespace
