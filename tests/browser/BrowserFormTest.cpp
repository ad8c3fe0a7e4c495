// The browser form on the fixture database, offscreen: it shows the
// controller's tree and list and forwards its buttons and menus. The drag with
// a real mouse runs under Xvfb (BrowserXvfbTest).
#include "BrowserFixture.h"

#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

class BrowserFormTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        form = std::make_unique<TBaseDBBrowserForm>(ctrl.get());
        form->resize(938, 723);
        form->show();
        QVERIFY_GTEST_WAIT();
    }
    void TearDown() override {
        form.reset();
        BrowserTest::TearDown();
    }
    static void QVERIFY_GTEST_WAIT() { QTest::qWait(10); }
    std::unique_ptr<TBaseDBBrowserForm> form;
};

}  // namespace

TEST_F(BrowserFormTest, ShowsTheTreeAndTheSelectionsDetails) {
    EXPECT_EQ(form->TreeView->model(), &ctrl->TreeModel());
    EXPECT_TRUE(form->TreeView->isExpanded(ctrl->TreeModel().RootNode()->index()));
    EXPECT_EQ(form->DBLocationEdit->text().toStdString(), File());
    Select(2, anna->ID);
    EXPECT_TRUE(form->PersonViewPanel->isVisible());
    EXPECT_FALSE(form->GroupViewPanel->isVisible());
    EXPECT_EQ(form->PersonFullNameEdit->text(), QStringLiteral("Anna Berg"));
    EXPECT_EQ(form->PersonsTestCountLabel->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ContentsDetailsView->model()->rowCount(), 2);
    EXPECT_EQ(form->ContentsDetailsView->model()->index(0, 0).data().toString(), QStringLiteral("Juni"));
    Select(1, back->ID);
    EXPECT_TRUE(form->GroupViewPanel->isVisible());
    EXPECT_EQ(form->GroupNameEdit->text(), QString::fromUtf8("Rücken"));
}

TEST_F(BrowserFormTest, ToolButtonsDriveTheModes) {
    QToolButton database, search, container, up, back, forward, views;
    QActionGroup group(nullptr);
    group.setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QAction* actions[3];
    QToolButton* modeButtons[] = {&database, &search, &container};
    for (int i = 0; i < 3; ++i) {
        actions[i] = new QAction(&group);
        actions[i]->setCheckable(true);
        actions[i]->setEnabled(false);
        modeButtons[i]->setDefaultAction(actions[i]);
    }
    form->SetToolButtons(&database, &search, &up, &back, &forward, &views, &container);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());  // the search's logic is not there yet
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(back.isEnabled());
    for (QAction* pending : form->PendingActions) EXPECT_FALSE(pending->isEnabled());
    actions[1]->setEnabled(true);  // as the search panel will
    EXPECT_EQ(views.menu(), form->GetViewsMenu());

    actions[1]->trigger();  // "Suche"
    EXPECT_EQ(ctrl->Mode(), CaKyrDBBrowserCtrl::ModeSearch);
    EXPECT_TRUE(form->SearchPanel->isVisible());
    EXPECT_FALSE(form->TreeView->isVisible());
    EXPECT_EQ(main.clientForm, form.get());
    actions[1]->trigger();  // again: the panel goes, the mode stays
    EXPECT_FALSE(form->BrowserPanel->isVisible());
    EXPECT_EQ(ctrl->Mode(), CaKyrDBBrowserCtrl::ModeSearch);
    actions[0]->trigger();
    EXPECT_TRUE(form->BrowserPanel->isVisible());
    EXPECT_TRUE(form->TreeView->isVisible());
    Select(1, yoga->ID);
    EXPECT_TRUE(up.isEnabled());
    up.click();
    EXPECT_FALSE(up.isEnabled());
    form->SpeedButton1->click();
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_FALSE(form->BrowserPanel->isVisible());
}

TEST_F(BrowserFormTest, ListMenusFollowTheItemAndThePanel) {
    EXPECT_EQ(form->ListMenuFor(0, 1), form->GroupPopupMenu);
    EXPECT_EQ(form->ListMenuFor(1, 2), form->PersonPopupMenu);
    EXPECT_EQ(form->ListMenuFor(-1, 3), form->TestPopupMenu);
    EXPECT_EQ(form->ListMenuFor(0, -1), form->ContentsListViewPopupMenu);
    EXPECT_EQ(form->ListMenuFor(-2, 3), form->TestInContainerPopupMenu);
    EXPECT_EQ(form->ListMenuFor(-2, -1), form->ContentsListViewInContainerPopupMenu);
    QStringList texts;
    for (QAction* a : form->TestInContainerPopupMenu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Aus dem Sammeltopf entfernen"), QStringLiteral("Auswerten"),
                                  QStringLiteral("Ergebnisse vergleichen"), QStringLiteral("Entfernen")}));

    // "Send to KYR Quorvex" only for a person linked to the web service.
    Select(2, anna->ID);
    emit form->TestPopupMenu->aboutToShow();
    EXPECT_FALSE(form->SendToKyrQuorvexMenuItem->isVisible());
}

TEST_F(BrowserFormTest, HeaderClicksSortAndViewStylesSwitch) {
    Select(1, yoga->ID);
    form->ContentsDetailsView->header()->setSortIndicatorShown(false);
    emit form->ContentsDetailsView->header()->sectionClicked(2);
    EXPECT_EQ(ctrl->ListModel().SortState().SortColumn, 2);
    emit form->ContentsDetailsView->header()->sectionClicked(2);
    EXPECT_EQ(ctrl->ListModel().SortState().SortDescending, 1);
    form->SetViewStyle(0);
    EXPECT_EQ(form->ContentsListView->currentWidget(), form->ContentsIconView);
    EXPECT_EQ(form->ContentsIconView->viewMode(), QListView::IconMode);
    form->SetViewStyle(3);
    EXPECT_EQ(form->ContentsListView->currentWidget(), form->ContentsDetailsView);
}


// A mouse click makes an item current before it selects it; the browser must
// follow the selection, or the commands act on what was selected before (the
// delete button would offer the group of a person clicked in the list).
TEST_F(BrowserFormTest, MouseClicksInTheTreeAndTheListSelect) {
    auto click = [](QAbstractItemView* view, const QModelIndex& index) {
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    };
    click(form->TreeView, Node(1, yoga->ID)->index());
    EXPECT_EQ(ctrl->GetSelectionKind(), 1);
    EXPECT_EQ(ctrl->GetSelection().ID, yoga->ID);
    EXPECT_TRUE(form->GroupViewPanel->isVisible());
    EXPECT_EQ(form->GroupNameEdit->text(), QStringLiteral("Yoga"));
    ASSERT_EQ(ctrl->ListModel().rowCount(), 2);

    const int row = ctrl->ListModel().FindItem(2, tom->ID);
    click(form->ContentsDetailsView, ctrl->ListModel().index(row, 0));
    EXPECT_EQ(ctrl->SelectedRow(), row);
    EXPECT_EQ(ctrl->GetSelectionKind(), 2);
    EXPECT_EQ(ctrl->GetSelection().ID, tom->ID);

    click(form->TreeView, Node(2, eva->ID)->index());
    EXPECT_EQ(ctrl->GetSelectionKind(), 2);
    EXPECT_EQ(ctrl->GetSelection().ID, eva->ID);
    EXPECT_EQ(form->PersonFullNameEdit->text(), QStringLiteral("Eva Weber"));
}

// The header is clicked as the user clicks it, press and release on a section.
TEST_F(BrowserFormTest, AMouseClickOnAHeaderSortsByItsColumn) {
    Select(1, yoga->ID);
    QHeaderView* header = form->ContentsDetailsView->header();
    auto clickHeader = [header](int column) {
        const QPoint at(header->sectionViewportPosition(column) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Adler Tom", "Berg Anna"}));
    clickHeader(0);
    EXPECT_EQ(ctrl->ListModel().SortState().SortDescending, 1);
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    clickHeader(2);
    EXPECT_EQ(ctrl->ListModel().SortState().SortColumn, 2);
    EXPECT_EQ(ctrl->ListModel().SortState().SortDescending, 0);
    clickHeader(2);
    EXPECT_EQ(ctrl->ListModel().SortState().SortDescending, 1);
}
