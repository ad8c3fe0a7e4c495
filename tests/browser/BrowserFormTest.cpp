// The browser form on the fixture database, offscreen: it shows the
// controller's tree and list and forwards its buttons and menus. The drag with
// a real mouse runs under Xvfb (BrowserXvfbTest).
#include "BrowserFixture.h"

#include "browser/BrowserText.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TContainerPanel.h"
#include "browser/TSearchPanel.h"
#include "db/Sql.h"
#include "support/StateWait.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QDialog>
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

#include <algorithm>

namespace {

class BrowserFormTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        form = std::make_unique<TBaseDBBrowserForm>(ctrl.get());
        form->resize(938, 723);
        form->show();
        LayoutAndPaint();
    }
    void TearDown() override {
        form.reset();
        BrowserTest::TearDown();
    }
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
    for (QAction* a : actions) EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(back.isEnabled());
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

// The keys of a file manager: Delete asks and deletes, F2 edits, Enter opens.
TEST_F(BrowserFormTest, DeleteF2AndEnterOnTheTreeAndTheList) {
    const int tomId = tom->ID, yogaId = yoga->ID;
    Select(1, yogaId);
    form->TreeView->setFocus();
    ctrl->SetTreeFocus(true);
    form->TreeView->collapse(Node(1, yogaId)->index());
    QTest::keyClick(form->TreeView, Qt::Key_Return);
    EXPECT_TRUE(form->TreeView->isExpanded(Node(1, yogaId)->index()));

    // F2 opens the group's editor.
    QString editorTitle;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            editorTitle = w->windowTitle();
            static_cast<QDialog*>(w)->reject();
        }
    });
    QTest::keyClick(form->TreeView, Qt::Key_F2);
    EXPECT_EQ(editorTitle, QStringLiteral("Gruppeninformation"));

    // Delete on the list deletes the list's selected person, after the question.
    const int row = ctrl->ListModel().FindItem(2, tomId);
    form->ContentsDetailsView->setFocus();
    ctrl->SetListFocus(true);
    SelectRow(row);
    messages.recorder->answers = {platform::MbResult::No};
    QTest::keyClick(form->ContentsDetailsView, Qt::Key_Delete);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("Person: Adler Tom"), std::string::npos);
    EXPECT_NE(data->FindPerson(tomId), nullptr);
    QTest::keyClick(form->ContentsDetailsView, Qt::Key_Delete);  // Yes
    EXPECT_EQ(data->FindPerson(tomId), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 2);

    // Enter on a person of the list selects it in the tree.
    SelectRow(ctrl->ListModel().FindItem(2, anna->ID));
    QTest::keyClick(form->ContentsDetailsView, Qt::Key_Return);
    EXPECT_EQ(ctrl->SelectedNode(), Node(2, anna->ID)->index());
}

// A long name shows its start in the read-only fields, the whole of it as tooltip.
TEST_F(BrowserFormTest, InfoFieldsShowTheStartOfLongNames) {
    CKyrPerson* person = anna;
    person->SetFirstName("Annabella-Maximiliane Friederike Konstanze");
    ASSERT_TRUE(data->UpdatePerson(*person));
    Select(2, anna->ID);
    const QString full = QStringLiteral("Annabella-Maximiliane Friederike Konstanze Berg");
    EXPECT_EQ(form->PersonFullNameEdit->text(), full);
    EXPECT_EQ(form->PersonFullNameEdit->toolTip(), full);
    EXPECT_EQ(form->PersonFullNameEdit->cursorPosition(), 0);
    const QImage shot = form->PersonFullNameEdit->grab().toImage();
    form->PersonFullNameEdit->setText(QStringLiteral("Annabella"));
    form->PersonFullNameEdit->setCursorPosition(0);
    EXPECT_EQ(form->PersonFullNameEdit->grab().toImage().copy(0, 0, 40, shot.height()),
              shot.copy(0, 0, 40, shot.height()));  // the same start is drawn
}

// At the panel's default width the search options read whole, and the list
// gives a long name the room it has to spare.
TEST_F(BrowserFormTest, TheSearchPanelAndTheListShowTheirTextsWholeAtTheDefaultWidths) {
    form->ShowModePanel(1);
    LayoutAndPaint();
    QCheckBox* caseBox = form->SearchPanel->CaseSensitiveCheckBox;
    ASSERT_TRUE(caseBox->isVisible());
    EXPECT_GE(caseBox->width(), caseBox->sizeHint().width());
    const QRect inPanel(caseBox->mapTo(form->SearchPanel, QPoint(0, 0)), caseBox->size());
    EXPECT_TRUE(form->SearchPanel->rect().contains(inPanel));

    anna->SetFirstName("Annabella-Maximiliane Friederike Konstanze");
    ASSERT_TRUE(data->UpdatePerson(*anna));
    Select(1, yoga->ID);
    LayoutAndPaint();
    QTreeView* list = form->ContentsDetailsView;
    int needed = 0;  // the widest name, as the list draws it
    for (int row = 0; row < list->model()->rowCount(); ++row)
        needed = std::max(needed, list->fontMetrics().horizontalAdvance(list->model()->index(row, 0).data().toString()) + 24);
    int others = 0;
    for (int c = 1; c < list->header()->count(); ++c) others += list->header()->sectionSize(c);
    ASSERT_GT(list->viewport()->width() - others, needed) << "the list has the room";
    EXPECT_GE(list->header()->sectionSize(0), needed);
}

namespace {

QAction* ActionOf(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text)) return a;
    return nullptr;
}

QStringList Texts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
}

}  // namespace

// The Back and Forward buttons' menus list the history, nearest first; an
// entry chosen there selects its node once the menu has closed.
TEST_F(BrowserFormTest, HistoryMenusListAndChooseTheEntries) {
    QToolButton database, search, container, up, backButton, forwardButton, views;
    QMenu backMenu, forwardMenu;
    backButton.setMenu(&backMenu);
    forwardButton.setMenu(&forwardMenu);
    form->SetToolButtons(&database, &search, &up, &backButton, &forwardButton, &views, &container);
    Select(1, yoga->ID);
    Select(2, anna->ID);
    Select(1, back->ID);
    EXPECT_EQ(Texts(&backMenu), (QStringList{QStringLiteral("Berg Anna"), QStringLiteral("Yoga")}));
    EXPECT_TRUE(backButton.isEnabled());
    EXPECT_FALSE(forwardButton.isEnabled());
    backMenu.actions().at(1)->trigger();
    LayoutAndPaint();
    EXPECT_EQ(ctrl->SelectedNode(), Node(1, yoga->ID)->index());
    EXPECT_EQ(Texts(&forwardMenu), (QStringList{QStringLiteral("Berg Anna"), QStringLiteral("Rücken")}));
    EXPECT_TRUE(backMenu.actions().isEmpty());
    EXPECT_FALSE(backButton.isEnabled());
    forwardButton.click();
    EXPECT_EQ(ctrl->SelectedNode(), Node(2, anna->ID)->index());
}

TEST_F(BrowserFormTest, SearchPanelAndBasketPanelDriveTheController) {
    form->SearchPanel->SearchNameEdit->setText(QStringLiteral("BERG"));
    form->SearchPanel->SearchTypeComboBox->setCurrentIndex(2);
    form->SearchPanel->SearchNowButton->click();
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Berg Anna"});
    EXPECT_EQ(ctrl->InfoPanelKind(), -1);
    EXPECT_TRUE(form->SearchResultScrollBox->isVisible());
    EXPECT_TRUE(form->SearchPanel->SearchNowButton->isEnabled());
    form->SearchPanel->CaseSensitiveCheckBox->setChecked(true);
    QTest::keyClick(form->SearchPanel->SearchNameEdit, Qt::Key_Return);
    EXPECT_TRUE(ListCaptions().empty());

    // From the list's menus into the basket, and out again in the basket's view.
    Select(2, anna->ID);
    SelectRow(0);
    ActionOf(form->TestPopupMenu, "Alle in den Sammeltopf legen")->trigger();
    ActionOf(form->TestPopupMenu, "In den Sammeltopf legen")->trigger();
    ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true);
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 3"));
    form->ContainerPanel->ContainerNodesRadioGroup->button(2)->click();  // persons: none
    EXPECT_TRUE(ListCaptions().empty());
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 3"));
    form->ContainerPanel->ContainerNodesRadioGroup->button(0)->click();
    form->RemoveDuplicatesButton->click();
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 2"));
    SelectRow(0);
    ActionOf(form->TestInContainerPopupMenu, "&Aus dem Sammeltopf entfernen")->trigger();
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 1"));
    EXPECT_EQ(ctrl->ListModel().rowCount(), 1);
    ActionOf(form->TestInContainerPopupMenu, "Ergebnisse vergleichen")->trigger();
    EXPECT_EQ(main.comparisons, 1);
    form->ClearContainerButton->click();
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 0"));
}

// The database menu: another file through the main controller, the register
// read again, the folder through the desktop's opener.
TEST_F(BrowserFormTest, DatabaseActions) {
    form->ChangeDatabase1->trigger();
    EXPECT_EQ(main.databaseChanges, 1);
    TBaseDBBrowserForm other(ctrl.get());

    // "Erneuere" reads the file again and keeps the selection.
    Select(2, anna->ID);
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("UPDATE Persons SET LastName = 'Bergmann' WHERE ID = " + std::to_string(anna->ID)));
    const int annaId = anna->ID;
    ActionOf(form->DBOptionsPopupMenu, "Erneuere")->trigger();
    EXPECT_EQ(ctrl->SelectedNode(), Node(2, annaId)->index());
    EXPECT_EQ(Node(2, annaId)->text(), QStringLiteral("Bergmann Anna"));

    std::vector<QUrl> opened;
    other.OpenUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    other.show();
    QTest::mouseDClick(other.DBLocationEdit, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), std::filesystem::path(File()).parent_path().string() + "/");
    EXPECT_EQ(DatabaseFolderOf("--- Keine örtliche Darstellung ---"), std::nullopt);
}

// --- A search over many tests -------------------------------------------------

namespace {

// 60 more persons in "Yoga" with 200 tests each, "Test 0" to "Test 199": a
// search for them takes several steps.
class ManyTestsSearchTest : public BrowserFormTest {
protected:
    static constexpr int kPersons = 60, kTestsEach = 200, kTests = kPersons * kTestsEach;
    void SetUp() override {
        BrowserFormTest::SetUp();
        for (int p = 0; p < kPersons; ++p) Person(yoga, "Mitglied " + std::to_string(100 + p), "Eva");
        ASSERT_TRUE(db::ExecSql(data->GetDatabase()->GetHandle(),
                                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                    std::to_string(kTestsEach - 1) +
                                    ") INSERT INTO VavovuTests (ID, PersonID, Name, Model, Created) "
                                    "SELECT 1000 + p.ID * 1000 + n.i, p.ID, 'Test ' || n.i, 'VM-870', 45000 + n.i "
                                    "FROM Persons p, n WHERE p.LastName LIKE 'Mitglied%'"));
        ctrl->BuildTree(-1);
        ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeSearch, true);
        form->SearchPanel->SearchNameEdit->setText(QStringLiteral("Test"));
        form->SearchPanel->SearchTypeComboBox->setCurrentIndex(3);
    }
    int Rows() const { return ctrl->ListModel().rowCount(); }
    // Any step of the search queued before this call has run when it returns.
    static void LetQueuedStepsRun() {
        bool ticked = false;
        QTimer::singleShot(20, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 60000);
    }
};

}  // namespace

// The click returns with the first results shown and "Suche stoppen" enabled;
// the rest come in further steps through the event loop, each shown as it
// comes, while the button stays enabled.
TEST_F(ManyTestsSearchTest, ResultsComeInStepsWhileStopIsEnabled) {
    std::vector<int> shown;  // the rows after each addition
    bool stopEnabledThroughout = true;
    QObject::connect(&ctrl->ListModel(), &QAbstractItemModel::rowsInserted, form.get(), [&] {
        shown.push_back(Rows());
        stopEnabledThroughout &= form->SearchPanel->StopSearchButton->isEnabled();
    });
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    EXPECT_TRUE(form->SearchPanel->StopSearchButton->isEnabled());
    EXPECT_FALSE(form->SearchPanel->SearchNowButton->isEnabled());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(shown[0], 0);
    EXPECT_LT(shown[0], kTests);

    QTRY_VERIFY_WITH_TIMEOUT(!form->SearchPanel->StopSearchButton->isEnabled(), 60000);
    EXPECT_TRUE(form->SearchPanel->SearchNowButton->isEnabled());
    EXPECT_GE(shown.size(), 3u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(stopEnabledThroughout);
    ASSERT_EQ(Rows(), kTests);

    // The list's order as a search in one go gave it: by name, and tests of
    // the same name in the order of their persons in the tree.
    const auto& items = ctrl->ListModel().Items();
    std::vector<int> ownersOfTest0;
    for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(CompareText(items[i - 1].Caption, items[i].Caption), 0);
    for (const auto& item : items)
        if (item.Caption == "Test 0") ownersOfTest0.push_back(item.OwnerID);
    std::vector<int> treeOrder;
    for (int row = 0; row < Node(1, yoga->ID)->rowCount(); ++row) {
        const int id = CKyrBrowserTreeModel::Id(Node(1, yoga->ID)->child(row));
        if (ctrl->GetDataManager()->FindPerson(id)->LastName.starts_with("Mitglied")) treeOrder.push_back(id);
    }
    EXPECT_EQ(ownersOfTest0, treeOrder);
}

// "Suche stoppen" ends the search at once: no row is added after the click,
// what was found stays, sorted, and the next search can start.
TEST_F(ManyTestsSearchTest, StopEndsTheSearchAndKeepsWhatWasFound) {
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    ASSERT_TRUE(form->SearchPanel->StopSearchButton->isEnabled());
    QTest::mouseClick(form->SearchPanel->StopSearchButton, Qt::LeftButton);
    const int atStop = Rows();
    EXPECT_FALSE(form->SearchPanel->StopSearchButton->isEnabled());
    EXPECT_TRUE(form->SearchPanel->SearchNowButton->isEnabled());
    LetQueuedStepsRun();
    EXPECT_EQ(Rows(), atStop);
    EXPECT_GT(atStop, 0);
    EXPECT_LT(atStop, kTests);
    const auto& items = ctrl->ListModel().Items();
    for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(CompareText(items[i - 1].Caption, items[i].Caption), 0);

    // Another node shown in the database view takes the list over: a search
    // under way ends, and adds nothing to that node's list.
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    ASSERT_TRUE(ctrl->SearchRunning());
    ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeDatabase, true);
    Select(2, anna->ID);
    LetQueuedStepsRun();
    EXPECT_FALSE(ctrl->SearchRunning());
    EXPECT_FALSE(form->SearchPanel->StopSearchButton->isEnabled());
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Juni", "Mai"}));
}

// Narrowing the shown results keeps the matching rows in their order in one
// pass, and the selected row stays selected.
TEST_F(ManyTestsSearchTest, NarrowingKeepsTheOrderAndTheSelection) {
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!ctrl->SearchRunning(), 60000);
    const int chosenId = 1000 + 1000 * ctrl->ListModel().Item(0).OwnerID + 150;  // a "Test 150"
    ASSERT_GE(ctrl->ListModel().FindItem(3, chosenId), 0);
    SelectRow(ctrl->ListModel().FindItem(3, chosenId));
    form->SearchPanel->SearchOptionsRadioGroup->button(1)->click();  // "Nur Durchsuchen"
    form->SearchPanel->SearchNameEdit->setText(QStringLiteral("Test 15"));
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    EXPECT_EQ(Rows(), kPersons * 11);  // Test 15 and Test 150 to 159
    EXPECT_EQ(form->ContentsDetailsView->model()->rowCount(), kPersons * 11);
    const int selected = ctrl->SelectedRow();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(ctrl->ListModel().Item(selected).ID, chosenId);
    const auto& items = ctrl->ListModel().Items();
    for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(CompareText(items[i - 1].Caption, items[i].Caption), 0);
}

namespace {

// A label reads whole where it stands: its text fits its width (a wrapped
// text word by word, with the height its lines need) and the label lies
// within the part of the column that is on screen.
::testing::AssertionResult ShownWhole(const QLabel* label, const QWidget* column) {
    const QString text = label->text();
    if (!label->isVisible()) return ::testing::AssertionFailure() << text.toStdString() << ": not shown";
    const QFontMetrics fm = label->fontMetrics();
    const int room = label->contentsRect().width();
    QStringList lines = label->wordWrap() ? text.split(' ') : QStringList{text};
    for (const QString& line : lines)
        if (fm.horizontalAdvance(line) > room)
            return ::testing::AssertionFailure() << text.toStdString() << ": \"" << line.toStdString() << "\" needs "
                                                 << fm.horizontalAdvance(line) << " px of " << room;
    if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
        return ::testing::AssertionFailure() << text.toStdString() << ": lines cut off below";
    const QRect shown(label->mapTo(column, QPoint(0, 0)), label->size());
    if (shown.left() < 0 || shown.right() >= column->width())
        return ::testing::AssertionFailure() << text.toStdString() << ": stands at " << shown.left() << ".."
                                             << shown.right() << " of a column " << column->width() << " wide";
    return ::testing::AssertionSuccess();
}

}  // namespace

// Every test found put into the basket again and again, to over a million
// entries: the basket's count reads whole in its panel, and so do the
// counts of the database, a group and a person at a million.
TEST_F(ManyTestsSearchTest, CountsReadWholeUpToAMillion) {
    QAction* allIn = nullptr;
    for (QAction* a : form->TestPopupMenu->actions())
        if (a->text() == QStringLiteral("Alle in den Sammeltopf legen")) allIn = a;
    ASSERT_NE(allIn, nullptr);
    const QWidget* column = qobject_cast<QScrollArea*>(form->InfoViewScrollBox)->viewport();
    int inBasket = 0;
    for (const int wanted : {kTests, 9 * kTests, 84 * kTests}) {  // 12000, 108000, 1008000
        SCOPED_TRACE(wanted);
        ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeSearch, true);
        QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ctrl->SearchRunning(), 60000);
        ASSERT_EQ(Rows(), kTests);
        SelectRow(0);
        for (; inBasket < wanted; inBasket += kTests) allIn->trigger();
        // Only persons shown: the list stays short, the count is the basket's.
        form->ContainerPanel->ContainerNodesRadioGroup->button(2)->click();
        ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true);
        LayoutAndPaint();
        EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: %1").arg(wanted));
        EXPECT_TRUE(ShownWhole(form->ObjectsInContainerLabel, column));
        if (qEnvironmentVariableIsSet("NIMBARA_SCREENSHOT_DIR"))  // for a look
            form->grab().save(qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR") + QString("/basket-%1.png").arg(wanted));
        form->ContainerPanel->ContainerNodesRadioGroup->button(0)->click();
    }

    CKyrBrowserInfo info;
    info.GroupCount = info.PersonCount = info.TestCount = info.GroupsPersonCount = info.GroupsTestCount =
        info.PersonsTestCount = "1000000";
    info.ObjectsInContainer = "Objekte im Sammeltopf: 1000000";
    const struct {
        int kind;
        std::vector<QLabel*> counts;
    } panels[] = {{0, {form->GroupCountLabel, form->PersonCountLabel, form->TestCountLabel}},
                  {1, {form->GroupsPersonCountLabel, form->GroupsTestCountLabel}},
                  {2, {form->PersonsTestCountLabel}},
                  {-2, {form->ObjectsInContainerLabel}}};
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.kind);
        info.InfoPanelKind = panel.kind;
        form->ShowInfo(info);
        LayoutAndPaint();
        for (QLabel* count : panel.counts) EXPECT_TRUE(ShownWhole(count, column));
    }
}
