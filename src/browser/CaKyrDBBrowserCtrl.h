#pragma once
// The controller of the database browser: the tree of groups and persons, the
// content list, the three modes (database tree, search, basket), the info panel
// texts, the docked analysis view and the editors of groups and persons. It
// holds no widget: it owns the item models and talks to the form through
// CKyrBrowserView. The main controller, the form, the analysis controllers and
// the web link reach the browser through its virtual operations.
#include "browser/CDataReference.h"
#include "browser/CKyrBrowserHistory.h"
#include "browser/CKyrBrowserTreeModel.h"
#include "browser/CKyrBrowserView.h"
#include "browser/CKyrContentListModel.h"
#include "browser/CKyrDockableCtrl.h"
#include "browser/SearchText.h"

#include <QItemSelectionModel>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseKyrDataManager;
class CKyrMainCtrl;
class CKyrCompleteVavovuTest;
class CKyrGroup;
class CKyrPerson;

class CaKyrDBBrowserCtrl {
public:
    enum BrowserMode { ModeDatabase = 0, ModeSearch = 1, ModeContainer = 2 };

    CaKyrDBBrowserCtrl();
    CaKyrDBBrowserCtrl(const CaKyrDBBrowserCtrl&) = delete;
    CaKyrDBBrowserCtrl& operator=(const CaKyrDBBrowserCtrl&) = delete;

    // --- Virtual operations --------------------------------------------------
    // Puts the browser form into the main window's client area.
    virtual void ShowInMainWindow() = 0;
    // Recomputes the selection from the focus and the selected node or item.
    virtual void SelectionChanged() {}
    // Deletes the docked controller. The form belongs to the main window; it is
    // told that the controller is gone.
    virtual ~CaKyrDBBrowserCtrl();
    virtual CBaseKyrDataManager* GetDataManager() = 0;
    virtual CKyrMainCtrl* GetMainCtrl() = 0;
    virtual void DeleteSelected() = 0;
    virtual void EditSelected() = 0;
    virtual void AddPerson() = 0;
    // A test item of the list became selected (row) or unselected (-1).
    virtual void SelectTestItem(int row) = 0;
    virtual void OpenItem(int row) = 0;
    virtual void ShowPersonTests(const QModelIndex& personNode) = 0;
    // Adds to `found` an item for each of the person's tests whose name
    // matches, in the order of the person's tests; returns how many tests it
    // looked at.
    virtual int SearchPersonTests(int personId, const SearchMatcher& match, std::vector<CKyrListItem>& found) = 0;
    virtual void AnalyseTestItem(int row) = 0;
    virtual void EmptyTestOperation() = 0;
    virtual void DeleteSelectedTest() = 0;
    virtual void AddToContainer(int row) = 0;
    virtual void AddTestsToContainer(int row) = 0;
    virtual void RemoveFromContainer(int row) = 0;
    virtual int AddAllToContainer() = 0;
    virtual void ShowContainer() = 0;
    virtual void ClearContainer() = 0;
    virtual void SetContainerFilter(int filter) = 0;
    virtual void RemoveDuplicatesFromContainer() = 0;
    virtual int GetContainerCount() = 0;
    // 0 database, 1 group, 2 person, 3 test.
    virtual int GetSelectionKind() = 0;
    virtual void ExportSelectedTests() = 0;
    virtual void ImportMembers() = 0;
    virtual void SendTestToWebService() = 0;
    // A test is being sent to the web service: the command waits for it.
    virtual bool IsWebSendRunning() const { return false; }
    virtual bool IsLinkedToWebService(CKyrPerson* person) = 0;
    virtual void ShowTestHistory() = 0;
    virtual void ShowGroupHistory() = 0;
    // Every tick of the trigger timer, before the change log is polled.
    virtual void OnTriggerTimer() = 0;

    // --- The form and the main window ---------------------------------------
    // The form registers itself (null when it goes).
    void SetView(CKyrBrowserView* view);
    CKyrBrowserView* View() const { return View_; }
    // Mode buttons: `down` tells whether the clicked button is now pressed.
    void OnModeButtonClick(int mode, bool down);
    void OnUpButtonClick();
    void OnBackButtonClick();
    void OnForwardButtonClick();
    void CloseBrowserPanel();
    void ShowDatabaseView();
    void EnableUpButton(bool rootSelected);

    // --- Back and forward history of the tree's selections --------------------
    // The tree's selection changed to `node`: the node shown so far goes onto
    // the back history; an ordinary selection empties the forward history.
    void RecordHistory(const QModelIndex& node);
    // An entry of the back or forward menu chosen (index 0 the nearest).
    void OnBackMenuItemClick(int index);
    void OnForwardMenuItemClick(int index);
    const CKyrBrowserHistory& GetHistory() const { return History; }

    // --- Tree and list ------------------------------------------------------
    // Rebuilds the tree from the data manager and selects the group or person
    // with the ID again when it was selected (-1: nothing is selected).
    void BuildTree(int id);
    void UpdateCountLabels();
    // "Erneuere": the register read afresh from the file, the same group or
    // person selected again when it is still there.
    void RefreshDatabase();
    // Shows the info panel and the list for the selected node (database mode).
    void ShowSelectionDetails();
    void ShowNodeContents(const QModelIndex& node);
    // Fills the list anew through `fill`, within one update of it; the item
    // selected before stays selected when it is listed again.
    void RefillList(const std::function<void()>& fill);
    int AddNodeItem(const QModelIndex& node);
    // The list item of a group (kind 1) or person (kind 2) of the model.
    CKyrListItem NodeItem(int kind, int id, const std::string& caption);
    int AddListItem(const CKyrListItem& item);
    void ShowInfoPanel(int kind);
    int InfoPanelKind() const { return Info.InfoPanelKind; }
    const CKyrBrowserInfo& GetInfo() const { return Info; }
    // Opens a list item: a test is analysed, a group or person is selected in the tree.
    void OpenListItem(int row);
    void SelectParentNode();
    void SelectTreeNode(const QModelIndex& node);
    QModelIndex SelectedNode() const;
    int SelectedRow() const;
    void RemoveSelectedItem();

    CKyrBrowserTreeModel& TreeModel() { return Tree; }
    QItemSelectionModel& TreeSelection() { return TreeSelect; }
    CKyrContentListModel& ListModel() { return List; }
    QItemSelectionModel& ListSelection() { return ListSelect; }
    // The form reports which of its two views has the keyboard focus.
    void SetTreeFocus(bool focused);
    void SetListFocus(bool focused);
    // The list takes the focus: its selected row is the selection, as after a
    // click on it.
    void FocusList();
    // The row is selected and, with the focus on the list, the selection.
    void SelectListRow(int row);
    bool TreeHasFocus() const { return TreeFocus; }
    bool ListHasFocus() const { return ListFocus; }
    BrowserMode Mode() const { return Mode_; }

    // --- Groups and persons -------------------------------------------------
    bool AddGroup();
    bool EditGroup(CKyrGroup* group);
    bool EditPerson(CKyrPerson* person);
    bool NewPerson(CKyrPerson* person);
    // Dragging a person node onto a group node moves the person to that group.
    bool CanDropPerson(const QModelIndex& dragged, const QModelIndex& target) const;
    void DropPerson(const QModelIndex& dragged, const QModelIndex& target);
    CKyrPerson* GetSelectedTreePerson();
    CKyrGroup* GetSelectedTreeGroup();

    // --- Search (the search panel fills the list) ----------------------------
    // Lists the matching groups, persons and tests of the whole database, in
    // the tree's order; `type` is the search kind index (0 all, 1 groups, 2
    // persons, 3 tests). A large register is searched in steps, between which
    // the window paints, shows what was found so far and takes clicks; the
    // view is told while it runs. At its end (or stop) the list is sorted.
    void SearchDatabase(const std::string& text, int type, bool startsWith, bool caseSensitive);
    // Ends a running search; what it found stays, sorted.
    void StopSearch();
    bool SearchRunning() const { return Search_.has_value(); }
    // Keeps only the listed items of the kind whose caption matches.
    void SearchShownItems(const std::string& text, int type, bool startsWith, bool caseSensitive);

    // --- The docked analysis view --------------------------------------------
    // Takes the controller over, deleting the one docked so far.
    void DockController(std::unique_ptr<CKyrDockableCtrl> ctrl);
    CKyrDockableCtrl* DockedController() const { return DockedCtrl.get(); }
    void SetLowerViewActive(bool active);
    void HideLowerView();
    // Undocks and deletes the docked controller, hiding the lower panel.
    void CloseDockedView();
    // After records left the register: the windows outside the browser are
    // told (OnRecordsGone), and a docked view that shows one of them is
    // replaced by what is left of it, or closed. A busy view is only marked;
    // it is dealt with at a later tick, once its code has returned.
    void CheckShownRecords();
    // The windows outside the browser that show records (the report
    // previews), told of the register after records left it.
    std::function<void(const CKyrDockableCtrl::Register&)> OnRecordsGone;
    void PrintAnalysis();
    void PreviewAnalysis();
    void ExportAnalysis();
    // The lower panel's height for a docked form in a view panel of the given
    // height. On a low screen half the panel is less than the form needs to
    // be readable (`formMinimumHeight`): it then takes what it needs, as far
    // as a few rows of the list above stay.
    static int LowerPanelHeight(int formClientHeight, int viewPanelHeight, int formMinimumHeight = 0);

    // --- The trigger timer: every second the web link's check, then the change log.
    void EnableTriggerTimer(bool enabled);
    bool TriggerTimerEnabled() const { return TriggerTimer.isActive(); }
    void TriggerTimerTimer();
    // While the trigger timer is held, its look at the files alone: saves a
    // reader kept in a WAL are emptied and a file replaced on disk is seen as
    // at every tick. No change event is handled and no web import starts, so
    // nothing of what the hold protects changes under the open dialog.
    void FileLookTimerTimer();

    // Holds the trigger timer for its lifetime. A command that asks the user
    // keeps pointers into the data manager's model, and the dialog's event loop
    // would let the timer's change events free them; changes made meanwhile
    // are handled at the first tick afterwards.
    class TriggerTimerHold {
    public:
        explicit TriggerTimerHold(CaKyrDBBrowserCtrl& ctrl) : Timer(ctrl.TriggerTimer), WasActive(Timer.isActive()) {
            Timer.stop();
        }
        ~TriggerTimerHold() {
            if (WasActive) Timer.start();
        }
        TriggerTimerHold(const TriggerTimerHold&) = delete;
        TriggerTimerHold& operator=(const TriggerTimerHold&) = delete;

    private:
        QTimer& Timer;
        bool WasActive;
    };

protected:
    // The node selected in the tree changed (also when the program selects one).
    void TreeViewChange(const QModelIndex& node);
    void PublishInfo();
    CKyrGroup* GroupOf(const QModelIndex& node);
    CKyrPerson* PersonOf(const QModelIndex& node);

    // The register's lookups for the docked view; the base knows no register.
    virtual CKyrDockableCtrl::Register StoredRecords();

    // Rows left the list, or it was filled anew (another program deleted what
    // they showed, a search narrowed, the basket was listed again). The
    // selection model says nothing when its selected row goes that way, so
    // the selection is worked out again wherever it no longer matches what
    // the list and the tree show. A refill that selects its item again
    // (`RefillList`) has it checked once, at its end.
    virtual void FollowSelection() {}
    void ListRowsChanged();
    int ListRefill = 0;

    // One step of the running search, then the next one is queued.
    void SearchStep();
    // Looks at the next groups, persons and tests; false once all are done.
    bool SearchSome();

    // Drops the history entries whose node has left the tree.
    void ForgetRemovedNodes();
    void NavigateHistory(int index, bool back);
    void PublishHistory();

    std::optional<CKyrHistoryEntry> HistoryNode;  // the node selected most recently
    bool NavigatingHistory = false;
    CKyrBrowserHistory History;
    CKyrBrowserView* View_ = nullptr;  // not owned
    std::unique_ptr<CKyrDockableCtrl> DockedCtrl;
    BrowserMode Mode_ = ModeDatabase;
    CKyrBrowserInfo Info;
    bool TreeFocus = false;
    bool ListFocus = false;
    bool CountsStale = false;  // a change event came in; counted after the poll
    bool RecordsGone = false;  // records left the register; what shows them is checked after the poll

    CKyrBrowserTreeModel Tree;
    QItemSelectionModel TreeSelect{&Tree};
    CKyrContentListModel List;
    QItemSelectionModel ListSelect{&List};
    QTimer TriggerTimer;
    // Ticks beside the trigger timer: while that is held (a dialog open, a
    // file being switched) the tick's look at the database files goes on.
    QTimer FileLookTimer;
    bool InTimer = false;  // a tick of either timer is under way

    // A running search: the groups and persons of the tree as they were at
    // its start (by ID, so that a record deleted meanwhile is passed over),
    // and how far it got.
    struct SearchNode {
        int Kind;
        int ID;
        std::string Text;
    };
    struct SearchRun {
        SearchMatcher Match;
        int Type;
        std::vector<SearchNode> Nodes;
        std::size_t Next = 0;
        int ListClears;  // the list's clear count when the search filled it
    };
    std::optional<SearchRun> Search_;
    QTimer SearchTimer;
};
