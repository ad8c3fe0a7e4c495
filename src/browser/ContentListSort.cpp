/*
 * Orders the content list's rows. CompareText folds ASCII letters and compares byte by byte.
 * CompareListRows picks a column's key and falls back to the caption. CKyrListSortState holds the
 * column and the direction, and Before applies them to a pair of rows.
 */
#include "browser/ContentListSort.h"

#include <algorithm>

namespace {

// Only a to z are folded. Bytes of UTF-8 sequences (0x80 and up) stay as they are, so non-ASCII
// letters compare by their raw bytes.
unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (d != 0) return Sign(d);
    }
    // A shared prefix ties, so the shorter text comes first: "Ab" against "abc" gives -1.
    return Sign(static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

int CompareListRows(const CKyrListItem& a, const CKyrListItem& b, int column) {
    switch (column) {
    case 0:
        return CompareText(a.Caption, b.Caption);
    case 1:
    case 2:
    case 4: {
        const std::string& ta = column == 1 ? a.Owner : column == 2 ? a.Type : a.Extra;
        const std::string& tb = column == 1 ? b.Owner : column == 2 ? b.Type : b.Extra;
        const int r = CompareText(ta, tb);
        return r != 0 ? r : CompareText(a.Caption, b.Caption);
    }
    case 3:
        // Earlier creation time comes first. Equal times give 0 and are not broken by caption,
        // unlike the text columns.
        return (a.Created > b.Created) - (a.Created < b.Created);
    default:
        return 0;
    }
}

void CKyrListSortState::ColumnClick(int column) {
    if (column == SortColumn) {
        // Flips between 0 and 1, so a third click on the same column is ascending again.
        SortDescending = 1 - SortDescending;
    } else {
        SortColumn = column;
        SortDescending = 0;
    }
}

void CKyrListSortState::ArrangeBy(int column) {
    SortColumn = column;
    SortDescending = 0;
}

bool CKyrListSortState::Before(const CKyrListItem& a, const CKyrListItem& b) const {
    // Descending swaps the arguments instead of negating the result, so rows that are equal under
    // the column stay equal (false both ways).
    return SortDescending ? CompareListRows(b, a, SortColumn) < 0 : CompareListRows(a, b, SortColumn) < 0;
}
