// Under a real X server (Xvfb): the browser on the fixture database, dragged
// with the mouse by xdotool, and a screenshot of the window for the record.
#include "BrowserFixture.h"

#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"

#include <QMainWindow>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

class BrowserXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        BrowserTest::SetUp();
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Nimbara"));
        form = new TBaseDBBrowserForm(ctrl.get(), window.get());
        window->setCentralWidget(form);
        window->setGeometry(40, 40, 1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QTest::qWait(200);
    }
    void TearDown() override {
        window.reset();
        if (ctrl) BrowserTest::TearDown();
    }
    QPoint Global(int kind, int id) {
        const QRect r = form->TreeView->visualRect(Node(kind, id)->index());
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

    std::unique_ptr<QMainWindow> window;
    TBaseDBBrowserForm* form = nullptr;
};

QStringList Point(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

}  // namespace

TEST_F(BrowserXvfbTest, ARealMouseDragMovesAPersonToAnotherGroup) {
    Select(2, tom->ID);  // something to show in the screenshot
    const QPoint from = Global(2, anna->ID);
    const QPoint to = Global(1, back->ID);
    const int annaId = anna->ID;
    Xdotool(QStringList{"mousemove", "--sync"} + Point(from) +
            QStringList{"mousedown", "1", "sleep", "0.3", "mousemove"} + Point(from + QPoint(0, 12)) +
            QStringList{"sleep", "0.2", "mousemove"} + Point(to + QPoint(0, 1)) +
            QStringList{"sleep", "0.2", "mousemove"} + Point(to) + QStringList{"sleep", "0.4", "mouseup", "1"});
    for (int i = 0; i < 200 && data->FindPerson(annaId)->Group != back; ++i) QTest::qWait(25);
    ASSERT_FALSE(messages.recorder->texts.empty());
    EXPECT_EQ(messages.recorder->texts[0],
              "Person wirklich 'Berg Anna' aus der Gruppe entfernen? 'Yoga' zur Gruppe hinzufügen? 'Rücken'");
    EXPECT_EQ(data->FindPerson(annaId)->Group, back);
    EXPECT_EQ(Peer().Query("SELECT GroupID FROM Persons WHERE ID = " + std::to_string(annaId)),
              std::to_string(back->ID));
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva", "Berg Anna"}));

    Select(2, anna->ID);
    QTest::qWait(100);
    const QString shot = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/browser.png";
    EXPECT_TRUE(window->grab().save(shot));
}
