// Under a real X server (Xvfb): the main window on the fixture database, a
// person dragged with the real mouse pointer (xdotool) onto another group, a
// column header clicked, a German question answered, the settings dialog and
// the password form, the basket and a search, with pictures of each
// (scripts/screenshot.sh --scenes).
#include "BrowserFixture.h"

#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/NimbaraApplication.h"
#include "app/QtMessageBox.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainForm.h"
#include "app/TNewPasswordForm.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TContainerPanel.h"
#include "browser/TSearchPanel.h"
#include "support/ModalAnswer.h"
#include "support/Xdotool.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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

// The main window on the fixture database under a real X server. The fixture's own controller and
// data are released once the ids are saved, so every later lookup goes through the window's
// controller and Data().
class BrowserXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        // Both the xcb platform and xdotool on the PATH are needed. Without either, the test is
        // skipped before any window exists, and TearDown then only resets an empty pointer.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        // The function-local static installs the German translations once per process, however
        // many tests run. The "&Ja" and "&Nein" buttons of the delete question depend on them.
        static const bool german = NimbaraApplication::InstallGermanTranslations(*qApp);
        ASSERT_TRUE(german) << "Qt's German translations (qt6-translations-l10n) are missing";
        BrowserTest::SetUp();  // the fixture file, closed again below
        // Only the plain ids are kept past the reset below. Persons and groups are looked up again
        // through Data() with them.
        annaId = anna->ID;
        yogaId = yoga->ID;
        backId = back->ID;
        ctrl.reset();
        data.reset();
        // A fixed place and size on the screen, so the global points computed for xdotool land on
        // the intended widgets.
        window = ShowMainWindow(dir, File(), settings, passwords, {30, 30, 1100, 720});
        ASSERT_NE(window, nullptr);
        browser = window->MainCtrl()->GetBrowserCtrl();
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
        LayoutAndPaint();
    }
    void TearDown() override { window.reset(); }

    // The window's data manager. The fixture's own data was reset in SetUp.
    CKyrBDataManager* Data() { return window->MainCtrl()->GetDataManager(); }
    QStandardItem* MainNode(int kind, int id) { return browser->TreeModel().FindTreeNode(kind, id); }
    // Screen coordinates of a tree node's centre, as xdotool needs them. The node should be
    // visible in the tree for the point to hit it.
    QPoint Global(int kind, int id) {
        const QRect r = form->TreeView->visualRect(MainNode(kind, id)->index());
        return form->TreeView->viewport()->mapToGlobal(r.center());
    }
    // The picture path goes into NIMBARA_SCREENSHOT_DIR, or the temporary directory when that
    // variable is unset.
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
    LayoutAndPaint();
    const QPoint from = Global(2, annaId);
    const QPoint to = Global(1, backId);
    // The button is pressed on Anna, then the pointer moves 12 pixels down, past Qt's default
    // start distance of 10 pixels, so a drag begins. It then moves one pixel off the target and
    // onto it, so the target sees a move before the release. The sleeps keep the X events apart.
    Xdotool(QStringList{"mousemove", "--sync"} + XPoint(from) +
            QStringList{"mousedown", "1", "sleep", "0.3", "mousemove"} + XPoint(from + QPoint(0, 12)) +
            QStringList{"sleep", "0.2", "mousemove"} + XPoint(to + QPoint(0, 1)) +
            QStringList{"sleep", "0.2", "mousemove"} + XPoint(to) + QStringList{"sleep", "0.4", "mouseup", "1"});
    // The drop reaches the application through the X server, so the test polls until the person's
    // group changes instead of checking at once.
    EXPECT_TRUE(WaitUntil([&] { return Data()->FindPerson(annaId)->GroupID == backId; }));
    ASSERT_FALSE(messages.recorder->texts.empty());
    EXPECT_EQ(messages.recorder->texts[0],
              "Person wirklich 'Berg Anna' aus der Gruppe entfernen? 'Yoga' zur Gruppe hinzufügen? 'Rücken'");
    EXPECT_EQ(Data()->FindPerson(annaId)->Group, Data()->FindGroup(backId));
    // Besides the objects in memory, the stored GroupID column of Anna's row is checked.
    EXPECT_EQ(Peer().Query("SELECT GroupID FROM Persons WHERE ID = " + std::to_string(annaId)), std::to_string(backId));
    // Anna is added after Eva Weber under "Rücken". "Yoga" keeps only Tom Adler.
    EXPECT_EQ(Children(MainNode(1, backId)), (std::vector<std::string>{"Weber Eva", "Berg Anna"}));
    EXPECT_EQ(Children(MainNode(1, yogaId)), std::vector<std::string>{"Adler Tom"});

    // The commands follow the selection.
    browser->SelectTreeNode(browser->TreeModel().RootNode()->index());
    EXPECT_FALSE(window->DeleteToolButton->isEnabled());
    EXPECT_TRUE(window->DeleteToolButton->isDown());
    EXPECT_FALSE(window->RemovePersonItem->isEnabled());
    // A selected group enables removing it and adding a person to it.
    browser->SelectTreeNode(MainNode(1, yogaId)->index());
    EXPECT_TRUE(window->RemoveGroupItem->isEnabled());
    EXPECT_TRUE(window->AddPersonItem->isEnabled());

    // The picture: the main window with Anna Berg's tests listed.
    browser->SelectTreeNode(MainNode(2, annaId)->index());
    // A selected person enables delete and person removal, but not group removal.
    EXPECT_TRUE(window->DeleteToolButton->isEnabled());
    EXPECT_TRUE(window->RemovePersonItem->isEnabled());
    EXPECT_FALSE(window->RemoveGroupItem->isEnabled());
    LayoutAndPaint();
    const QString shot = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/mainwindow-browser.png";
    EXPECT_TRUE(window->grab().save(shot));
}

// A real click on a column header sorts by it; a second click reverses.
TEST_F(BrowserXvfbTest, ARealClickOnAHeaderSortsTheList) {
    browser->SelectTreeNode(MainNode(1, yogaId)->index());
    LayoutAndPaint();
    QHeaderView* header = form->ContentsDetailsView->header();
    // 30 pixels into the section and halfway down the header, so the click lands on the section
    // and not on its resize border.
    const auto at = [header](int column) {
        return header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column) + 30, header->height() / 2));
    };
    auto captions = [this] {
        std::vector<std::string> out;
        for (const auto& item : browser->ListModel().Items()) out.push_back(item.Caption);
        return out;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"Adler Tom", "Berg Anna"}));
    // Waits for the model's sort state, not the header, since the click arrives asynchronously
    // through the X server.
    const auto sorted = [this](int column, int descending) {
        return WaitUntil([this, column, descending] {
            return browser->ListModel().SortState().SortColumn == column &&
                   browser->ListModel().SortState().SortDescending == descending;
        });
    };
    // Column 0 is already the ascending sort column, so this first click reverses it: "Berg Anna"
    // before "Adler Tom".
    XClick(at(0));
    EXPECT_TRUE(sorted(0, 1));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    // A click on another column always starts ascending.
    XClick(at(3));
    EXPECT_TRUE(sorted(3, 0));
    XClick(at(0));
    EXPECT_TRUE(sorted(0, 0));
    XClick(at(0));  // however soon after the first: a double click reverses too
    EXPECT_TRUE(sorted(0, 1));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    LayoutAndPaint();
    EXPECT_TRUE(window->grab().save(Shot("sorted-list.png")));
}

// The delete question in German, the long name wrapped, not cut; answered
// with a real click on "Nein".
TEST_F(BrowserXvfbTest, TheDeleteQuestionIsGermanAndShowsTheWholeName) {
    // A first name far wider than one line of a message box, to check that the question wraps it
    // instead of cutting it.
    CKyrPerson* person = Data()->FindPerson(annaId);
    person->SetFirstName("Annabellamaximilianefriederikekonstanzewilhelminatheodorajosephinecharlotte "
                         "Elisabeth-Margarethe-Henriette-Karoline-Luise-Auguste");
    ASSERT_TRUE(Data()->UpdatePerson(*person));
    // Tells the browser about the new name before the node is selected, so the question uses it.
    browser->OnPersonUpdated(*person);
    browser->SelectTreeNode(MainNode(2, annaId)->index());
    // The real Qt message box replaces the recorder only for this question. The recorder is put
    // back once DeleteSelected returns.
    platform::SetMessageBoxService(std::make_shared<QtMessageBox>());
    QStringList buttons;
    bool wholeNameShown = false;
    // The handler runs once the modal box is shown. DeleteSelected does not return before the
    // click on "Nein" closes the box.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        LayoutAndPaint();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // The name counts as shown whole only if the label contains it, the label is at least as
        // tall as its text needs at its width, the box ends within the screen, and the label ends
        // within the box.
        wholeNameShown = label && label->text().contains(QString::fromStdString(person->FirstName)) &&
                         label->heightForWidth(label->width()) <= label->height() &&
                         box->frameGeometry().right() <= QGuiApplication::primaryScreen()->geometry().right() &&
                         label->geometry().right() <= box->width();
        EXPECT_TRUE(box->grab().save(Shot("question-yes-no.png")));
        XClick(box->button(QMessageBox::No)->mapToGlobal(box->button(QMessageBox::No)->rect().center()));
    });
    browser->DeleteSelected();
    platform::SetMessageBoxService(messages.recorder);
    // Sorted, since the order of a message box's buttons depends on the platform's button layout.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
    EXPECT_TRUE(wholeNameShown);
    EXPECT_NE(Data()->FindPerson(annaId), nullptr);  // No deletes nothing
}

// The settings dialog at its own size shows every page's title.
TEST_F(BrowserXvfbTest, TheSettingsDialogShowsEveryPage) {
    // The callback answers one fixed device path whatever its flag, so the dialog does not depend
    // on the machine's devices.
    TDBSettingsForm dialog(*settings, Data()->GetDatabase(), passwords, window.get(),
                           [](bool) { return std::vector<std::string>{"/dev/ttyUSB0"}; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    LayoutAndPaint();
    // Every page title must lie whole inside the list's viewport, neither cut off nor scrolled
    // away.
    const QRect room = dialog.PageList->viewport()->rect();
    for (int i = 0; i < dialog.PageList->count(); ++i)
        EXPECT_TRUE(room.contains(dialog.PageList->visualItemRect(dialog.PageList->item(i))))
            << dialog.PageList->item(i)->text().toStdString();
    EXPECT_TRUE(dialog.NoEncRadioButton->isChecked());  // the fixture's file is plain
    EXPECT_TRUE(dialog.grab().save(Shot("settings-dialog.png")));
    // The page at index 7 is the one saved as the encryption picture.
    dialog.PageControl1->setCurrentIndex(7);
    LayoutAndPaint();
    EXPECT_TRUE(dialog.grab().save(Shot("settings-encryption.png")));
}

// The window manager is told that the password form can only be moved.
TEST_F(BrowserXvfbTest, ThePasswordFormAnnouncesNoWindowButtons) {
    if (QStandardPaths::findExecutable("xprop").isEmpty()) GTEST_SKIP() << "needs xprop";
    TNewPasswordForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QProcess xprop;
    // xprop reads the dialog's _MOTIF_WM_HINTS property through the native window id. The dialog
    // must already be shown for that id to be mapped.
    xprop.start(QStringLiteral("xprop"), {"-id", QString::number(dialog.winId()), "_MOTIF_WM_HINTS"});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    // flags (functions, decorations), functions: move only, decorations: border and title
    EXPECT_EQ(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(),
              QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa, 0x0, 0x0"));
}

namespace {

// Returns the first action whose text equals `text` exactly, ampersands included, or nullptr.
QAction* ActionOf(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text)) return a;
    return nullptr;
}

}  // namespace

// The basket filled from the list's menus (one chosen with a real right click),
// shown with a real click on "Sammeltopf"; then a search typed and started
// with the real keyboard and mouse. Pictures of both.
TEST_F(BrowserXvfbTest, TheBasketAndTheSearchAreFilledWithTheRealMouse) {
    const auto center = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };
    // The screen point at the centre of the first column of list row `r`.
    const auto row = [this](int r) {
        const QRect rect = form->ContentsDetailsView->visualRect(browser->ListModel().index(r, 0));
        return form->ContentsDetailsView->viewport()->mapToGlobal(rect.center());
    };
    browser->SelectTreeNode(MainNode(2, annaId)->index());
    LayoutAndPaint();
    XClick(row(0));
    // A click on the first of Anna's tests selects a test, selection kind 3.
    ASSERT_TRUE(WaitUntil([this] { return browser->GetSelectionKind() == 3; }));
    // The pointer is moved and synced one pixel aside before the right click, so the context menu
    // opens over the selected row.
    Xdotool(QStringList{"mousemove", "--sync"} + XPoint(row(0) + QPoint(1, 0)) + QStringList{"click", "3"});
    ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, form->TestPopupMenu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* all = ActionOf(menu, "Alle in den Sammeltopf legen");
    ASSERT_NE(all, nullptr);
    XClick(menu->mapToGlobal(menu->actionGeometry(all).center()));
    // All of Anna's tests go into the basket, two of them.
    EXPECT_TRUE(WaitUntil([this] { return browser->GetContainerCount() == 2; }));

    browser->SelectTreeNode(browser->TreeModel().RootNode()->index());
    LayoutAndPaint();
    // With the root selected, the list shows the groups, and FindItem gives the row of "Rücken".
    XClick(row(browser->ListModel().FindItem(1, backId)));
    ASSERT_TRUE(WaitUntil([this] { return browser->GetSelectionKind() == 1; }));
    ActionOf(form->GroupPopupMenu, "In den Sammeltopf legen")->trigger();
    // Both triggers add the group, so the basket holds 4 objects, one of them twice.
    ActionOf(form->GroupPopupMenu, "In den Sammeltopf legen")->trigger();  // twice: a duplicate

    XClick(center(window->ContainerToolButton));
    EXPECT_TRUE(WaitUntil([this] { return form->ContainerPanel->isVisible(); }));
    EXPECT_EQ(browser->ListModel().rowCount(), 4);
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 4"));
    LayoutAndPaint();
    EXPECT_TRUE(window->grab().save(Shot("basket.png")));
    // Removing the duplicate leaves 3 objects, which the label follows.
    XClick(center(form->RemoveDuplicatesButton));
    EXPECT_TRUE(WaitUntil([this] { return browser->ListModel().rowCount() == 3; }));
    EXPECT_EQ(form->ObjectsInContainerLabel->text(), QStringLiteral("Objekte im Sammeltopf: 3"));

    XClick(center(window->SearchToolButton));
    ASSERT_TRUE(WaitUntil([this] { return form->SearchPanel->isVisible(); }));
    LayoutAndPaint();
    XClick(center(form->SearchPanel->SearchNameEdit));
    // 50 milliseconds between keys, so each typed character reaches the field.
    Xdotool({"type", "--delay", "50", "ber"});
    XClick(center(form->SearchPanel->SerchStringOptionsRadioGroup->button(1)));  // "Enthält das Obige"
    XClick(center(form->SearchPanel->SearchNowButton));
    // Sorted, so the check does not depend on the order of the search results.
    const auto found = [this] {
        std::vector<std::string> captions;
        for (const auto& item : browser->ListModel().Items()) captions.push_back(item.Caption);
        std::sort(captions.begin(), captions.end());
        return captions;
    };
    const std::vector<std::string> expected{"Berg Anna", "Weber Eva"};
    EXPECT_TRUE(WaitUntil([&] { return found() == expected; }));
    // Checked again after the wait, so a failure prints the list actually found.
    EXPECT_EQ(found(), expected);
    EXPECT_TRUE(form->SearchResultScrollBox->isVisible());
    LayoutAndPaint();
    EXPECT_TRUE(window->grab().save(Shot("search-result.png")));
}
