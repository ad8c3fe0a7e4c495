// Under a real X server (Xvfb): the main window on the fixture database, a
// person dragged with the real mouse pointer (xdotool) onto another group, and a
// screenshot of the window.
#include "BrowserFixture.h"

#include "app/AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TMainForm.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

namespace {

class BrowserXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        BrowserTest::SetUp();  // the fixture file, closed again below
        annaId = anna->ID;
        yogaId = yoga->ID;
        backId = back->ID;
        ctrl.reset();
        data.reset();
        TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + File() + "\n");
        settings = MakeSettings(dir);
        window = std::make_unique<TMainForm>(*settings, passwords);
        ASSERT_FALSE(window->IsTerminated());
        browser = window->MainCtrl()->GetBrowserCtrl();
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
        window->setGeometry(30, 30, 1100, 720);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QTest::qWait(200);
    }
    void TearDown() override { window.reset(); }

    CKyrBDataManager* Data() { return window->MainCtrl()->GetDataManager(); }
    QStandardItem* MainNode(int kind, int id) { return browser->TreeModel().FindTreeNode(kind, id); }
    QPoint Global(int kind, int id) {
        const QRect r = form->TreeView->visualRect(MainNode(kind, id)->index());
        return form->TreeView->viewport()->mapToGlobal(r.center());
    }
    // Runs xdotool while the program keeps handling its events (the drag has
    // its own event loop).
    void Xdotool(const QStringList& args) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(xdotool.waitForStarted());
        for (int i = 0; i < 400 && xdotool.state() != QProcess::NotRunning; ++i) QTest::qWait(25);
        EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    int annaId = 0, yogaId = 0, backId = 0;
    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
    CKyrBDBBrowserCtrl* browser = nullptr;
    TBaseDBBrowserForm* form = nullptr;
};

QStringList Point(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

}  // namespace

TEST_F(BrowserXvfbTest, ARealMouseDragMovesAPersonToAnotherGroup) {
    form->TreeView->expandAll();  // as the user opens the groups
    QTest::qWait(100);
    const QPoint from = Global(2, annaId);
    const QPoint to = Global(1, backId);
    Xdotool(QStringList{"mousemove", "--sync"} + Point(from) +
            QStringList{"mousedown", "1", "sleep", "0.3", "mousemove"} + Point(from + QPoint(0, 12)) +
            QStringList{"sleep", "0.2", "mousemove"} + Point(to + QPoint(0, 1)) +
            QStringList{"sleep", "0.2", "mousemove"} + Point(to) + QStringList{"sleep", "0.4", "mouseup", "1"});
    for (int i = 0; i < 200 && Data()->FindPerson(annaId)->GroupID != backId; ++i) QTest::qWait(25);
    ASSERT_FALSE(messages.recorder->texts.empty());
    EXPECT_EQ(messages.recorder->texts[0],
              "Person wirklich 'Berg Anna' aus der Gruppe entfernen? 'Yoga' zur Gruppe hinzufügen? 'Rücken'");
    EXPECT_EQ(Data()->FindPerson(annaId)->Group, Data()->FindGroup(backId));
    EXPECT_EQ(Peer().Query("SELECT GroupID FROM Persons WHERE ID = " + std::to_string(annaId)), std::to_string(backId));
    EXPECT_EQ(Children(MainNode(1, backId)), (std::vector<std::string>{"Weber Eva", "Berg Anna"}));
    EXPECT_EQ(Children(MainNode(1, yogaId)), std::vector<std::string>{"Adler Tom"});

    // The commands follow the selection.
    browser->SelectTreeNode(browser->TreeModel().RootNode()->index());
    EXPECT_FALSE(window->DeleteToolButton->isEnabled());
    EXPECT_TRUE(window->DeleteToolButton->isDown());
    EXPECT_FALSE(window->RemovePersonItem->isEnabled());
    browser->SelectTreeNode(MainNode(1, yogaId)->index());
    EXPECT_TRUE(window->RemoveGroupItem->isEnabled());
    EXPECT_TRUE(window->AddPersonItem->isEnabled());

    // The picture: the main window with Anna Berg's tests listed.
    browser->SelectTreeNode(MainNode(2, annaId)->index());
    EXPECT_TRUE(window->DeleteToolButton->isEnabled());
    EXPECT_TRUE(window->RemovePersonItem->isEnabled());
    EXPECT_FALSE(window->RemoveGroupItem->isEnabled());
    QTest::qWait(200);
    const QString shot = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/mainwindow-browser.png";
    EXPECT_TRUE(window->grab().save(shot));
}
