#include "browser/CaKyrDBBrowserCtrl.h"

#include "app/CKyrMainCtrl.h"
#include "browser/BrowserText.h"
#include "browser/SearchText.h"
#include "db/CBaseKyrDataManager.h"
#include "db/DatabaseEvents.h"
#include "model/DBTools.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <utility>
#include <QCoreApplication>

namespace {

constexpr const char* kRootName = "KyrDB30";
// The groups, persons and tests one step of a search looks at: a hundredth
// of a second or two on a counter's laptop.
constexpr int kSearchStepWork = 5000;

}  // namespace

CaKyrDBBrowserCtrl::CaKyrDBBrowserCtrl() {
    // The selection, not the current item: a mouse click makes an item current
    // before it selects it, and the program's own selections do both at once.
    QObject::connect(&TreeSelect, &QItemSelectionModel::selectionChanged, &Tree,
                     [this] { TreeViewChange(SelectedNode()); });
    QObject::connect(&ListSelect, &QItemSelectionModel::selectionChanged, &List, [this] {
        const int row = SelectedRow();
        SelectTestItem(row >= 0 && List.Item(row).Kind == 3 ? row : -1);
        SelectionChanged();
    });
    QObject::connect(&List, &QAbstractItemModel::layoutChanged, &List, [this] { ListRowsChanged(); });
    QObject::connect(&List, &QAbstractItemModel::modelReset, &List, [this] { ListRowsChanged(); });
    QObject::connect(&List, &QAbstractItemModel::rowsRemoved, &List, [this] { ListRowsChanged(); });
    TriggerTimer.setInterval(1000);
    QObject::connect(&TriggerTimer, &QTimer::timeout, &TriggerTimer, [this] { TriggerTimerTimer(); });
    FileLookTimer.setInterval(1000);
    QObject::connect(&FileLookTimer, &QTimer::timeout, &FileLookTimer, [this] { FileLookTimerTimer(); });
    SearchTimer.setSingleShot(true);
    QObject::connect(&SearchTimer, &QTimer::timeout, &SearchTimer, [this] { SearchStep(); });
    if (QCoreApplication::instance()) {  // none in a program without events
        TriggerTimer.start();
        FileLookTimer.start();
    }
}

// The view is detached first: deleting the docked form moves the focus, and
// the view would report that to a controller half destroyed.
CaKyrDBBrowserCtrl::~CaKyrDBBrowserCtrl() {
    TriggerTimer.stop();
    FileLookTimer.stop();
    if (View_) View_->DetachController();
    DockedCtrl.reset();
}

void CaKyrDBBrowserCtrl::ListRowsChanged() {
    if (ListRefill == 0) FollowSelection();
}

void CaKyrDBBrowserCtrl::SetView(CKyrBrowserView* view) {
    View_ = view;
    PublishInfo();
}

// --- Modes and tool buttons -------------------------------------------------

void CaKyrDBBrowserCtrl::OnModeButtonClick(int mode, bool down) {
    if (!down) {  // the pressed button clicked again
        if (View_) View_->ShowBrowserPanel(false);
        return;
    }
    if (View_) {
        View_->SetModeButtons(mode);
        View_->ShowBrowserPanel(true);
    }
    ShowInMainWindow();
    switch (mode) {
    case ModeSearch:
        Mode_ = ModeSearch;
        if (View_) View_->ShowModePanel(ModeSearch);
        break;
    case ModeDatabase:
        Mode_ = ModeDatabase;
        if (View_) View_->ShowModePanel(ModeDatabase);
        ShowSelectionDetails();
        SelectionChanged();
        break;
    case ModeContainer:
        Mode_ = ModeContainer;
        if (View_) View_->ShowModePanel(ModeContainer);
        ShowInfoPanel(-2);
        ShowContainer();
        SelectionChanged();
        break;
    }
}

void CaKyrDBBrowserCtrl::OnUpButtonClick() { SelectParentNode(); }

void CaKyrDBBrowserCtrl::OnBackButtonClick() {
    if (!History.BackEntries().empty()) OnBackMenuItemClick(0);
}

void CaKyrDBBrowserCtrl::OnForwardButtonClick() {
    if (!History.ForwardEntries().empty()) OnForwardMenuItemClick(0);
}

void CaKyrDBBrowserCtrl::CloseBrowserPanel() {
    if (!View_) return;
    View_->SetModeButtons(-1);
    View_->ShowBrowserPanel(false);
}

void CaKyrDBBrowserCtrl::ShowDatabaseView() { OnModeButtonClick(ModeDatabase, true); }

void CaKyrDBBrowserCtrl::EnableUpButton(bool rootSelected) {
    if (View_) View_->SetUpButtonEnabled(!rootSelected);
}

// --- History ------------------------------------------------------------------

void CaKyrDBBrowserCtrl::RecordHistory(const QModelIndex& node) {
    if (HistoryNode) History.AddBack(*HistoryNode);
    if (!NavigatingHistory) History.ClearForward();
    HistoryNode.reset();
    if (node.isValid())
        HistoryNode = CKyrHistoryEntry{node.data().toString().toStdString(),
                                       {node.data(CKyrBrowserTreeModel::KindRole).toInt(),
                                        node.data(CKyrBrowserTreeModel::IdRole).toInt()}};
    NavigatingHistory = false;
    PublishHistory();
}

void CaKyrDBBrowserCtrl::OnBackMenuItemClick(int index) { NavigateHistory(index, true); }

void CaKyrDBBrowserCtrl::OnForwardMenuItemClick(int index) { NavigateHistory(index, false); }

// The entry names its node by kind and ID, so a rebuilt tree still has it. An
// entry whose node is gone is named to the user and dropped: it can never be
// reached again.
void CaKyrDBBrowserCtrl::NavigateHistory(int index, bool back) {
    const auto& entries = back ? History.BackEntries() : History.ForwardEntries();
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    const CKyrHistoryEntry entry = entries[static_cast<size_t>(index)];
    QStandardItem* node = Tree.FindTreeNode(entry.Ref.Kind, entry.Ref.ID);
    if (!node) {
        platform::ShowMessage(platform::LoadStr(7088) + " " + entry.Caption + " " + platform::LoadStr(7089));
        if (back)
            History.RemoveBackAt(index);
        else
            History.RemoveForwardAt(index);
        PublishHistory();
        return;
    }
    const CKyrHistoryEntry* current = HistoryNode ? &*HistoryNode : nullptr;
    if (back)
        History.GoBack(index, current);
    else
        History.GoForward(index, current);
    HistoryNode.reset();
    NavigatingHistory = true;
    const bool alreadySelected = SelectedNode() == node->index();
    SelectTreeNode(node->index());
    if (alreadySelected) RecordHistory(node->index());  // no change signal comes
}

void CaKyrDBBrowserCtrl::ForgetRemovedNodes() {
    const auto gone = [this](const CDataReference& ref) { return !Tree.FindTreeNode(ref.Kind, ref.ID); };
    History.RemoveIf(gone);
    if (HistoryNode && gone(HistoryNode->Ref)) HistoryNode.reset();
    PublishHistory();
}

void CaKyrDBBrowserCtrl::PublishHistory() {
    if (!View_) return;
    View_->ShowHistory(History.BackCaptions(), History.ForwardCaptions());
    View_->SetHistoryButtons(!History.BackEntries().empty(), !History.ForwardEntries().empty());
}

// --- Tree -------------------------------------------------------------------

void CaKyrDBBrowserCtrl::TreeViewChange(const QModelIndex& node) {
    SelectionChanged();
    EnableUpButton(node.isValid() && node.data(CKyrBrowserTreeModel::KindRole).toInt() == 0);
    RecordHistory(node);
    if (Mode_ == ModeDatabase) ShowSelectionDetails();
}

void CaKyrDBBrowserCtrl::BuildTree(int id) {
    const QModelIndex noted = SelectedNode();
    const int notedLevel = noted.isValid() ? noted.data(CKyrBrowserTreeModel::KindRole).toInt() : 0;
    const bool rootWasSelected = noted.isValid() && notedLevel == 0;

    DBTools::SIPreferred();
    DBTools::ReadPreferredCountry();
    HistoryNode.reset();

    CBaseKyrDataManager* data = GetDataManager();
    const std::string path = data->GetDatabase() ? data->GetDatabase()->GetPath() : std::string();
    Info.DBLocation = path.empty() ? "--- " + platform::LoadStr(7087) + " ---" : path;

    // Each group's persons go in with one insertion, so that the views are not
    // told of every node alone.
    QStandardItem* root = Tree.CreateRootNode(kRootName);
    QStandardItem* reselect = nullptr;
    for (const CKyrGroup& group : data->Groups()) {
        QStandardItem* groupNode = Tree.AddTreeNode(root, group.Name, group.ID);
        if (notedLevel == 1 && group.ID == id) reselect = groupNode;
        QList<QStandardItem*> personNodes;
        for (const CKyrPerson& person : group.Persons) {
            auto* personNode = CKyrBrowserTreeModel::NewNode(PersonTreeText(person), 2, person.ID);
            if (notedLevel == 2 && person.ID == id) reselect = personNode;
            personNodes.append(personNode);
        }
        if (!personNodes.isEmpty()) groupNode->appendRows(personNodes);
    }
    if (View_) View_->ExpandNode(root->index());
    if (rootWasSelected) reselect = root;

    if (reselect && id >= 0) {
        SelectTreeNode(reselect->index());
        ShowSelectionDetails();
        SelectionChanged();
        if (notedLevel == 2 && View_) View_->ExpandNode(reselect->parent()->index());
    }
    UpdateCountLabels();
}

void CaKyrDBBrowserCtrl::RefreshDatabase() {
    TriggerTimerHold hold(*this);
    GetDataManager()->ReloadRegister();
    if (RecordsGone) CheckShownRecords();
}

void CaKyrDBBrowserCtrl::UpdateCountLabels() {
    CBaseKyrDataManager* data = GetDataManager();
    const QModelIndex node = SelectedNode();
    const int level = node.isValid() ? node.data(CKyrBrowserTreeModel::KindRole).toInt() : 0;
    if (level == 0) {
        // The database panel also shows while nothing is selected yet.
        CaKyrDatabase* db = data->GetDatabase();
        const char* version = db ? db->GetEngineVersion() : nullptr;
        Info.DatabaseVersion = version ? version : "";
        Info.GroupCount = std::to_string(data->Groups().size());
        Info.PersonCount = std::to_string(data->CountPersons(nullptr));
        Info.TestCount = std::to_string(data->CountTests(nullptr, nullptr));
    } else if (level == 1) {
        CKyrGroup* group = GroupOf(node);
        Info.GroupsPersonCount = std::to_string(group ? data->CountPersons(group) : 0);
        Info.GroupsTestCount = std::to_string(group ? data->CountTests(group, nullptr) : 0);
    } else if (level == 2) {
        CKyrPerson* person = PersonOf(node);
        Info.PersonsTestCount = std::to_string(person ? data->CountTests(nullptr, person) : 0);
    }
    PublishInfo();
}

void CaKyrDBBrowserCtrl::ShowSelectionDetails() {
    const QModelIndex node = SelectedNode();
    if (Mode_ != ModeDatabase || !node.isValid()) return;
    const int level = node.data(CKyrBrowserTreeModel::KindRole).toInt();
    Info.InfoPanelKind = level;
    ShowNodeContents(node);
    if (level == 1) {
        if (CKyrGroup* group = GroupOf(node)) {
            Info.GroupName = group->Name;
            Info.GroupContactPerson = group->ContactLastName + " " + group->ContactFirstName;
        }
    } else if (level == 2) {
        if (CKyrPerson* person = PersonOf(node)) {
            Info.PersonFullName = person->FirstName + " " + person->LastName;
            Info.PersonPhone = person->Phone;
            Info.PersonEmail = person->EMail;
        }
        List.SortNewestFirst();
    }
    PublishInfo();
}

// The list shows the children of the node, or a person's tests.
void CaKyrDBBrowserCtrl::ShowNodeContents(const QModelIndex& node) {
    RefillList([&] {
        if (node.data(CKyrBrowserTreeModel::KindRole).toInt() == 2) {
            ShowPersonTests(node);
        } else {
            List.Clear();
            for (int row = 0; row < Tree.rowCount(node); ++row) AddNodeItem(Tree.index(row, 0, node));
        }
    });
}

// An item that was selected before stays selected when it is listed again.
void CaKyrDBBrowserCtrl::RefillList(const std::function<void()>& fill) {
    const int selectedRow = SelectedRow();
    const CDataReference selected =
        selectedRow >= 0 ? CDataReference{List.Item(selectedRow).Kind, List.Item(selectedRow).ID} : CDataReference{};
    ++ListRefill;
    List.BeginUpdate();
    fill();
    List.EndUpdate();
    if (const int row = selectedRow >= 0 ? List.FindItem(selected.Kind, selected.ID) : -1; row >= 0)
        ListSelect.setCurrentIndex(List.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    --ListRefill;
    ListRowsChanged();
}

int CaKyrDBBrowserCtrl::AddNodeItem(const QModelIndex& node) {
    const int kind = node.data(CKyrBrowserTreeModel::KindRole).toInt();
    if (kind != 1 && kind != 2) return -1;
    return List.AddItem(
        NodeItem(kind, node.data(CKyrBrowserTreeModel::IdRole).toInt(), node.data().toString().toStdString()));
}

CKyrListItem CaKyrDBBrowserCtrl::NodeItem(int kind, int id, const std::string& caption) {
    CKyrListItem item;
    item.Kind = kind;
    item.ID = id;
    item.Caption = caption;
    if (kind == 1) {
        CKyrGroup* group = GetDataManager()->FindGroup(id);
        item.Owner = "[Database]";
        item.Type = "Group";
        item.Created = group ? group->Created : 0;
    } else {
        CKyrPerson* person = GetDataManager()->FindPerson(id);
        item.Owner = person && person->Group ? person->Group->Name : "";
        item.Type = "Person";
        item.Created = person ? person->Created : 0;
    }
    return item;
}

int CaKyrDBBrowserCtrl::AddListItem(const CKyrListItem& item) { return List.AddItem(item); }

void CaKyrDBBrowserCtrl::ShowInfoPanel(int kind) {
    Info.InfoPanelKind = kind;
    PublishInfo();
}

void CaKyrDBBrowserCtrl::OpenListItem(int row) {
    if (row < 0 || row >= List.rowCount()) return;
    const CKyrListItem& item = List.Item(row);
    if (item.Kind > 2) {
        AnalyseTestItem(row);
        return;
    }
    QStandardItem* node = Tree.FindTreeNode(item.Kind, item.ID);
    if (!node) return;
    SelectTreeNode(node->index());
    ShowDatabaseView();
    if (View_) View_->FocusTree();
}

void CaKyrDBBrowserCtrl::SelectParentNode() {
    const QModelIndex node = SelectedNode();
    if (node.isValid() && node.parent().isValid()) SelectTreeNode(node.parent());
}

void CaKyrDBBrowserCtrl::SelectTreeNode(const QModelIndex& node) {
    TreeSelect.setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

QModelIndex CaKyrDBBrowserCtrl::SelectedNode() const {
    const QModelIndex current = TreeSelect.currentIndex();
    return current.isValid() && TreeSelect.isSelected(current) ? current : QModelIndex();
}

int CaKyrDBBrowserCtrl::SelectedRow() const {
    const QModelIndex current = ListSelect.currentIndex();
    return current.isValid() && ListSelect.isRowSelected(current.row()) ? current.row() : -1;
}

void CaKyrDBBrowserCtrl::RemoveSelectedItem() {
    if (ListFocus) {
        List.RemoveItemAt(SelectedRow());
        return;
    }
    const QModelIndex node = SelectedNode();
    if (!node.isValid()) return;
    const QPersistentModelIndex parent = node.parent();
    Tree.removeRow(node.row(), node.parent());
    if (!SelectedNode().isValid() && parent.isValid()) SelectTreeNode(parent);
    ForgetRemovedNodes();
}

// A row the list kept while the docked analysis had the focus is no longer
// what the commands act on once the tree has it.
void CaKyrDBBrowserCtrl::SetTreeFocus(bool focused) {
    TreeFocus = focused;
    if (!focused) return;
    ListFocus = false;
    if (SelectedRow() >= 0) ListSelect.clear();
    SelectionChanged();
}

void CaKyrDBBrowserCtrl::SetListFocus(bool focused) {
    ListFocus = focused;
    if (focused) {
        TreeFocus = false;
        SelectionChanged();
        return;
    }
    // Leaving the list drops its selection, so the tree's selection counts again.
    if (SelectedRow() >= 0) ListSelect.clear();
    SelectionChanged();
}

// Set here and not only by the focus event, which a window still inactive
// after a dialog gets only once it is active again.
void CaKyrDBBrowserCtrl::FocusList() {
    ListFocus = true;
    TreeFocus = false;
    if (View_) View_->FocusList();
    SelectionChanged();
}

void CaKyrDBBrowserCtrl::SelectListRow(int row) {
    if (row < 0 || row >= List.rowCount()) return;
    ListSelect.setCurrentIndex(List.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FocusList();
}

// --- Groups and persons -----------------------------------------------------

bool CaKyrDBBrowserCtrl::AddGroup() {
    TriggerTimerHold hold(*this);
    CKyrGroup group;
    if (!EditGroup(&group)) return false;
    CKyrGroup* stored = GetDataManager()->AddGroup(group);
    if (!stored) return false;  // the data manager has said why
    QStandardItem* root = Tree.RootNode();
    if (root) Tree.AddTreeNode(root, stored->Name, stored->ID);
    // While no node is selected the database panel stands for the database
    // node; the group is made on it, so it becomes the selection and the list
    // shows its groups, the new one among them.
    if (root && Mode_ == ModeDatabase && !SelectedNode().isValid())
        SelectTreeNode(root->index());
    else
        ShowSelectionDetails();
    Info.GroupCount = std::to_string(GetDataManager()->Groups().size());
    PublishInfo();
    return true;
}

bool CaKyrDBBrowserCtrl::EditGroup(CKyrGroup* group) { return View_ && group && View_->EditGroup(*group); }

bool CaKyrDBBrowserCtrl::EditPerson(CKyrPerson* person) { return View_ && person && View_->EditPerson(*person, false); }

bool CaKyrDBBrowserCtrl::NewPerson(CKyrPerson* person) { return View_ && person && View_->EditPerson(*person, true); }

CKyrPerson* CaKyrDBBrowserCtrl::GetSelectedTreePerson() {
    const QModelIndex node = SelectedNode();
    return node.isValid() && node.data(CKyrBrowserTreeModel::KindRole).toInt() == 2 ? PersonOf(node) : nullptr;
}

CKyrGroup* CaKyrDBBrowserCtrl::GetSelectedTreeGroup() {
    const QModelIndex node = SelectedNode();
    return node.isValid() && node.data(CKyrBrowserTreeModel::KindRole).toInt() == 1 ? GroupOf(node) : nullptr;
}

CKyrGroup* CaKyrDBBrowserCtrl::GroupOf(const QModelIndex& node) {
    return GetDataManager()->FindGroup(node.data(CKyrBrowserTreeModel::IdRole).toInt());
}

CKyrPerson* CaKyrDBBrowserCtrl::PersonOf(const QModelIndex& node) {
    return GetDataManager()->FindPerson(node.data(CKyrBrowserTreeModel::IdRole).toInt());
}

// --- Moving a person by drag and drop ----------------------------------------

bool CaKyrDBBrowserCtrl::CanDropPerson(const QModelIndex& dragged, const QModelIndex& target) const {
    return dragged.isValid() && target.isValid() && dragged.data(CKyrBrowserTreeModel::KindRole).toInt() == 2 &&
           target.data(CKyrBrowserTreeModel::KindRole).toInt() == 1;
}

// The person is written with its new group first; the model and the tree follow
// only when the write succeeded, so a refused write changes nothing.
void CaKyrDBBrowserCtrl::DropPerson(const QModelIndex& dragged, const QModelIndex& target) {
    if (!CanDropPerson(dragged, target)) return;
    TriggerTimerHold hold(*this);
    CKyrPerson* person = PersonOf(dragged);
    CKyrGroup* newGroup = GroupOf(target);
    if (!person || !newGroup || !person->Group || person->Group == newGroup) return;
    CKyrGroup* oldGroup = person->Group;
    const std::string nodeText = dragged.data().toString().toStdString();
    const std::string question = platform::LoadStr(6305) + nodeText + platform::LoadStr(6306) + oldGroup->Name +
                                 platform::LoadStr(6307) + newGroup->Name + "'";
    if (platform::MessageBox(question, "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question) !=
        platform::MbResult::Yes)
        return;

    CKyrPerson moved = *person;
    moved.SetGroup(newGroup);
    if (!GetDataManager()->UpdatePerson(moved)) return;  // the data manager has said why
    const int id = person->ID;
    oldGroup->MovePerson(newGroup, person);

    const QPersistentModelIndex draggedNode(dragged);
    const bool wasSelected = SelectedNode() == dragged;
    QStandardItem* node = Tree.AddTreeNode(Tree.itemFromIndex(target), nodeText, id);
    Tree.removeRow(draggedNode.row(), draggedNode.parent());
    if (wasSelected) SelectTreeNode(node->index());
}

// --- Search ---------------------------------------------------------------------

void CaKyrDBBrowserCtrl::SearchDatabase(const std::string& text, int type, bool startsWith, bool caseSensitive) {
    StopSearch();
    List.Clear();
    SearchRun run{SearchMatcher(text, startsWith, caseSensitive), type, {}, 0, List.ClearCount()};
    const QStandardItem* root = Tree.RootNode();
    for (int g = 0; root && g < root->rowCount(); ++g) {
        const QStandardItem* group = root->child(g);
        run.Nodes.push_back({1, CKyrBrowserTreeModel::Id(group), CKyrBrowserTreeModel::Text(group)});
        for (int p = 0; p < group->rowCount(); ++p)
            run.Nodes.push_back({2, CKyrBrowserTreeModel::Id(group->child(p)), CKyrBrowserTreeModel::Text(group->child(p))});
    }
    Search_ = std::move(run);
    if (View_) View_->ShowSearching(true);
    SearchStep();  // a small register is searched at once
}

// The step's finds are appended behind the others as they come; the list is
// sorted once, at the end, into the order it always had. A search whose list
// was emptied for other contents (another node shown, the basket) ends.
void CaKyrDBBrowserCtrl::SearchStep() {
    while (Search_) {
        if (List.ClearCount() != Search_->ListClears || !SearchSome()) break;
        if (!Search_) return;  // stopped while the views took the step's finds
        if (QCoreApplication::instance()) {
            SearchTimer.start();
            return;
        }
    }
    StopSearch();
}

bool CaKyrDBBrowserCtrl::SearchSome() {
    CBaseKyrDataManager* data = GetDataManager();
    SearchRun& run = *Search_;
    std::vector<CKyrListItem> found;
    for (int work = 0; run.Next < run.Nodes.size() && work < kSearchStepWork; ++work) {
        const SearchNode& node = run.Nodes[run.Next++];
        const bool present = node.Kind == 1 ? data->FindGroup(node.ID) != nullptr : data->FindPerson(node.ID) != nullptr;
        if (!present) continue;
        if (SearchKindTakes(run.Type, node.Kind) && run.Match.Matches(node.Text))
            found.push_back(NodeItem(node.Kind, node.ID, node.Text));
        if (node.Kind == 2 && SearchKindTakes(run.Type, 3)) work += SearchPersonTests(node.ID, run.Match, found);
    }
    const bool more = run.Next < run.Nodes.size();
    List.AppendItems(std::move(found));  // the views' code runs here and may stop the search
    return more;
}

void CaKyrDBBrowserCtrl::StopSearch() {
    if (!Search_) return;
    SearchTimer.stop();
    Search_.reset();
    List.SortItems();
    if (View_) View_->ShowSearching(false);
    SelectionChanged();
}

void CaKyrDBBrowserCtrl::SearchShownItems(const std::string& text, int type, bool startsWith, bool caseSensitive) {
    const SearchMatcher match(text, startsWith, caseSensitive);
    List.RemoveIf([&](const CKyrListItem& item) { return !SearchKindTakes(type, item.Kind) || !match.Matches(item.Caption); });
}

// --- The docked analysis view ------------------------------------------------

int CaKyrDBBrowserCtrl::LowerPanelHeight(int formClientHeight, int viewPanelHeight, int formMinimumHeight) {
    constexpr int kListRoom = 110;  // the list's header and four rows
    const int height = formClientHeight + 10 < viewPanelHeight ? formClientHeight + 5 : viewPanelHeight / 2;
    if (height >= formMinimumHeight) return height;
    return std::max(height, std::min(formMinimumHeight, viewPanelHeight - kListRoom));
}

void CaKyrDBBrowserCtrl::DockController(std::unique_ptr<CKyrDockableCtrl> ctrl) {
    DockedCtrl.reset();  // its form goes with it
    DockedCtrl = std::move(ctrl);
    if (View_) View_->DockForm(DockedCtrl ? DockedCtrl->GetForm() : nullptr);
}

void CaKyrDBBrowserCtrl::SetLowerViewActive(bool active) {
    CKyrMainCtrl* main = GetMainCtrl();
    if (main) {
        main->SetAnalysisViewActive(active);
        main->EnableExport(active && DockedCtrl && DockedCtrl->CanExport());
        main->EnablePrint(active && DockedCtrl && DockedCtrl->CanPrint());
    }
    QWidget* header = DockedCtrl ? DockedCtrl->GetHeaderPanel() : nullptr;
    if (header && View_) View_->HighlightLowerView(header, active);
}

void CaKyrDBBrowserCtrl::HideLowerView() {
    if (View_) View_->HideLowerView();
}

void CaKyrDBBrowserCtrl::CloseDockedView() {
    DockController(nullptr);
    HideLowerView();
    SetLowerViewActive(false);
}

// The replacement takes the old view's place as it was: shown or hidden, and
// with the focus only when the old one had it.
void CaKyrDBBrowserCtrl::CheckShownRecords() {
    RecordsGone = false;
    const CKyrDockableCtrl::Register stored = StoredRecords();
    if (OnRecordsGone) OnRecordsGone(stored);
    if (!DockedCtrl) return;
    if (!DockedCtrl->ShowsDeleted(stored)) return;
    if (DockedCtrl->IsBusy()) {
        DockedCtrl->MarkOutdated();
        RecordsGone = true;
        return;
    }
    std::unique_ptr<CKyrDockableCtrl> remaining = DockedCtrl->RemainingView(stored);
    if (!remaining) {
        CloseDockedView();
        return;
    }
    std::unique_ptr<CKyrDockableCtrl> old = std::exchange(DockedCtrl, std::move(remaining));
    if (View_) View_->RedockForm(DockedCtrl->GetForm());
    old.reset();  // its form goes with it, after the new one took its place
}

CKyrDockableCtrl::Register CaKyrDBBrowserCtrl::StoredRecords() {
    return {[](const CKyrCompleteVavovuTest&) { return true; }, [](const CKyrPerson&) { return true; }};
}

void CaKyrDBBrowserCtrl::PrintAnalysis() {
    if (DockedCtrl) DockedCtrl->Print(false);
}

void CaKyrDBBrowserCtrl::PreviewAnalysis() {
    if (DockedCtrl) DockedCtrl->Print(true);
}

void CaKyrDBBrowserCtrl::ExportAnalysis() {
    if (DockedCtrl) DockedCtrl->Export();
}

// --- Trigger timer ----------------------------------------------------------

void CaKyrDBBrowserCtrl::EnableTriggerTimer(bool enabled) {
    if (enabled)
        TriggerTimer.start();
    else
        TriggerTimer.stop();
}

// A message shown while the changes are handled runs an event loop in which the
// timer ticks again; that tick is skipped rather than handling a change twice.
void CaKyrDBBrowserCtrl::TriggerTimerTimer() {
    if (InTimer) return;
    InTimer = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{InTimer};
    OnTriggerTimer();
    // Each person another program added sorts the tree: once per poll, not
    // once per person.
    Tree.HoldSort(true);
    DatabaseEvents::GetInstance().Poll();
    Tree.HoldSort(false);
    if (CountsStale) {
        CountsStale = false;
        UpdateCountLabels();
    }
    if (RecordsGone) CheckShownRecords();
}

// A message of the look, or of the tick it stands in for, runs an event loop;
// no tick of either timer starts inside it.
void CaKyrDBBrowserCtrl::FileLookTimerTimer() {
    if (TriggerTimer.isActive() || InTimer) return;
    InTimer = true;
    DatabaseEvents::GetInstance().EmptyWaitingWals();
    InTimer = false;
}

void CaKyrDBBrowserCtrl::PublishInfo() {
    if (View_) View_->ShowInfo(Info);
}
