/*
 * Holds the browser tree as a Qt item model whose nodes carry a kind and an ID in custom roles.
 * The constructor ties the model's row signals to a kind-and-ID index, so FindTreeNode answers
 * from a multimap instead of walking the tree. Sorting goes through the nodes' text comparison and
 * can be held and released. data() asks the icon provider by kind.
 */
#include "browser/CKyrBrowserTreeModel.h"

#include "browser/ContentListSort.h"

#include <utility>

namespace {

class CKyrTreeNode : public QStandardItem {
public:
    CKyrTreeNode(const std::string& text, int kind, int id) : QStandardItem(QString::fromStdString(text)) {
        setData(kind, CKyrBrowserTreeModel::KindRole);
        setData(id, CKyrBrowserTreeModel::IdRole);
        setEditable(false);
        setDropEnabled(kind == 1);  // persons are dropped on groups
        setDragEnabled(kind == 2);  // only persons move
    }
    // QStandardItemModel::sort orders siblings by this comparison of the node texts.
    bool operator<(const QStandardItem& other) const override {
        return CompareText(CKyrBrowserTreeModel::Text(this), CKyrBrowserTreeModel::Text(&other)) < 0;
    }
};

}  // namespace

CKyrBrowserTreeModel::CKyrBrowserTreeModel(QObject* parent) : QStandardItemModel(parent) {
    // Insertions are indexed once the rows exist, and removals are indexed while the items can
    // still be reached. A reset empties the index at once.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) { IndexRows(parent, first, last, true); });
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) { IndexRows(parent, first, last, false); });
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { Nodes_.clear(); });
}

void CKyrBrowserTreeModel::IndexRows(const QModelIndex& parent, int first, int last, bool add) {
    for (int row = first; row <= last; ++row) IndexNode(itemFromIndex(index(row, 0, parent)), add);
}

// A node comes and goes with its children.
void CKyrBrowserTreeModel::IndexNode(QStandardItem* node, bool add) {
    if (!node) return;
    // Key example: kind 2 with ID 7 gives 2 * 2^32 + 7 = 8589934599. The root's ID -1 becomes
    // 4294967295 in the low half.
    const std::int64_t key = Key(Kind(node), Id(node));
    if (add) {
        Nodes_.emplace(key, node);
    } else {
        const auto [from, to] = Nodes_.equal_range(key);
        for (auto it = from; it != to; ++it) {
            // Only this node's entry is erased, so another node with the same key, such as a
            // moving person's new node, stays indexed.
            if (it->second == node) {
                Nodes_.erase(it);
                break;
            }
        }
    }
    for (int row = 0; row < node->rowCount(); ++row) IndexNode(node->child(row), add);
}

QStandardItem* CKyrBrowserTreeModel::CreateRootNode(const std::string& name) {
    // clear() resets the model, which empties the index before the root is added.
    clear();
    auto* root = new CKyrTreeNode("[" + name + "]", 0, -1);
    appendRow(root);
    return root;
}

QStandardItem* CKyrBrowserTreeModel::RootNode() const { return rowCount() > 0 ? item(0) : nullptr; }

QStandardItem* CKyrBrowserTreeModel::AddTreeNode(QStandardItem* parent, const std::string& text, int id) {
    // The root's kind 0 gives groups of kind 1, and groups give persons of kind 2.
    auto* node = new CKyrTreeNode(text, Kind(parent) + 1, id);
    parent->appendRow(node);
    return node;
}

QStandardItem* CKyrBrowserTreeModel::NewNode(const std::string& text, int kind, int id) {
    return new CKyrTreeNode(text, kind, id);
}

QStandardItem* CKyrBrowserTreeModel::FindTreeNode(int kind, int id) const {
    // Kind 0 always answers with the first top row, whatever the ID.
    if (kind == 0) return RootNode();
    const auto it = Nodes_.find(Key(kind, id));
    return it == Nodes_.end() ? nullptr : it->second;
}

void CKyrBrowserTreeModel::SortTree() {
    if (SortHeld_) {
        SortDue_ = true;
        return;
    }
    sort(0, Qt::AscendingOrder);
}

void CKyrBrowserTreeModel::HoldSort(bool hold) {
    SortHeld_ = hold;
    // std::exchange also resets the due flag, so a release sorts at most once and does nothing
    // when no sort was asked for.
    if (!hold && std::exchange(SortDue_, false)) SortTree();
}

QVariant CKyrBrowserTreeModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole && Icons_) return Icons_(index.data(KindRole).toInt());
    return QStandardItemModel::data(index, role);
}

int CKyrBrowserTreeModel::Kind(const QStandardItem* node) { return node ? node->data(KindRole).toInt() : -1; }

int CKyrBrowserTreeModel::Id(const QStandardItem* node) { return node ? node->data(IdRole).toInt() : -1; }

std::string CKyrBrowserTreeModel::Text(const QStandardItem* node) {
    return node ? node->text().toStdString() : std::string();
}

void CKyrBrowserTreeModel::SetText(QStandardItem* node, const std::string& text) {
    node->setText(QString::fromStdString(text));
}

void CKyrBrowserTreeModel::SetIconProvider(std::function<QVariant(int)> provider) { Icons_ = std::move(provider); }
