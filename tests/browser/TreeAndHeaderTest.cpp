/*
 * Tests the browser tree model and the sort header. The tree test builds a root with two groups
 * and three persons, then checks three things: lookup by kind and ID, that a held sort waits for
 * its release, and that drag and drop follow the node kind. A second root replaces the whole tree.
 * The header test checks that the sort marker moves with a column click and is painted inside its
 * section.
 */
#include "browser/CKyrBrowserTreeModel.h"
#include "browser/CKyrContentListModel.h"
#include "browser/CKyrSortHeaderView.h"

#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Gives the texts of a node's direct children in row order, so the tests can compare orders after
// sorting.
std::vector<std::string> Texts(QStandardItem* parent) {
    std::vector<std::string> out;
    for (int row = 0; row < parent->rowCount(); ++row) out.push_back(CKyrBrowserTreeModel::Text(parent->child(row)));
    return out;
}

}  // namespace

TEST(BrowserTree, NodesNameTheirObjectsByKindAndId) {
    CKyrBrowserTreeModel tree;
    QStandardItem* root = tree.CreateRootNode("KyrDB30");
    EXPECT_EQ(CKyrBrowserTreeModel::Text(root), "[KyrDB30]");
    QStandardItem* yoga = tree.AddTreeNode(root, "yoga", 7);
    QStandardItem* back = tree.AddTreeNode(root, "Rücken", 3);
    tree.AddTreeNode(yoga, "Weber Eva", 7);  // a person may share a group's ID
    tree.AddTreeNode(yoga, "adler tom", 8);
    tree.AddTreeNode(back, "Berg Anna", 9);
    EXPECT_EQ(CKyrBrowserTreeModel::Kind(root), 0);
    // Kind 1 finds the group and kind 2 the person, though both carry ID 7.
    EXPECT_EQ(tree.FindTreeNode(1, 7), yoga);
    EXPECT_EQ(CKyrBrowserTreeModel::Text(tree.FindTreeNode(2, 7)), "Weber Eva");
    EXPECT_EQ(CKyrBrowserTreeModel::Kind(tree.FindTreeNode(2, 9)), 2);
    EXPECT_EQ(tree.FindTreeNode(2, 99), nullptr);
    // Kind 0 with ID 0 reaches the root.
    EXPECT_EQ(tree.FindTreeNode(0, 0), root);

    // Held, a sort waits for the release, which sorts once.
    tree.HoldSort(true);
    tree.SortTree();
    // While held, the children keep the order they were added in.
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"yoga", "Rücken"}));
    tree.HoldSort(false);
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"Rücken", "yoga"}));
    // "adler tom" comes before "Weber Eva", so the sort ignores case.
    EXPECT_EQ(Texts(yoga), (std::vector<std::string>{"adler tom", "Weber Eva"}));

    // Only persons are dragged, only groups take them.
    EXPECT_TRUE(tree.FindTreeNode(2, 9)->isDragEnabled());
    EXPECT_FALSE(yoga->isDragEnabled());
    EXPECT_TRUE(yoga->isDropEnabled());
    EXPECT_FALSE(tree.FindTreeNode(2, 9)->isDropEnabled());

    tree.CreateRootNode("Other");
    EXPECT_EQ(tree.rowCount(), 1);
    // The old nodes are gone with the old root, so lookups into them fail.
    EXPECT_EQ(tree.FindTreeNode(1, 7), nullptr);
}

TEST(SortHeader, MarkerOnlyOnTheSortColumn) {
    CKyrContentListModel list;
    QTreeView view;
    auto* header = new CKyrSortHeaderView(&list, &view);
    view.setHeader(header);
    view.setModel(&list);
    view.resize(600, 200);
    view.show();
    // Before any click, column 0 is the sort column.
    EXPECT_FALSE(header->MarkerRect(0).isNull());
    EXPECT_TRUE(header->MarkerRect(3).isNull());
    list.ColumnClick(3);
    EXPECT_TRUE(header->MarkerRect(0).isNull());
    const QRect r = header->MarkerRect(3);
    EXPECT_EQ(r.size(), QSize(10, 14));
    // The marker is drawn inside section 3, right of its left edge.
    EXPECT_GT(r.left(), header->sectionViewportPosition(3));

    // The two markers differ: ascending points up, descending down.
    const QImage up = CKyrSortHeaderView::SortMarker(0).toImage();
    const QImage down = CKyrSortHeaderView::SortMarker(1).toImage();
    EXPECT_NE(up, down);
    EXPECT_GT(qAlpha(up.pixel(5, 9)), 0);
    EXPECT_EQ(qAlpha(up.pixel(1, 4)), 0);
    EXPECT_GT(qAlpha(down.pixel(5, 5)), 0);

    // Painting the header draws the marker inside the section.
    const QImage shot = header->grab().toImage();
    const QRect m = header->MarkerRect(3);
    bool dark = false;
    for (int x = m.left(); x <= m.right(); ++x)
        for (int y = m.top(); y <= m.bottom(); ++y) dark |= qGray(shot.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);
}
