#pragma once
// The order of the browser's content list: by one of its columns, ascending or
// descending. A header click on the sort column reverses the direction; a click
// on another column or the "Symbole sortieren" menu starts ascending.
#include "platform/DateTime.h"

#include <string>
#include <string_view>

// One item of the content list. It names its group, person or test by kind and
// ID, looked up when used, so that no reload can leave it pointing at freed data.
struct CKyrListItem {
    int Kind = 0;          // image index: 1 group, 2 person, 3 test
    int ID = 0;
    std::string Caption;   // column "Name"
    std::string Owner;     // column "Besitzer"
    std::string Type;      // column "Typ"
    std::string Extra;     // a fifth column that the list does not show by default
    platform::TDateTime Created = 0;  // column "Erstellt"
    int OwnerID = -1;      // a test's person, whose tests hold it
};

// Text comparison with the ASCII letters folded, byte by byte (-1, 0 or 1).
int CompareText(std::string_view a, std::string_view b);

// Ascending comparison of two rows by a column: 0 caption; 1, 2 and 4 that
// column's text, then the caption; 3 the creation time. It is a strict weak
// ordering: rows the column cannot tell apart compare equal (0), so that a
// stable sort keeps their order.
int CompareListRows(const CKyrListItem& a, const CKyrListItem& b, int column);

class CKyrListSortState {
public:
    int SortColumn = 0;   // 0 "Name", 1 "Besitzer", 2 "Typ", 3 "Erstellt", 4 extra
    int SortDescending = 0;

    // A click on a column header.
    void ColumnClick(int column);
    // "Nach Name", "Nach Besitzer", "Nach Typ", "Nach Datum": always ascending.
    void ArrangeBy(int column);
    // True when `a` belongs before `b` in the current order.
    bool Before(const CKyrListItem& a, const CKyrListItem& b) const;
};
