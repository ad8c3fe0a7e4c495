#pragma once
// The items of the browser's content list in four columns ("Name", "Besitzer",
// "Typ", "Erstellt"), kept in the order of the list's sort state. An item names
// its group, person or test by kind and ID; the owner looks the object up.
#include "browser/ContentListSort.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class CKyrContentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, IdRole };
    static constexpr int kColumns = 4;

    explicit CKyrContentListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts the item at its place in the current order and returns its row
    // (during an update it is appended and sorted when the update ends).
    int AddItem(const CKyrListItem& item);
    // Appends the items behind the others, as they come; SortItems puts the
    // list in order again once no more come.
    void AppendItems(std::vector<CKyrListItem> items);
    void SortItems();
    void Clear();
    // Counts the clears: a change tells whoever appends that the list now
    // shows other contents.
    int ClearCount() const { return ClearCount_; }
    void RemoveItemAt(int row);
    // Removes every item that names the object; returns how many.
    int RemoveItems(int kind, int id);
    // Removes the items in one pass; the others keep their order, and the
    // views their selection.
    int RemoveIf(const std::function<bool(const CKyrListItem&)>& drop);
    void SetCaption(int row, const std::string& caption);
    const CKyrListItem& Item(int row) const { return Items_[static_cast<size_t>(row)]; }
    const std::vector<CKyrListItem>& Items() const { return Items_; }
    // The first row that names the object, or -1.
    int FindItem(int kind, int id) const;

    // Many additions in a row: sorted once at the end.
    void BeginUpdate();
    void EndUpdate();

    const CKyrListSortState& SortState() const { return Sort_; }
    void ColumnClick(int column);
    void ArrangeBy(int column);
    // A person's tests: by creation time, newest first, whatever the order was.
    void SortNewestFirst();

    // Icons by kind (1 group, 2 person, 3 test); set by the form.
    void SetIconProvider(std::function<QVariant(int kind)> provider);

signals:
    void SortStateChanged();

private:
    void Resort();
    // Every persistent index follows its row to `newRow` (-1: the row is gone).
    void MovePersistentRows(const std::vector<int>& newRow);

    std::vector<CKyrListItem> Items_;
    CKyrListSortState Sort_;
    std::function<QVariant(int)> Icons_;
    int UpdateDepth_ = 0;
    int ClearCount_ = 0;
};
