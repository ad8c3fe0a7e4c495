/*
 * Keeps the content list's items in one vector, in the order of the sort state, and tells the
 * attached views of each change through the table model's signals. A single addition outside an
 * update is inserted at its sorted place. Bulk work runs either between BeginUpdate and EndUpdate,
 * which reset the views once and sort at the end, or through AppendItems followed by SortItems.
 * Removals and resorts rebuild the vector in one pass and carry each persistent index to its new
 * row through MovePersistentRows, so the views keep their selection. ClearCount lets a caller that
 * appends over time tell whether the list was emptied in between.
 */
#include "browser/CKyrContentListModel.h"

#include "browser/BrowserText.h"

#include <algorithm>
#include <numeric>

CKyrContentListModel::CKyrContentListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CKyrContentListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Items_.size());
}

int CKyrContentListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CKyrContentListModel::data(const QModelIndex& index, int role) const {
    // rowCount() without a parent counts the items, so an index from a longer list gets an empty
    // variant instead of reading past the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CKyrListItem& item = Item(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case 0: return QString::fromStdString(item.Caption);
        case 1: return QString::fromStdString(item.Owner);
        case 2: return QString::fromStdString(item.Type);
        case 3: return QString::fromStdString(DateTimeText(item.Created));
        }
        return {};
    case Qt::DecorationRole:
        // The icon goes only on the name column, and only once a provider has been set; without
        // one the cell has no icon.
        return index.column() == 0 && Icons_ ? Icons_(item.Kind) : QVariant();
    // These roles let a view or the controller read which object a row names without parsing its
    // caption.
    case KindRole:
        return item.Kind;
    case IdRole:
        return item.ID;
    }
    return {};
}

QVariant CKyrContentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kTitles[kColumns] = {"Name", "Besitzer", "Typ", "Erstellt"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
    return QString::fromUtf8(kTitles[section]);
}

Qt::ItemFlags CKyrContentListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows can be selected but not edited or dragged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int CKyrContentListModel::AddItem(const CKyrListItem& item) {
    // While an update is open the views were reset by BeginUpdate, so no insert is signalled; the
    // returned row holds only until EndUpdate sorts.
    if (UpdateDepth_ > 0) {
        Items_.push_back(item);
        return static_cast<int>(Items_.size()) - 1;
    }
    // After the last item that does not belong behind the new one: a stable insert.
    const auto at = std::upper_bound(Items_.begin(), Items_.end(), item,
                                     [this](const CKyrListItem& a, const CKyrListItem& b) { return Sort_.Before(a, b); });
    // upper_bound puts the new item behind every equal one: with A, B, B, C and a new B it returns
    // row 3, behind both earlier Bs.
    const int row = static_cast<int>(at - Items_.begin());
    beginInsertRows({}, row, row);
    Items_.insert(at, item);
    endInsertRows();
    return row;
}

void CKyrContentListModel::AppendItems(std::vector<CKyrListItem> items) {
    // An empty batch returns before beginInsertRows, which would otherwise get a last row smaller
    // than its first.
    if (items.empty()) return;
    const int first = rowCount();
    // The new rows run from first to first plus count minus one: three items onto ten rows become
    // rows 10 to 12, unsorted until SortItems.
    beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    Items_.insert(Items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    endInsertRows();
}

void CKyrContentListModel::Clear() {
    beginResetModel();
    Items_.clear();
    // Counted on every clear, even of an empty list, so an append run that noted the count can
    // tell the list was emptied under it.
    ++ClearCount_;
    endResetModel();
}

void CKyrContentListModel::RemoveItemAt(int row) {
    // A row out of range, such as -1 for no selection, is ignored.
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    Items_.erase(Items_.begin() + row);
    endRemoveRows();
}

int CKyrContentListModel::RemoveItems(int kind, int id) {
    return RemoveIf([&](const CKyrListItem& item) { return item.Kind == kind && item.ID == id; });
}

// Removing row by row would move the rows behind each one: a search's ten
// thousand rows would take minutes to narrow.
int CKyrContentListModel::RemoveIf(const std::function<bool(const CKyrListItem&)>& drop) {
    // newRow maps each old row to its row after the removal, or -1 if dropped: dropping row 1 of
    // four gives 0, -1, 1, 2.
    std::vector<int> newRow(Items_.size(), -1);
    int kept = 0;
    for (size_t i = 0; i < Items_.size(); ++i)
        if (!drop(Items_[i])) newRow[i] = kept++;
    const int removed = rowCount() - kept;
    if (removed == 0) return 0;
    // Inside an update the views were reset at its start and learn the new rows at its end, so no
    // layout signals go out here.
    if (UpdateDepth_ == 0) emit layoutAboutToBeChanged();
    std::vector<CKyrListItem> left;
    left.reserve(static_cast<size_t>(kept));
    for (size_t i = 0; i < Items_.size(); ++i)
        if (newRow[i] >= 0) left.push_back(std::move(Items_[i]));
    Items_ = std::move(left);
    if (UpdateDepth_ > 0) return removed;  // the update's end tells the views
    // The persistent indexes must be moved before layoutChanged, or the views would map their
    // selection onto the wrong rows.
    MovePersistentRows(newRow);
    emit layoutChanged();
    return removed;
}

void CKyrContentListModel::MovePersistentRows(const std::vector<int>& newRow) {
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& i : from) {
        // newRow is indexed by the row before the change, so it must cover every old row; an index
        // whose row maps to -1 becomes invalid and leaves the selection.
        const int row = newRow[static_cast<size_t>(i.row())];
        to.append(row >= 0 ? index(row, i.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
}

void CKyrContentListModel::SetCaption(int row, const std::string& caption) {
    if (row < 0 || row >= rowCount()) return;
    Items_[static_cast<size_t>(row)].Caption = caption;
    // Only the name cell is reported, though the tooltip of that cell changes with it.
    emit dataChanged(index(row, 0), index(row, 0));
}

int CKyrContentListModel::FindItem(int kind, int id) const {
    for (size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i].Kind == kind && Items_[i].ID == id) return static_cast<int>(i);
    return -1;
}

void CKyrContentListModel::BeginUpdate() {
    // Only the outermost BeginUpdate resets the views; nested pairs only count.
    if (UpdateDepth_++ == 0) beginResetModel();
}

void CKyrContentListModel::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, and only the outermost one sorts;
    // stable_sort keeps equal items in the order they were added.
    if (UpdateDepth_ == 0 || --UpdateDepth_ > 0) return;
    std::stable_sort(Items_.begin(), Items_.end(),
                     [this](const CKyrListItem& a, const CKyrListItem& b) { return Sort_.Before(a, b); });
    endResetModel();
}

void CKyrContentListModel::ColumnClick(int column) {
    Sort_.ColumnClick(column);
    Resort();
}

void CKyrContentListModel::ArrangeBy(int column) {
    Sort_.ArrangeBy(column);
    Resort();
}

void CKyrContentListModel::SortNewestFirst() {
    // Ascending on column 3 is set before the click, so the click's outcome does not depend on the
    // sort state the list had before.
    Sort_.SortDescending = 0;
    Sort_.SortColumn = 3;
    ColumnClick(3);
}

void CKyrContentListModel::SetIconProvider(std::function<QVariant(int)> provider) {
    Icons_ = std::move(provider);
    // Only the name column carries icons, so only its decorations are reported changed.
    if (!Items_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void CKyrContentListModel::Resort() {
    SortItems();
    // Emitted after the items are in their new order, so whoever repaints on it sees the new
    // state.
    emit SortStateChanged();
}

// Sorts in place and moves the selection and every other persistent index along.
void CKyrContentListModel::SortItems() {
    // Inside an update nothing is sorted here; EndUpdate sorts once at its end.
    if (UpdateDepth_ == 0) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Row numbers are sorted instead of items so the old-to-new map can be built: order[i] is
        // the old row that lands at row i, so order 2, 0, 1 gives newRow 1, 2, 0.
        std::vector<int> order(Items_.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return Sort_.Before(Items_[static_cast<size_t>(a)], Items_[static_cast<size_t>(b)]); });
        std::vector<int> newRow(order.size());
        std::vector<CKyrListItem> sorted;
        sorted.reserve(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            newRow[static_cast<size_t>(order[i])] = static_cast<int>(i);
            sorted.push_back(std::move(Items_[static_cast<size_t>(order[i])]));
        }
        Items_ = std::move(sorted);
        MovePersistentRows(newRow);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}
