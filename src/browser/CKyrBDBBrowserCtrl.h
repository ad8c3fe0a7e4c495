#pragma once
// The browser controller: turns the focus and the selection of the form's tree
// and list into the current selection, lists a person's tests, deletes, edits
// and adds groups and persons, moves a person to another group, and keeps the
// tree in step with the changes that reach the data manager from the change log.
// The current group, person and test are looked up from the selection's IDs
// each time they are used, so that none of them can outlive its object.
#include "browser/CKyrBrowserWebLink.h"
#include "browser/CKyrContainer.h"
#include "browser/CaKyrDBBrowserCtrl.h"
#include "db/CaKyrBrowserEvents.h"
#include "export/ExportFile.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

class CKyrBDataManager;

class CKyrBDBBrowserCtrl : public CaKyrDBBrowserCtrl, public CaKyrBrowserEvents {
public:
    // Registers with the data manager for its change events and connects the
    // web link when it can.
    CKyrBDBBrowserCtrl(CKyrBDataManager* dataManager, CKyrMainCtrl* mainCtrl,
                       std::unique_ptr<CKyrBrowserWebLink> webLink = nullptr);
    ~CKyrBDBBrowserCtrl() override;

    void ShowInMainWindow() override;
    void SelectionChanged() override;
    CBaseKyrDataManager* GetDataManager() override;
    CKyrMainCtrl* GetMainCtrl() override { return MainCtrl; }
    void DeleteSelected() override;
    void EditSelected() override;
    void AddPerson() override;
    void SelectTestItem(int) override {}
    void OpenItem(int row) override { AnalyseTestItem(row); }
    void ShowPersonTests(const QModelIndex& personNode) override;
    int SearchPersonTests(int personId, const SearchMatcher& match, std::vector<CKyrListItem>& found) override;
    void AnalyseTestItem(int row) override;
    void EmptyTestOperation() override {}
    void DeleteSelectedTest() override;
    void AddToContainer(int row) override;
    void AddTestsToContainer(int row) override;
    void RemoveFromContainer(int row) override;
    int AddAllToContainer() override;
    void ShowContainer() override;
    void ClearContainer() override;
    void SetContainerFilter(int filter) override;
    void RemoveDuplicatesFromContainer() override;
    int GetContainerCount() override;
    int GetSelectionKind() override { return Selection.Kind; }
    void ExportSelectedTests() override;
    void ImportMembers() override;
    void SendTestToWebService() override;
    bool IsWebSendRunning() const override { return Link->IsSending(); }
    // The program is closing: a send under way ends at once.
    void CancelWebSend() { Link->CancelSending(); }
    bool IsLinkedToWebService(CKyrPerson* person) override;
    void ShowTestHistory() override;
    void ShowGroupHistory() override;
    void OnTriggerTimer() override;

    // The tree updates for changes written to the database by any program.
    void OnGroupInserted(CKyrGroup& group) override;
    void OnGroupDeleted(CKyrGroup& group) override;
    void OnGroupUpdated(CKyrGroup& group) override;
    void OnPersonInserted(CKyrPerson& person) override;
    void OnPersonDeleted(CKyrPerson& person) override;
    void OnPersonUpdated(CKyrPerson& person) override;
    void OnTestInserted(CKyrCompleteVavovuTest& test) override;
    void OnTestDeleted() override;
    void OnRegisterReloaded() override;

    const CDataReference& GetSelection() const { return Selection; }
    const CKyrContainer& GetContainer() const { return Container; }
    CKyrGroup* CurrentGroup();
    CKyrPerson* CurrentPerson();
    CKyrCompleteVavovuTest* CurrentTest();
    // The test of the list's selected item, or null.
    CKyrCompleteVavovuTest* GetSelectedTest();
    // A test by its ID and its person's: found in the cache of the person's
    // tests, which is loaded again when a reload emptied it; null when gone.
    CKyrCompleteVavovuTest* FindTest(int testId, int personId);
    CKyrCompleteVavovuTest* TestOfItem(const CKyrListItem& item);
    int AddTestItem(const CKyrCompleteVavovuTest& test);
    // The list item of a test: its name, its person, its model and time.
    CKyrListItem TestItem(const CKyrCompleteVavovuTest& test);
    // A test saved by a measurement or typed in: listed in its person's list
    // and the selection.
    void AddTestToList(const CKyrCompleteVavovuTest& test);
    // The database view lists the person's tests.
    bool ShowsTestsOf(int personId);
    void OpenSelectedListItem();
    // Makes the tree show the person whose test is about to be added.
    bool SelectCurrentPerson();
    // Reads every person's tests in small steps while the program waits for
    // the user, so that the first search need not: the main controller
    // starts it once the tree shows, another database file starts it again.
    void PreloadTests();
    bool PreloadingTests() const { return PreloadTimer.isActive(); }

    // The export of the selected group's or person's tests (CKyrBDBBrowserCtrlExport.cpp);
    // the file dialog proposes `name`, the group's or the person's.
    std::optional<std::string> ChooseExportFile(const std::string& name);
    void WriteExportFile(std::vector<const CKyrCompleteVavovuTest*> tests, const std::string& name);
    // Tests answer the file dialog through their own prompt.
    void SetExportFilePrompt(std::unique_ptr<ExportFilePrompt> prompt);

    // The web link; the base link does nothing.
    void SetWebLink(std::unique_ptr<CKyrBrowserWebLink> link);
    bool ConnectWebLink();
    void ShowStoredPerson(int personId);
    bool IsWebLinkActive() const { return WebLinkActive; }
    std::string GetLastImportTimeText() const { return Link->GetLastImportTimeText(); }
    CKyrBrowserWebLink& WebLink() { return *Link; }
    // Selects the person's node in the tree and shows the database view;
    // false when it has none.
    bool SelectPerson(int personId);

    // Another data manager (another database file): an empty basket and
    // history, nothing selected. The web link is replaced by `webLink` (made
    // for the new data manager; null: no link), since a link keeps the data
    // manager it was made for.
    void ChangeDataManager(CKyrBDataManager* dataManager, std::unique_ptr<CKyrBrowserWebLink> webLink);

protected:
    CKyrDockableCtrl::Register StoredRecords() override;
    void FollowSelection() override;

private:
    // The selection the focus and the selected node or item make.
    CDataReference WorkOutSelection() const;
    void RenameSelectedNode();
    void ShowChangedDetails();
    void RemoveDeletedFromView();
    void RemoveTreeNode(QStandardItem* node);
    static std::set<int> MemberIds(const CKyrGroup& group);
    void RemoveVanishedPersons(int groupId);
    // Drops the list's test items of the person (-1: of tests that are gone).
    void RemoveTestItems(int personId);
    // The basket (CKyrBDBBrowserCtrlContainer.cpp): the entries of a group with
    // its persons and their tests, or of a person with its tests.
    void RemoveGroupFromContainer(const CKyrGroup& group);
    void RemovePersonFromContainer(int personId);
    void RemoveSelectionFromContainer();
    // Drops the entries whose object is gone; lists the basket again when it is shown.
    void PruneContainer();
    void AddPersonTestsToContainer(CKyrPerson* person);
    void PublishContainerCount();

    CKyrBDataManager* DataManager;  // not owned
    CKyrMainCtrl* MainCtrl;         // not owned
    bool WebLinkActive = false;
    CDataReference Selection;
    std::unique_ptr<CKyrBrowserWebLink> Link;
    CKyrContainer Container;
    std::unique_ptr<ExportFilePrompt> FilePrompt;  // the file dialog unless a test sets one
    QTimer PreloadTimer;
};
