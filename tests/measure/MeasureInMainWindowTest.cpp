// A measurement and a manual entry from the main window, as a trainer makes
// them: the group clicked in the tree, the person clicked in the list,
// "Test durchführen" against the simulated analyser (or "Test manuell
// hinzufügen"), saved. The new test is then a visible, selected row of the
// list, whether or not an analysis was docked before.
#include "DialogScript.h"
#include "../app/AppTestSupport.h"
#include "../app/MainWindowXvfb.h"
#include "../devices/AnalyserSimulator.h"
#include "../devices/ResultLineSupport.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "measure/TManualDataInputForm.h"
#include "measure/TSaveTestForm.h"
#include "measure/TTestForm.h"
#include "model/DBTools.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"
#include "support/StateWait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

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

    // "Test durchführen": through the dialog's pages to the result, saved
    // under `name`.
    void Measure(const std::string& name) {
        Script script;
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
        script.Add("result shown", [dialog] {
            return dialog() && dialog()->ContinueBitBtn->isEnabled() && dialog()->ContinueBitBtn->text() == "Sichern";
        }, [dialog] { QTest::mouseClick(dialog()->ContinueBitBtn, Qt::LeftButton); });
        AddSave(script, name);
        script.Start();
        QTest::mouseClick(window->PerformTestToolButton, Qt::LeftButton);
        ASSERT_TRUE(script.Stuck().empty()) << "stuck at: " << script.Stuck();
    }

    // "Test manuell hinzufügen": fat and weight typed, "Fortsetzen >>", saved.
    void EnterByHand(const std::string& name) {
        Script script;
        const auto dialog = [] { return qobject_cast<TManualDataInputForm*>(QApplication::activeModalWidget()); };
        script.Add("manual entry", [dialog] { return dialog() && dialog()->isVisible(); }, [dialog] {
            TManualDataInputForm* d = dialog();
            d->FatEdit->clear();
            QTest::keyClicks(d->FatEdit, "24,5");
            d->WeightEdit->clear();
            QTest::keyClicks(d->WeightEdit, "66,0");
            QTest::mouseClick(d->ContinueBitBtn, Qt::LeftButton);
        });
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

    // The test is a row of the list, selected, current and on screen, also
    // once the details of the tree's selection are shown again, as every
    // change that the trigger timer reads from the change log shows them.
    void ExpectShownAndSelected(const std::string& name) {
        browser()->TriggerTimerTimer();
        browser()->ShowSelectionDetails();
        LayoutAndPaint();
        if (qEnvironmentVariableIsSet("NIMBARA_SCREENSHOT_DIR"))  // for a look
            window->grab().save(qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR") + "/saved-" +
                                QString::fromStdString(name).replace(' ', '-') + ".png");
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
        ASSERT_NE(browser()->GetSelectedTest(), nullptr);
        EXPECT_EQ(browser()->GetSelectedTest()->Name, name);
        // The commands act on what is shown: the test, or, where the focus
        // has left the list, the person whose node the tree shows.
        EXPECT_EQ(browser()->GetSelectedTreePerson(), anna);
        const int kind = browser()->GetSelectionKind();
        EXPECT_TRUE(kind == 2 || kind == 3) << kind;
        if (kind == 3) EXPECT_EQ(browser()->CurrentTest(), browser()->GetSelectedTest());
        if (kind == 2) EXPECT_EQ(browser()->CurrentPerson(), anna);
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

TEST_F(MeasureInMainWindowTest, ASavedMeasurementIsAVisibleSelectedRowWhateverWasDocked) {
    for (const bool docked : {false, true}) {
        SCOPED_TRACE(docked ? "an analysis docked" : "nothing docked");
        if (docked) ASSERT_NE(OpenTestInBrowser(*window, anna->ID, mai), nullptr);
        ASSERT_EQ(browser()->DockedController() != nullptr, docked);
        ClickGroupThenPerson();
        const std::string name = docked ? "Messung angedockt" : "Messung";
        Measure(name);
        ExpectShownAndSelected(name);
        EXPECT_NE(browser()->DockedController(), nullptr) << "its analysis is docked";
        // The list is the person's: its tests, the new one among them.
        EXPECT_GE(browser()->ListModel().FindItem(3, mai), 0);
    }
}

TEST_F(MeasureInMainWindowTest, AManualEntryIsAVisibleSelectedRowWhateverWasDocked) {
    for (const bool docked : {false, true}) {
        SCOPED_TRACE(docked ? "an analysis docked" : "nothing docked");
        if (docked) ASSERT_NE(OpenTestInBrowser(*window, anna->ID, mai), nullptr);
        ClickGroupThenPerson();
        const std::string name = docked ? "Hand angedockt" : "Hand";
        EnterByHand(name);
        ExpectShownAndSelected(name);
        EXPECT_GE(browser()->ListModel().FindItem(3, mai), 0);
    }
}

}  // namespace
