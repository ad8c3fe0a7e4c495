#include "browser/CKyrBDBBrowserCtrl.h"

#include "app/CKyrMainCtrl.h"
#include "browser/BrowserText.h"
#include "browser/SearchText.h"
#include "db/CKyrBDataManager.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QCoreApplication>

using platform::LoadStr;

namespace {

// The tests one step of the reading after the start reads: a hundredth of a
// second or two.
constexpr int kPreloadStepTests = 2000;

bool AskYesNo(const std::string& question) {
    return platform::MessageBox(question, "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question) ==
           platform::MbResult::Yes;
}

int KindOf(const QModelIndex& node) { return node.isValid() ? node.data(CKyrBrowserTreeModel::KindRole).toInt() : -1; }

int IdOf(const QModelIndex& node) { return node.isValid() ? node.data(CKyrBrowserTreeModel::IdRole).toInt() : -1; }

}  // namespace

std::set<int> CKyrBDBBrowserCtrl::MemberIds(const CKyrGroup& group) {
    std::set<int> ids;
    for (const CKyrPerson& person : group.Persons) ids.insert(person.ID);
    return ids;
}

CKyrBDBBrowserCtrl::CKyrBDBBrowserCtrl(CKyrBDataManager* dataManager, CKyrMainCtrl* mainCtrl,
                                       std::unique_ptr<CKyrBrowserWebLink> webLink)
    : DataManager(dataManager),
      MainCtrl(mainCtrl),
      Link(webLink ? std::move(webLink) : std::make_unique<CKyrBrowserWebLink>()) {
    DataManager->SetBrowser(this);
    Link->SetOnPersonStored([this](int personId) { ShowStoredPerson(personId); });
    ConnectWebLink();
    PreloadTimer.setSingleShot(true);
    QObject::connect(&PreloadTimer, &QTimer::timeout, &PreloadTimer, [this] {
        if (DataManager->PreloadTests(kPreloadStepTests)) PreloadTimer.start();
    });
}

void CKyrBDBBrowserCtrl::PreloadTests() {
    if (QCoreApplication::instance()) PreloadTimer.start();
}

CKyrBDBBrowserCtrl::~CKyrBDBBrowserCtrl() {
    EnableTriggerTimer(false);
    FileLookTimer.stop();
    Link->Disconnect();
    Container.Clear();
    // The data manager may be gone already (the main controller deletes it
    // first), so it is not told; nothing polls once the browser is gone.
}

CBaseKyrDataManager* CKyrBDBBrowserCtrl::GetDataManager() { return DataManager; }

void CKyrBDBBrowserCtrl::ShowInMainWindow() {
    if (MainCtrl) MainCtrl->ShowClientForm(View_ ? View_->Widget() : nullptr);
}

// --- Selection --------------------------------------------------------------

void CKyrBDBBrowserCtrl::SelectionChanged() {
    UpdateCountLabels();
    Selection = WorkOutSelection();
    if (MainCtrl) MainCtrl->UpdateMenus();
}

CDataReference CKyrBDBBrowserCtrl::WorkOutSelection() const {
    const QModelIndex node = SelectedNode();
    const int row = SelectedRow();
    const CDataReference nodeRef{KindOf(node), IdOf(node)};
    CDataReference selection;  // the database, no object
    if (ListFocus && row >= 0) {
        selection = {List.Item(row).Kind, List.Item(row).ID};
    } else if (ListFocus) {
        if (Mode_ == ModeDatabase && node.isValid()) selection = nodeRef;
    } else if (TreeFocus) {
        if (node.isValid()) selection = nodeRef;
    } else if (Mode_ == ModeDatabase && node.isValid()) {
        selection = nodeRef;
    }
    return selection;
}

// The selected item left the list (its object deleted here or by another
// program, or a search narrowed), or the rebuilt tree lost the selected
// node: it stops being the selection, and the commands, the delete question
// and the status bar follow what is left.
void CKyrBDBBrowserCtrl::FollowSelection() {
    if (WorkOutSelection() != Selection) SelectionChanged();
}

CKyrGroup* CKyrBDBBrowserCtrl::CurrentGroup() {
    if (Selection.Kind == 1) return DataManager->FindGroup(Selection.ID);
    CKyrPerson* person = CurrentPerson();
    return person ? person->Group : nullptr;
}

CKyrPerson* CKyrBDBBrowserCtrl::CurrentPerson() {
    if (Selection.Kind == 2) return DataManager->FindPerson(Selection.ID);
    CKyrCompleteVavovuTest* test = CurrentTest();
    return test ? DataManager->FindPerson(test->PersonID) : nullptr;
}

CKyrCompleteVavovuTest* CKyrBDBBrowserCtrl::CurrentTest() {
    return Selection.Kind == 3 ? DataManager->FindTestById(Selection.ID) : nullptr;
}

// --- Lists ------------------------------------------------------------------

void CKyrBDBBrowserCtrl::ShowPersonTests(const QModelIndex& personNode) {
    CKyrPerson* person = PersonOf(personNode);
    const std::string owner = personNode.data().toString().toStdString();
    List.BeginUpdate();
    List.Clear();
    for (CKyrCompleteVavovuTest* test = person ? DataManager->FirstTest(person) : nullptr; test;
         test = DataManager->NextTest()) {
        CKyrListItem item;
        item.Kind = 3;
        item.ID = test->ID;
        item.Caption = test->Name;
        item.Owner = owner;
        item.Type = test->Model + " Testi";
        item.Created = test->Created;
        item.OwnerID = test->PersonID;
        List.AddItem(item);
    }
    List.EndUpdate();
}

int CKyrBDBBrowserCtrl::SearchPersonTests(int personId, const SearchMatcher& match, std::vector<CKyrListItem>& found) {
    CKyrPerson* person = DataManager->FindPerson(personId);
    int looked = 0;
    for (CKyrCompleteVavovuTest* test = person ? DataManager->FirstTest(person) : nullptr; test;
         test = DataManager->NextTest(), ++looked)
        if (match.Matches(test->Name)) found.push_back(TestItem(*test));
    return looked;
}

void CKyrBDBBrowserCtrl::AnalyseTestItem(int) {
    if (MainCtrl) MainCtrl->AnalyseSelectedTest();
}

int CKyrBDBBrowserCtrl::AddTestItem(const CKyrCompleteVavovuTest& test) { return List.AddItem(TestItem(test)); }

CKyrListItem CKyrBDBBrowserCtrl::TestItem(const CKyrCompleteVavovuTest& test) {
    CKyrListItem item;
    item.Kind = 3;
    item.ID = test.ID;
    item.Caption = test.Name;
    const CKyrPerson* person = DataManager->FindPerson(test.PersonID);
    item.Owner = person ? PersonTreeText(*person) : "";
    item.Type = test.Model + " " + LoadStr(7080);
    item.Created = test.Created;
    item.OwnerID = test.PersonID;
    return item;
}

// The test is listed under its person, in the database view: search results
// and the basket keep what they hold. Its row becomes the selection, so that
// every command acts on the test and not on the person the tree shows.
void CKyrBDBBrowserCtrl::AddTestToList(const CKyrCompleteVavovuTest& test) {
    if (!ShowsTestsOf(test.PersonID) && !SelectPerson(test.PersonID)) return;
    int row = List.FindItem(3, test.ID);
    if (row < 0) row = AddTestItem(test);
    SelectListRow(row);
    Info.TestCount = std::to_string(DataManager->CountTests(CurrentGroup(), CurrentPerson()));
    PublishInfo();
}

bool CKyrBDBBrowserCtrl::ShowsTestsOf(int personId) {
    const CKyrPerson* person = GetSelectedTreePerson();
    return Mode_ == ModeDatabase && person && person->ID == personId;
}

CKyrCompleteVavovuTest* CKyrBDBBrowserCtrl::GetSelectedTest() {
    const int row = SelectedRow();
    return row < 0 ? nullptr : TestOfItem(List.Item(row));
}

CKyrDockableCtrl::Register CKyrBDBBrowserCtrl::StoredRecords() {
    return {[this](const CKyrCompleteVavovuTest& test) {
                const CKyrCompleteVavovuTest* stored = FindTest(test.ID, test.PersonID);
                return stored && stored->Created == test.Created;
            },
            [this](const CKyrPerson& person) {
                const CKyrPerson* stored = DataManager->FindPerson(person.ID);
                return stored && stored->Created == person.Created;
            }};
}

CKyrCompleteVavovuTest* CKyrBDBBrowserCtrl::TestOfItem(const CKyrListItem& item) {
    return item.Kind == 3 ? FindTest(item.ID, item.OwnerID) : nullptr;
}

CKyrCompleteVavovuTest* CKyrBDBBrowserCtrl::FindTest(int testId, int personId) {
    CKyrCompleteVavovuTest* test = DataManager->FindTestById(testId);
    if (!test) {
        CKyrPerson* person = DataManager->FindPerson(personId);
        if (!person) return nullptr;
        DataManager->FirstTest(person);
        test = DataManager->FindTestById(testId);
    }
    return test && test->PersonID == personId ? test : nullptr;
}

// Looking a test up may read its person's tests, and a message about a read
// that failed lets events run: the list may change meanwhile, so the tests
// that are gone are found before the list is touched.
void CKyrBDBBrowserCtrl::RemoveTestItems(int personId) {
    if (personId >= 0) {
        List.RemoveIf([&](const CKyrListItem& item) { return item.Kind == 3 && item.OwnerID == personId; });
        return;
    }
    std::vector<std::pair<int, int>> tests;  // test and person
    for (const CKyrListItem& item : List.Items())
        if (item.Kind == 3) tests.emplace_back(item.ID, item.OwnerID);
    std::set<int> gone;
    for (const auto& [test, person] : tests)
        if (!FindTest(test, person)) gone.insert(test);
    List.RemoveIf([&](const CKyrListItem& item) { return item.Kind == 3 && gone.contains(item.ID); });
}

void CKyrBDBBrowserCtrl::OpenSelectedListItem() { OpenListItem(SelectedRow()); }

bool CKyrBDBBrowserCtrl::SelectCurrentPerson() {
    switch (GetSelectionKind()) {
    case 1:
        return false;
    case 2:
        OpenSelectedListItem();
        return true;
    case 3: {
        CKyrPerson* person = CurrentPerson();
        if (QStandardItem* node = person ? Tree.FindTreeNode(2, person->ID) : nullptr) {
            SelectTreeNode(node->index());
            ShowDatabaseView();
        }
        return true;
    }
    default:
        return true;
    }
}

void CKyrBDBBrowserCtrl::DeleteSelectedTest() {
    CKyrCompleteVavovuTest* test = GetSelectedTest();
    if (test && DataManager->DeleteTest(*test)) RemoveSelectedItem();
}

// --- Delete, edit, add --------------------------------------------------------

void CKyrBDBBrowserCtrl::DeleteSelected() {
    TriggerTimerHold hold(*this);
    const int kind = GetSelectionKind();
    CKyrGroup* group = CurrentGroup();
    CKyrPerson* person = CurrentPerson();
    CKyrCompleteVavovuTest* test = CurrentTest();
    std::string question = LoadStr(7081) + "\n";
    if (kind == 1 && group) {
        question += LoadStr(7083) + ": " + group->Name + "\n and all related persons?";
    } else if (kind == 2 && person) {
        question += LoadStr(7082) + ": " + PersonTreeText(*person) + "\n and related tests?";
    } else if (kind == 3 && test) {
        question += LoadStr(7080) + ": \"" + test->Name + "\" " + LoadStr(7086) + " " +
                    (person ? PersonTreeText(*person) : std::string()) + "?";
    } else {
        return;
    }
    if (!AskYesNo(question)) return;

    const CDataReference deleted = Selection;
    if (kind == 1)
        RemoveGroupFromContainer(*group);
    else if (kind == 2)
        RemovePersonFromContainer(person->ID);
    else
        RemoveSelectionFromContainer();
    bool done = false;
    if (kind == 1)
        done = DataManager->DeleteGroup(group);
    else if (kind == 2)
        done = DataManager->DeletePerson(person);
    else
        done = DataManager->DeleteTest(*test);
    if (done)
        RemoveDeletedFromView();
    else if (kind == 1)
        RemoveVanishedPersons(deleted.ID);
    RemoveTestItems(-1);  // of the deleted persons, also where a search listed them

    if (Mode_ == ModeContainer) ShowContainer();
    CheckShownRecords();
    SelectionChanged();
    Info.GroupCount = std::to_string(DataManager->Groups().size());
    Info.PersonCount = std::to_string(DataManager->CountPersons(CurrentGroup()));
    Info.TestCount = std::to_string(DataManager->CountTests(CurrentGroup(), CurrentPerson()));
    PublishInfo();
}

// The deleted object's list items go first: removing its tree node moves the
// tree's selection, which may list other contents.
void CKyrBDBBrowserCtrl::RemoveDeletedFromView() {
    const CDataReference deleted = Selection;
    List.RemoveItems(deleted.Kind, deleted.ID);
    if (deleted.Kind == 1 || deleted.Kind == 2) RemoveTreeNode(Tree.FindTreeNode(deleted.Kind, deleted.ID));
}

// A group delete that stopped at a person the file refused has deleted the
// persons before it; their nodes and items go, the rest of the group stays.
void CKyrBDBBrowserCtrl::RemoveVanishedPersons(int groupId) {
    QStandardItem* groupNode = Tree.FindTreeNode(1, groupId);
    for (int row = groupNode ? groupNode->rowCount() - 1 : -1; row >= 0; --row) {
        const int id = CKyrBrowserTreeModel::Id(groupNode->child(row));
        if (DataManager->FindPerson(id)) continue;
        List.RemoveItems(2, id);
        RemoveTreeNode(groupNode->child(row));
    }
}

// A removed selected node leaves nothing selected; its parent takes the
// selection over, so that the panels and the commands do not go on showing
// what is gone.
void CKyrBDBBrowserCtrl::RemoveTreeNode(QStandardItem* node) {
    if (!node || !node->parent()) return;
    const QPersistentModelIndex parent = node->parent()->index();
    Tree.removeRow(node->row(), parent);
    if (!SelectedNode().isValid() && parent.isValid()) SelectTreeNode(parent);
    ForgetRemovedNodes();
}

void CKyrBDBBrowserCtrl::EditSelected() {
    TriggerTimerHold hold(*this);
    const int kind = GetSelectionKind();
    if (kind == 1) {
        CKyrGroup* group = CurrentGroup();
        if (!group) return;
        // The dialog edits a copy; the model takes it once the row is written.
        CKyrGroup edited;
        edited.CopyValues(*group);
        if (!EditGroup(&edited) || !DataManager->UpdateGroup(edited)) return;
        group->CopyValues(edited);
        RenameSelectedNode();
    } else if (kind == 2) {
        CKyrPerson* person = CurrentPerson();
        if (!person) return;
        CKyrPerson edited = *person;
        if (!EditPerson(&edited) || !DataManager->UpdatePerson(edited)) return;
        person->CopyValues(edited);
        RenameSelectedNode();
    }
}

void CKyrBDBBrowserCtrl::RenameSelectedNode() {
    std::string text;
    if (Selection.Kind == 1) {
        if (CKyrGroup* group = CurrentGroup()) text = group->Name;
    } else if (Selection.Kind == 2) {
        if (CKyrPerson* person = CurrentPerson()) text = PersonTreeText(*person);
    }
    QStandardItem* node = Tree.FindTreeNode(Selection.Kind, Selection.ID);
    if (node) CKyrBrowserTreeModel::SetText(node, text);
    ShowSelectionDetails();
    const int row = SelectedRow();
    if (ListFocus && row >= 0 && node) List.SetCaption(row, text);
    if (MainCtrl) MainCtrl->RefreshStatusBar();  // it names the selection
}

void CKyrBDBBrowserCtrl::AddPerson() {
    TriggerTimerHold hold(*this);
    CKyrGroup* group = CurrentGroup();
    QStandardItem* groupNode = group ? Tree.FindTreeNode(1, group->ID) : nullptr;
    if (!groupNode) return;
    CKyrPerson person(group);
    if (!NewPerson(&person)) return;
    CKyrPerson* stored = DataManager->AddPerson(person);
    if (!stored) return;  // the data manager has said why
    Tree.AddTreeNode(groupNode, PersonTreeText(*stored), stored->ID);
    ShowSelectionDetails();
    UpdateCountLabels();
}

void CKyrBDBBrowserCtrl::ShowTestHistory() {
    if (CKyrPerson* person = CurrentPerson(); person && MainCtrl) MainCtrl->ShowTestHistory(person);
}

void CKyrBDBBrowserCtrl::ShowGroupHistory() {
    if (CKyrGroup* group = CurrentGroup(); group && MainCtrl) MainCtrl->ShowGroupHistory(group);
}

// --- Tree updates from change events ------------------------------------------

// Every change of the register, of this program or another, may change the
// counts shown beside the list; they are counted once the poll has ended, when
// the model holds all of its changes.
void CKyrBDBBrowserCtrl::ShowChangedDetails() {
    ShowSelectionDetails();
    CountsStale = true;
}

void CKyrBDBBrowserCtrl::OnGroupInserted(CKyrGroup& group) {
    QStandardItem* root = Tree.RootNode();
    if (root && !Tree.FindTreeNode(1, group.ID)) {
        Tree.AddTreeNode(root, group.Name, group.ID);
        Tree.SortTree();
    }
    ShowChangedDetails();
}

void CKyrBDBBrowserCtrl::OnGroupDeleted(CKyrGroup& group) {
    RemoveGroupFromContainer(group);
    const std::set<int> members = MemberIds(group);
    List.RemoveIf([&](const CKyrListItem& item) { return item.Kind == 3 && members.contains(item.OwnerID); });
    RemoveTreeNode(Tree.FindTreeNode(1, group.ID));
    List.RemoveItems(1, group.ID);
    RecordsGone = true;
    ShowChangedDetails();
}

void CKyrBDBBrowserCtrl::OnGroupUpdated(CKyrGroup& group) {
    if (QStandardItem* node = Tree.FindTreeNode(1, group.ID)) CKyrBrowserTreeModel::SetText(node, group.Name);
    ShowChangedDetails();
}

void CKyrBDBBrowserCtrl::OnPersonInserted(CKyrPerson& person) {
    if (!Tree.FindTreeNode(2, person.ID)) {
        QStandardItem* groupNode = person.Group ? Tree.FindTreeNode(1, person.Group->ID) : nullptr;
        if (!groupNode) {
            CountsStale = true;
            return;
        }
        Tree.AddTreeNode(groupNode, PersonTreeText(person), person.ID);
        Tree.SortTree();
    }
    ShowChangedDetails();
}

void CKyrBDBBrowserCtrl::OnPersonDeleted(CKyrPerson& person) {
    RemovePersonFromContainer(person.ID);
    RemoveTestItems(person.ID);
    RemoveTreeNode(Tree.FindTreeNode(2, person.ID));
    List.RemoveItems(2, person.ID);
    RecordsGone = true;
    ShowChangedDetails();
}

void CKyrBDBBrowserCtrl::OnPersonUpdated(CKyrPerson& person) {
    QStandardItem* node = Tree.FindTreeNode(2, person.ID);
    if (!node) {
        CountsStale = true;
        return;
    }
    CKyrBrowserTreeModel::SetText(node, PersonTreeText(person));
    const int groupId = person.Group ? person.Group->ID : person.GroupID;
    if (groupId != CKyrBrowserTreeModel::Id(node->parent())) {
        QStandardItem* groupNode = Tree.FindTreeNode(1, groupId);
        if (!groupNode) {
            CountsStale = true;
            return;
        }
        const bool wasSelected = SelectedNode() == node->index();
        QList<QStandardItem*> row = node->parent()->takeRow(node->row());
        groupNode->appendRow(row);
        Tree.SortTree();
        if (wasSelected) SelectTreeNode(row.first()->index());
    }
    ShowChangedDetails();
}

void CKyrBDBBrowserCtrl::OnTestInserted(CKyrCompleteVavovuTest&) { ShowChangedDetails(); }

void CKyrBDBBrowserCtrl::OnTestDeleted() {
    PruneContainer();
    RemoveTestItems(-1);
    RecordsGone = true;
    ShowChangedDetails();
}

// The tree is built afresh from the new model, with the same node selected
// again when it is still there.
void CKyrBDBBrowserCtrl::OnRegisterReloaded() {
    BuildTree(IdOf(SelectedNode()));
    FollowSelection();
    ForgetRemovedNodes();
    PruneContainer();
    RecordsGone = true;
    ShowChangedDetails();
}

// --- Database actions ------------------------------------------------------

// The docked view and the web link hold records of the old file; they go
// before the old data manager does.
void CKyrBDBBrowserCtrl::ChangeDataManager(CKyrBDataManager* dataManager,
                                           std::unique_ptr<CKyrBrowserWebLink> webLink) {
    CloseDockedView();
    const bool linked = WebLinkActive;
    SetWebLink(std::move(webLink));
    DataManager = dataManager;
    DataManager->SetBrowser(this);
    List.Clear();
    History = {};
    // Nothing of the old file stays in the info panel: a group's or person's
    // panel gives way to the new database's until something is selected.
    const int panel = Info.InfoPanelKind;
    Info = {};
    Info.InfoPanelKind = panel > 0 ? 0 : panel;
    BuildTree(-1);
    ClearContainer();
    SelectionChanged();
    ShowSelectionDetails();
    PublishHistory();
    // A link that was up and cannot come back says why (the tool bar no
    // longer shows it); an account emptied in the settings meanwhile is no fault.
    if (!ConnectWebLink() && linked && !Link->GetConnectError().empty())
        platform::MessageBox(platform::FormatStr(LoadStr(9516), {Link->GetConnectError()}), "Nimbara",
                             platform::MbButtons::Ok, platform::MbIcon::Warning);
    PreloadTests();
}

// --- The web link ----------------------------------------------------

// The link before is down from here on, and the tool bar says so until the
// new one is connected.
void CKyrBDBBrowserCtrl::SetWebLink(std::unique_ptr<CKyrBrowserWebLink> link) {
    Link->Disconnect();
    Link = link ? std::move(link) : std::make_unique<CKyrBrowserWebLink>();
    Link->SetOnPersonStored([this](int personId) { ShowStoredPerson(personId); });
    if (WebLinkActive && MainCtrl) MainCtrl->HideWebImportButton();
    WebLinkActive = false;
}

// A person the web link stored (an imported member) gets its tree node, and
// its group too when the group is new.
void CKyrBDBBrowserCtrl::ShowStoredPerson(int personId) {
    CKyrPerson* person = DataManager->FindPerson(personId);
    if (!person || !person->Group) return;
    OnGroupInserted(*person->Group);
    OnPersonInserted(*person);
}

bool CKyrBDBBrowserCtrl::ConnectWebLink() {
    if (!WebLinkActive && Link->ConnectWebLink()) {
        WebLinkActive = true;
        if (MainCtrl) MainCtrl->ShowWebImportButton();
    }
    return WebLinkActive;
}

void CKyrBDBBrowserCtrl::ImportMembers() { Link->ImportMembers(); }

void CKyrBDBBrowserCtrl::SendTestToWebService() { Link->SendTestToWebService(GetSelectedTest()); }

bool CKyrBDBBrowserCtrl::IsLinkedToWebService(CKyrPerson* person) { return Link->IsLinkedToWebService(person); }

void CKyrBDBBrowserCtrl::OnTriggerTimer() { Link->OnTriggerTimer(); }

bool CKyrBDBBrowserCtrl::SelectPerson(int personId) {
    QStandardItem* node = Tree.FindTreeNode(2, personId);
    if (!node) return false;
    SelectTreeNode(node->index());
    ShowDatabaseView();
    return true;
}
