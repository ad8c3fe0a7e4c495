/*
 * Sets up a data manager over the opened file and a CKyrBDBBrowserCtrl whose main controller and
 * view are the recording doubles below, so a test drives the controller and then reads the flags,
 * counters and pointers those doubles kept. Groups, persons and tests go in through the register
 * helpers before the controller exists, and BuildTree(-1) then builds the tree once. With the
 * trigger timer off, a test calls Poll to run the timer's handler at the moment it chooses. The
 * remaining helpers find tree nodes by kind and ID, read captions from the tree and the list, and
 * set the selection.
 */
#pragma once
// A browser controller on a real database file with a few groups, persons and
// tests, a main controller and a form that record what the browser asks of
// them, and a second connection that plays another program writing the file.
#include "app/CKyrMainCtrl.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/DbTestSupport.h"
#include "support/RegisterRecords.h"

#include <functional>
#include <memory>

class RecordingMainCtrl : public CKyrMainCtrl {
public:
    void SetAnalysisViewActive(bool active) override { analysisActive = active; }
    bool EnableExport(bool enable) override { exportEnabled = enable; return true; }
    bool EnablePrint(bool enable) override { printEnabled = enable; return true; }
    void SynchronizeDatabases() override {}
    void RefreshStatusBar() override { ++statusRefreshes; }
    void ShowWebImportButton() override { webImportShown = true; }
    void ShowClientForm(QWidget* form) override { clientForm = form; ++clientFormCalls; }
    void UpdateMenus() override { ++menuUpdates; }
    void AnalyseSelectedTest() override { ++analyses; }
    void ShowTestHistory(CKyrPerson* person) override { historyOf = person; }
    void ShowGroupHistory(CKyrGroup* group) override { groupHistoryOf = group; }
    void CompareTests() override { ++comparisons; }
    // Counts the request and always returns false, so nothing here changes the file the fixture
    // opened.
    bool ChangeDatabase() override { ++databaseChanges; return false; }

    bool analysisActive = false, exportEnabled = false, printEnabled = false, webImportShown = false;
    QWidget* clientForm = nullptr;
    int clientFormCalls = 0, menuUpdates = 0, analyses = 0, statusRefreshes = 0, comparisons = 0,
        databaseChanges = 0;
    CKyrPerson* historyOf = nullptr;
    CKyrGroup* groupHistoryOf = nullptr;
};

class RecordingView : public CKyrBrowserView {
public:
    QWidget* Widget() override { return nullptr; }
    void DetachController() override { detached = true; }
    void ShowInfo(const CKyrBrowserInfo& i) override { info = i; }
    void ShowBrowserPanel(bool visible) override { browserPanelVisible = visible; }
    void ShowModePanel(int mode) override { modePanel = mode; }
    void SetModeButtons(int mode) override { modeButton = mode; }
    void SetUpButtonEnabled(bool enabled) override { upEnabled = enabled; }
    void SetHistoryButtons(bool back, bool forward) override { backEnabled = back, forwardEnabled = forward; }
    // Stores the node's display text, not the index, so a test can compare the expanded nodes by
    // name.
    void ExpandNode(const QModelIndex& node) override { expanded.push_back(node.data().toString().toStdString()); }
    void FocusTree() override {}
    // Docking also marks the lower view as shown, and HideLowerView clears that, so lowerVisible
    // follows the last of the two calls.
    void DockForm(QWidget* form) override { docked = form; lowerVisible = true; }
    void HideLowerView() override { lowerVisible = false; }
    void HighlightLowerView(QWidget*, bool active) override { highlighted = active; }
    // Calls the callback a test has set and returns its answer; with no callback the edit counts
    // as cancelled and returns false.
    bool EditGroup(CKyrGroup& group) override { return editGroup ? editGroup(group) : false; }
    bool EditPerson(CKyrPerson& person, bool isNew) override { return editPerson ? editPerson(person, isNew) : false; }

    CKyrBrowserInfo info;
    bool backEnabled = false, forwardEnabled = false;
    bool detached = false, browserPanelVisible = true, upEnabled = false, lowerVisible = false, highlighted = false;
    // modeButton starts at -1 so a test can tell that SetModeButtons was never called, unless it
    // was called with -1.
    int modePanel = 0, modeButton = -1;
    QWidget* docked = nullptr;
    std::vector<std::string> expanded;
    std::function<bool(CKyrGroup&)> editGroup;
    std::function<bool(CKyrPerson&, bool)> editPerson;
};

// Groups "Yoga" (Berg Anna, Adler Tom) and "Rücken" (Weber Eva), and two tests of
// Anna Berg. The file is plain so that the sqlite3 shell can read it too.
class BrowserTest : public DbTest {
protected:
    void SetUp() override {
        auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        ASSERT_TRUE(database->Open(File()));
        // The data manager takes the database by move, so from here on only data reaches it.
        data = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
        yoga = Group("Yoga");
        back = Group("Rücken");
        anna = Person(yoga, "Berg", "Anna");
        tom = Person(yoga, "Adler", "Tom");
        eva = Person(back, "Weber", "Eva");
        // The two tests are made a month apart, which gives them different creation times.
        may = Test(anna, "Mai", platform::EncodeDateTime(2024, 5, 2, 10, 0, 0));
        june = Test(anna, "Juni", platform::EncodeDateTime(2024, 6, 3, 9, 30, 0));
        ctrl = std::make_unique<CKyrBDBBrowserCtrl>(data.get(), &main);
        ctrl->SetView(&view);
        ctrl->EnableTriggerTimer(false);  // the tests poll themselves
        ctrl->BuildTree(-1);
    }
    // The controller is destroyed before the data manager because it was built on data.get().
    // Resetting data first would leave the controller's destructor holding a freed manager.
    void TearDown() override {
        ctrl.reset();
        data.reset();
    }

    CKyrGroup* Group(const std::string& name) { return records::AddGroup(*data, name); }
    CKyrPerson* Person(CKyrGroup* group, const std::string& last, const std::string& first) {
        return records::AddPerson(*data, group, last, first);
    }
    CKyrCompleteVavovuTest* Test(CKyrPerson* person, const std::string& name, double created) {
        return records::AddTest(*data, person, name, created);
    }

    // Each call opens a new connection on the same file, separate from the data manager's own
    // handle.
    OtherProgram Peer() { return OtherProgram(File(), nullptr); }
    void Poll() { ctrl->TriggerTimerTimer(); }

    QStandardItem* Node(int kind, int id) { return ctrl->TreeModel().FindTreeNode(kind, id); }
    std::vector<std::string> Children(QStandardItem* node) {
        std::vector<std::string> out;
        // The null check on node ends the loop at once, so a node that was not found gives an
        // empty list.
        for (int row = 0; node && row < node->rowCount(); ++row) out.push_back(node->child(row)->text().toStdString());
        return out;
    }
    std::vector<std::string> ListCaptions() {
        std::vector<std::string> out;
        for (const auto& item : ctrl->ListModel().Items()) out.push_back(item.Caption);
        return out;
    }
    // Dereferences the lookup's result directly, so the kind and ID must already be in the tree.
    void Select(int kind, int id) { ctrl->SelectTreeNode(Node(kind, id)->index()); }
    void SelectRow(int row) {
        // ClearAndSelect with Rows replaces any earlier selection with the whole row and also
        // makes it current, which is the selection the controller reads.
        ctrl->ListSelection().setCurrentIndex(ctrl->ListModel().index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::unique_ptr<CKyrBDataManager> data;
    RecordingMainCtrl main;
    RecordingView view;
    std::unique_ptr<CKyrBDBBrowserCtrl> ctrl;
    // The records as stored; a reload of the register frees them, after one a
    // test finds them by ID.
    CKyrGroup *yoga = nullptr, *back = nullptr;
    CKyrPerson *anna = nullptr, *tom = nullptr, *eva = nullptr;
    CKyrCompleteVavovuTest *may = nullptr, *june = nullptr;
};
