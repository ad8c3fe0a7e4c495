#pragma once
// Real clicks on the browser's tree and list, where the trainer makes them.
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"

#include <QCoreApplication>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace browser_clicks {

// A click on the node in the tree, its parent opened first.
inline void ClickNode(TBaseDBBrowserForm& form, CKyrBDBBrowserCtrl& browser, int kind, int id) {
    const QModelIndex node = browser.TreeModel().FindTreeNode(kind, id)->index();
    form.TreeView->expand(node.parent());
    form.TreeView->scrollTo(node);
    QTest::mouseClick(form.TreeView->viewport(), Qt::LeftButton, {}, form.TreeView->visualRect(node).center());
    QCoreApplication::processEvents();
}

// A click on the list's row that names the item.
inline void ClickItem(TBaseDBBrowserForm& form, CKyrBDBBrowserCtrl& browser, int kind, int id) {
    const int row = browser.ListModel().FindItem(kind, id);
    ASSERT_GE(row, 0) << kind << " " << id << " is not listed";
    const QModelIndex index = browser.ListModel().index(row, 0);
    QTest::mouseClick(form.ContentsDetailsView->viewport(), Qt::LeftButton, {},
                      form.ContentsDetailsView->visualRect(index).center());
    QCoreApplication::processEvents();
}

}  // namespace browser_clicks
