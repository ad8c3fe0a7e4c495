// Under a real X server of a laptop's 1366 x 768 pixels, the main window
// filling the screen: the list's "Besitzer" column shows a long group name and
// a long person name whole, since "Name" has room to spare; the info column
// beside the list keeps every label, count and button inside it, whatever
// the length of a person's e-mail address. Pictures of the list stay for a
// look (scripts/screenshot.sh --list).
#include "BrowserFixture.h"

#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TMainForm.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "support/StateWait.h"
#include "widgets/ElidedLabel.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QTreeView>

namespace {

constexpr const char* kLongGroup = "Rückenfit Montag Abendkurs 18:30 Uhr";
// 60 characters, no blank to break the line at.
constexpr const char* kLongEmail = "hans-joachim.mueller-luedenscheidt@fitnessstudio-example.de";

class BrowserLaptopXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768)) GTEST_SKIP() << "needs a 1366 x 768 screen";
        BrowserTest::SetUp();  // the fixture file, closed again below
        yoga->SetName(kLongGroup);
        ASSERT_TRUE(data->UpdateGroup(*yoga));
        CKyrPerson* hans = Person(yoga, "Müller-Lüdenscheidt", "Hans-Joachim");
        hans->SetEMail(kLongEmail);
        ASSERT_TRUE(data->UpdatePerson(*hans));
        Test(hans, "HM 12.03.2025 - 1", platform::EncodeDateTime(2025, 3, 12, 9, 0, 0));
        yogaId = yoga->ID;
        hansId = hans->ID;
        ctrl.reset();
        data.reset();
        window = ShowMainWindow(dir, File(), settings, passwords, {0, 0, 1366, 768});
        ASSERT_NE(window, nullptr);
        window->showMaximized();
        browser = window->MainCtrl()->GetBrowserCtrl();
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
        LayoutAndPaint();
    }
    void TearDown() override { window.reset(); }

    // A real click on the node in the tree.
    void ClickNode(int kind, int id) {
        const QModelIndex node = browser->TreeModel().FindTreeNode(kind, id)->index();
        form->TreeView->expand(node.parent());
        form->TreeView->scrollTo(node);
        QTest::mouseClick(form->TreeView->viewport(), Qt::LeftButton, {}, form->TreeView->visualRect(node).center());
        LayoutAndPaint();
    }
    // Each column of the list is at least as wide as its widest text needs.
    void ExpectOwnersWhole(const char* owner) {
        QTreeView* list = form->ContentsDetailsView;
        QHeaderView* header = list->header();
        ASSERT_GT(list->model()->rowCount(), 0);
        const int needed = list->fontMetrics().horizontalAdvance(QString::fromUtf8(owner));
        EXPECT_GT(header->sectionSize(1), needed) << "Besitzer: " << header->sectionSize(1);
        const QAbstractItemView* view = list;  // the tree view hides its measure
        for (int c = 0; c < header->count(); ++c) EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c)) << c;
    }
    // Every widget shown in the info column lies inside the column's visible
    // width, and no button or count is narrower than its text needs.
    void ExpectInsideInfoColumn(QWidget* panel) {
        QWidget* viewport = InfoColumn()->viewport();
        ASSERT_TRUE(panel->isVisible());
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
            EXPECT_LE(r.right(), viewport->width() - 1)
                << w->objectName().toStdString() << " " << w->metaObject()->className();
            if (qobject_cast<QPushButton*>(w)) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            }
        }
    }
    QScrollArea* InfoColumn() { return qobject_cast<QScrollArea*>(form->InfoViewScrollBox); }
    static QString Shot(const char* name) {
        return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/" + name;
    }

    int yogaId = 0, hansId = 0;
    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
    CKyrBDBBrowserCtrl* browser = nullptr;
    TBaseDBBrowserForm* form = nullptr;
};

}  // namespace

TEST_F(BrowserLaptopXvfbTest, BesitzerShowsLongNamesWhole) {
    ClickNode(1, yogaId);  // the group's persons, owned by the group
    ASSERT_EQ(browser->ListModel().Item(0).Owner, kLongGroup);
    ExpectOwnersWhole(kLongGroup);
    EXPECT_TRUE(window->grab().save(Shot("laptop-browser-group-list.png")));
    ClickNode(2, hansId);  // his test, owned by him
    ExpectOwnersWhole("Müller-Lüdenscheidt Hans-Joachim");
    EXPECT_TRUE(window->grab().save(Shot("laptop-browser-test-list.png")));
}

// A person's e-mail address of 60 characters: the test count and the buttons
// stay whole in the column, the address is shortened within it and shown
// whole as its tooltip.
TEST_F(BrowserLaptopXvfbTest, LongEmailLeavesCountAndButtonsWhole) {
    ClickNode(2, hansId);
    ASSERT_EQ(browser->InfoPanelKind(), 2);
    ExpectInsideInfoColumn(form->PersonViewPanel);
    QLabel* count = form->PersonsTestCountLabel;
    EXPECT_EQ(count->text(), "1");
    EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
    for (QPushButton* b : {form->EditPersonButton, form->RemovePersonButton, form->ViewAllButton})
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
    EXPECT_EQ(form->PersonEmailLabel->toolTip(), kLongEmail);
    EXPECT_EQ(InfoColumn()->horizontalScrollBar()->maximum(), 0);  // nothing hidden to the right
    EXPECT_TRUE(window->grab().save(Shot("laptop-browser-long-email.png")));

    // The other panels of the column, with long names in them.
    ClickNode(1, yogaId);
    ExpectInsideInfoColumn(form->GroupViewPanel);
    ClickNode(0, -1);
    ExpectInsideInfoColumn(form->DatabaseViewPanel);
}
