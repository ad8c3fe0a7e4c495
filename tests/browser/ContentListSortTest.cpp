/*
 * Unit tests of list sorting without a window. CompareListRows orders two rows by one column and
 * answers -1, 0 or 1. CKyrListSortState turns header clicks and the arrange menu into a column and
 * a direction. CKyrContentListModel keeps its items in that order as they are added, also in a
 * batch between BeginUpdate and EndUpdate, and a QItemSelectionModel on it keeps the same item
 * current when it is sorted again.
 */
#include "browser/CKyrContentListModel.h"
#include "browser/ContentListSort.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace {

// Kind 3 and id 0 unless given, and a created value of 0, so the table cases below differ only in
// the fields they compare.
CKyrListItem Row(const std::string& caption, const std::string& owner = "", const std::string& type = "",
                 double created = 0, int kind = 3, int id = 0) {
    CKyrListItem r;
    r.Kind = kind;
    r.ID = id;
    r.Caption = caption;
    r.Owner = owner;
    r.Type = type;
    r.Created = created;
    return r;
}

std::vector<std::string> Captions(const CKyrContentListModel& m) {
    std::vector<std::string> out;
    for (const auto& item : m.Items()) out.push_back(item.Caption);
    return out;
}

}  // namespace

// Each case is also checked with its rows swapped, so every result must be exactly the negated
// one: a comparison that answers 1 both ways fails.
TEST(ContentListSort, CompareTable) {
    struct Case {
        CKyrListItem a, b;
        int column, expected;
    };
    // Owners that differ only in case fall back to the caption, so "Mai" after "Juni" gives 1.
    // Column 3 compares the Created numbers, 45000.5 against 45000.25 giving 1. Column 7 matches
    // no column and gives 0.
    const Case cases[] = {
        {Row("Anna"), Row("Bert"), 0, -1},
        {Row("bert"), Row("Anna"), 0, 1},
        {Row("anna"), Row("ANNA"), 0, 0},               // letters folded: equal
        {Row("Ann"), Row("Anna"), 0, -1},               // a prefix first
        {Row(""), Row("A"), 0, -1},                      // empty first
        {Row("Mai", "Berg Anna"), Row("Juni", "berg anna"), 1, 1},  // equal owners: by caption
        {Row("Mai", "Adam"), Row("Juni", "Berg"), 1, -1},
        {Row("Mai", "", "VM-870 Test"), Row("Juni", "", "VX-210 Test"), 2, -1},
        {Row("x", "", "", 45000.5), Row("y", "", "", 45000.25), 3, 1},
        {Row("x", "", "", 45000.5), Row("y", "", "", 45000.5), 3, 0},  // ties compare equal
        {Row("x"), Row("y"), 7, 0},                                     // unknown column
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareListRows(c.a, c.b, c.column), c.expected)
            << c.a.Caption << " / " << c.b.Caption << " column " << c.column;
        EXPECT_EQ(CompareListRows(c.b, c.a, c.column), -c.expected) << "antisymmetric";
    }
    // With equal Extra values, column 4 falls back to the caption, and "b" after "a" gives 1.
    CKyrListItem extraA = Row("b"), extraB = Row("a");
    extraA.Extra = extraB.Extra = "same";
    EXPECT_EQ(CompareListRows(extraA, extraB, 4), 1);
}

TEST(ContentListSort, ColumnClicksAndMenuSetTheOrder) {
    CKyrListSortState s;
    EXPECT_EQ(s.SortColumn, 0);
    EXPECT_EQ(s.SortDescending, 0);
    s.ColumnClick(2);  // "Typ" ascending
    EXPECT_EQ(s.SortColumn, 2);
    EXPECT_EQ(s.SortDescending, 0);
    s.ColumnClick(2);  // again: descending
    EXPECT_EQ(s.SortDescending, 1);
    s.ColumnClick(0);  // another column: ascending
    EXPECT_EQ(s.SortColumn, 0);
    EXPECT_EQ(s.SortDescending, 0);
    s.ColumnClick(3);
    s.ColumnClick(3);
    // ArrangeBy starts ascending even on the column that was just sorted descending by two clicks.
    s.ArrangeBy(3);  // "Nach Datum" after a descending sort: ascending again
    EXPECT_EQ(s.SortColumn, 3);
    EXPECT_EQ(s.SortDescending, 0);
}

// Every item takes its place as it is added, also the one added last, and equal
// items keep the order in which they came.
TEST(ContentListSort, ModelKeepsItsOrderStably) {
    // Each AddItem puts the item in its sorted place. "berg anna" and "Berg Anna" compare equal,
    // so they stay in the order they were added.
    CKyrContentListModel m;
    m.AddItem(Row("Weber Eva", "", "", 0, 2, 1));
    m.AddItem(Row("Adler Tom", "", "", 0, 2, 2));
    m.AddItem(Row("berg anna", "", "", 0, 2, 3));
    m.AddItem(Row("Berg Anna", "", "", 0, 2, 4));
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"Adler Tom", "berg anna", "Berg Anna", "Weber Eva"}));
    // Column 0 is already the sort column, so this click only reverses the direction.
    m.ColumnClick(0);  // descending: the tie keeps its order
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"Weber Eva", "berg anna", "Berg Anna", "Adler Tom"}));

    // Items added between BeginUpdate and EndUpdate still end up in order, the last one included:
    // "Cramer Jo" lands between "Weber Eva" and "berg anna".
    m.BeginUpdate();
    m.AddItem(Row("Zorn Ida", "", "", 0, 2, 5));
    m.AddItem(Row("Cramer Jo", "", "", 0, 2, 6));
    m.EndUpdate();
    EXPECT_EQ(Captions(m),
              (std::vector<std::string>{"Zorn Ida", "Weber Eva", "Cramer Jo", "berg anna", "Berg Anna", "Adler Tom"}));
    EXPECT_EQ(m.FindItem(2, 6), 2);
    // RemoveItems answers how many items it removed. FindItem answers -1 once the kind and id are
    // gone.
    EXPECT_EQ(m.RemoveItems(2, 6), 1);
    EXPECT_EQ(m.FindItem(2, 6), -1);
}

TEST(ContentListSort, PersonTestsNewestFirstAndSelectionFollows) {
    CKyrContentListModel m;
    QItemSelectionModel selection(&m);
    // Sorting by owner first: all three rows share one owner, so they fall back to caption order
    // before SortNewestFirst.
    m.ArrangeBy(1);
    m.AddItem(Row("Mai", "Berg Anna", "VM-870 Testi", 45000.0, 3, 10));
    m.AddItem(Row("Juni", "Berg Anna", "VM-870 Testi", 45030.0, 3, 11));
    m.AddItem(Row("April", "Berg Anna", "VM-870 Testi", 44970.0, 3, 12));
    selection.setCurrentIndex(m.index(m.FindItem(3, 10), 0), QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    // Sets column 3 descending, so the largest Created value, "Juni" at 45030, comes first.
    m.SortNewestFirst();
    EXPECT_EQ(m.SortState().SortColumn, 3);
    EXPECT_EQ(m.SortState().SortDescending, 1);
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"Juni", "Mai", "April"}));
    EXPECT_EQ(selection.currentIndex().row(), 1);  // "Mai" stays selected
    // Column 3 shows the Created value as a day.month.year date.
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("14.04.2023"));
}
