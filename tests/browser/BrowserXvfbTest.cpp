// Under a real X server (Xvfb): the main window on the fixture database, a
// person dragged with the real mouse pointer (xdotool) onto another group, a
// column header clicked, a German question answered, the settings dialog and
// the password form, with pictures of each (scripts/screenshot.sh --scenes).
#include "BrowserFixture.h"

#include "app/AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/NimbaraApplication.h"
#include "app/QtMessageBox.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainForm.h"
#include "app/TNewPasswordForm.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

namespace {

QStringList Point(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

class BrowserXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        static const bool german = NimbaraApplication::InstallGermanTranslations(*qApp);
        ASSERT_TRUE(german) << "Qt's German translations (qt6-translations-l10n) are missing";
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
    // A click at the point; the pointer first moves there (by at least a pixel,
    // since xdotool's --sync waits for a movement).
    void Click(const QPoint& global) {
        const QPoint before = global + QPoint(0, ++clicks % 2 ? 1 : -1);
        Xdotool(QStringList{"mousemove", "--sync"} + Point(before) + QStringList{"mousemove", "--sync"} + Point(global) +
                QStringList{"click", "1"});
    }
    int clicks = 0;
    static QString Shot(const char* name) {
        return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/" + name;
    }

    int annaId = 0, yogaId = 0, backId = 0;
    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
    CKyrBDBBrowserCtrl* browser = nullptr;
    TBaseDBBrowserForm* form = nullptr;
};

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

// A real click on a column header sorts by it; a second click reverses.
TEST_F(BrowserXvfbTest, ARealClickOnAHeaderSortsTheList) {
    browser->SelectTreeNode(MainNode(1, yogaId)->index());
    QTest::qWait(100);
    QHeaderView* header = form->ContentsDetailsView->header();
    const auto at = [header](int column) {
        return header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column) + 30, header->height() / 2));
    };
    auto captions = [this] {
        std::vector<std::string> out;
        for (const auto& item : browser->ListModel().Items()) out.push_back(item.Caption);
        return out;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"Adler Tom", "Berg Anna"}));
    Click(at(0));
    QTest::qWait(100);
    EXPECT_EQ(browser->ListModel().SortState().SortDescending, 1);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    Click(at(3));
    QTest::qWait(100);
    EXPECT_EQ(browser->ListModel().SortState().SortColumn, 3);
    Click(at(0));
    QTest::qWait(200);
    EXPECT_EQ(browser->ListModel().SortState().SortColumn, 0);
    EXPECT_EQ(browser->ListModel().SortState().SortDescending, 0);
    Click(at(0));
    QTest::qWait(300);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    EXPECT_TRUE(window->grab().save(Shot("sorted-list.png")));
}

// The delete question in German, the long name wrapped, not cut; answered
// with a real click on "Nein".
TEST_F(BrowserXvfbTest, TheDeleteQuestionIsGermanAndShowsTheWholeName) {
    CKyrPerson* person = Data()->FindPerson(annaId);
    person->SetFirstName("Annabellamaximilianefriederikekonstanzewilhelminatheodorajosephinecharlotte "
                         "Elisabeth-Margarethe-Henriette-Karoline-Luise-Auguste");
    ASSERT_TRUE(Data()->UpdatePerson(*person));
    browser->OnPersonUpdated(*person);
    browser->SelectTreeNode(MainNode(2, annaId)->index());
    QTest::qWait(100);
    platform::SetMessageBoxService(std::make_shared<QtMessageBox>());
    QStringList buttons;
    bool wholeNameShown = false;
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        wholeNameShown = label && label->text().contains(QString::fromStdString(person->FirstName)) &&
                         label->heightForWidth(label->width()) <= label->height() &&
                         box->frameGeometry().right() <= QGuiApplication::primaryScreen()->geometry().right() &&
                         label->geometry().right() <= box->width();
        QTest::qWait(200);
        EXPECT_TRUE(box->grab().save(Shot("question-yes-no.png")));
        Click(box->button(QMessageBox::No)->mapToGlobal(box->button(QMessageBox::No)->rect().center()));
    });
    browser->DeleteSelected();
    platform::SetMessageBoxService(messages.recorder);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
    EXPECT_TRUE(wholeNameShown);
    EXPECT_NE(Data()->FindPerson(annaId), nullptr);  // No deletes nothing
}

// The settings dialog at its own size shows every page's title.
TEST_F(BrowserXvfbTest, TheSettingsDialogShowsEveryPage) {
    TDBSettingsForm dialog(*settings, Data()->GetDatabase(), passwords, window.get(),
                           [](bool) { return std::vector<std::string>{"/dev/ttyUSB0"}; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(200);
    const QRect room = dialog.PageList->viewport()->rect();
    for (int i = 0; i < dialog.PageList->count(); ++i)
        EXPECT_TRUE(room.contains(dialog.PageList->visualItemRect(dialog.PageList->item(i))))
            << dialog.PageList->item(i)->text().toStdString();
    EXPECT_TRUE(dialog.NoEncRadioButton->isChecked());  // the fixture's file is plain
    EXPECT_TRUE(dialog.grab().save(Shot("settings-dialog.png")));
    dialog.PageControl1->setCurrentIndex(7);
    QTest::qWait(100);
    EXPECT_TRUE(dialog.grab().save(Shot("settings-encryption.png")));
}

// The window manager is told that the password form can only be moved.
TEST_F(BrowserXvfbTest, ThePasswordFormAnnouncesNoWindowButtons) {
    if (QStandardPaths::findExecutable("xprop").isEmpty()) GTEST_SKIP() << "needs xprop";
    TNewPasswordForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-id", QString::number(dialog.winId()), "_MOTIF_WM_HINTS"});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    // flags (functions, decorations), functions: move only, decorations: border and title
    EXPECT_EQ(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(),
              QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa, 0x0, 0x0"));
}
