// Under a real X server of a laptop's 1366 x 768 pixels, the main window
// filling the screen: the list's "Besitzer" column shows a long group name and
// a long person name whole, since "Name" has room to spare. Pictures of the
// list stay for a look (scripts/screenshot.sh --list).
#include "BrowserFixture.h"

#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TMainForm.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "support/StateWait.h"

#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <QTreeView>

namespace {

constexpr const char* kLongGroup = "Rückenfit Montag Abendkurs 18:30 Uhr";

class BrowserLaptopXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768)) GTEST_SKIP() << "needs a 1366 x 768 screen";
        BrowserTest::SetUp();  // the fixture file, closed again below
        yoga->SetName(kLongGroup);
        ASSERT_TRUE(data->UpdateGroup(*yoga));
        CKyrPerson* hans = Person(yoga, "Müller-Lüdenscheidt", "Hans-Joachim");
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
