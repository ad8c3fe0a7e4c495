#pragma once
// The browser's tree: the database root, its groups and their persons. A node's
// kind is its level (0 root, 1 group, 2 person) and it names its group or person
// by ID, so a node never outlives the object it stands for unnoticed.
#include <QStandardItemModel>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class CKyrBrowserTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, IdRole };

    explicit CKyrBrowserTreeModel(QObject* parent = nullptr);

    // Clears the tree and adds the root "[" + name + "]".
    QStandardItem* CreateRootNode(const std::string& name);
    QStandardItem* RootNode() const;
    // A child of `parent`; its kind is its level.
    QStandardItem* AddTreeNode(QStandardItem* parent, const std::string& text, int id);
    // A node not yet in the tree, to be appended with its children in one go.
    static QStandardItem* NewNode(const std::string& text, int kind, int id);
    // The node that names the object, or null; at once, whatever the size of
    // the tree. (While a person's node moves to another group, its old and
    // new node name it both for a moment; either may answer.)
    QStandardItem* FindTreeNode(int kind, int id) const;
    // Text order (letters folded) on every level; equal texts keep their order.
    void SortTree();
    // While held, SortTree only notes that a sort is due; the release sorts
    // once (a page of imported members is sorted once, not once per person).
    void HoldSort(bool hold);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static int Kind(const QStandardItem* node);
    static int Id(const QStandardItem* node);
    static std::string Text(const QStandardItem* node);
    static void SetText(QStandardItem* node, const std::string& text);

    // Icons by kind (0 database, 1 group, 2 person); set by the form.
    void SetIconProvider(std::function<QVariant(int kind)> provider);

private:
    // The index of the nodes by kind and ID follows every insertion and
    // removal of rows, so it never names a node that is gone.
    static std::int64_t Key(int kind, int id) { return static_cast<std::int64_t>(kind) << 32 | static_cast<std::uint32_t>(id); }
    void IndexRows(const QModelIndex& parent, int first, int last, bool add);
    void IndexNode(QStandardItem* node, bool add);

    std::unordered_multimap<std::int64_t, QStandardItem*> Nodes_;
    std::function<QVariant(int)> Icons_;
    bool SortHeld_ = false;
    bool SortDue_ = false;
};
