// Under a real X server at 1366x768, the main window maximised, with real
// clicks (xdotool): a person clicked in the list after the settings dialog
// can be measured, and a birth year pasted with the middle button arrives as
// pasted while text that is no date is refused through the menu's
// "Einfügen". The date field is pictured after each paste.
#include "AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/NimbaraApplication.h"
#include "app/QtMessageBox.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainForm.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TEditPersonForm.h"
#include "db/CKyrBDataManager.h"
#include "platform/DateTime.h"
#include "platform/StringTable.h"
#include "support/CursorClick.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"
#include "support/Xdotool.h"
#include "widgets/DateField.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

namespace {

constexpr int kWait = 20000;  // ms: a generous limit for what a loaded machine shows late

// Pictures the whole screen into the pictures' folder.
void Picture(const char* name) {
    const QString file = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/" + name;
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << file.toStdString();
}

// A real click on the widget, at its middle unless a point is named.
void XClickWidget(QWidget* w, QPoint at = {-1, -1}, int button = 1) {
    XClick(w->mapToGlobal(at.x() < 0 ? w->rect().center() : at), button);
}

// The program's own message boxes, for the test's lifetime, in place of the
// recorder.
class ShownMessageBoxes {
public:
    ShownMessageBoxes() : previous_(platform::SetMessageBoxService(std::make_shared<QtMessageBox>())) {}
    ~ShownMessageBoxes() { platform::SetMessageBoxService(previous_); }

private:
    std::shared_ptr<platform::MessageBoxService> previous_;
};

// Runs `answer` on the next message box that opens (polled from the event loop
// that the box runs).
void WhenMessageBox(std::function<void(QMessageBox*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(box);
        }
    });
    timer->start();
}

class MainWindowXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768)) GTEST_SKIP() << "needs a 1366 x 768 screen";
        static const bool german = NimbaraApplication::InstallGermanTranslations(*qApp);
        (void)german;
        std::filesystem::create_directories(dir / "db");
        window = ShowMainWindow(dir, (dir / "db" / "kyr.s3db").string(), settings, passwords,
                                QGuiApplication::primaryScreen()->availableGeometry());
        ASSERT_NE(window, nullptr);
        window->showMaximized();
        browser = window->MainCtrl()->GetBrowserCtrl();
        browser->EnableTriggerTimer(false);
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        group = records::AddGroup(data, "Rückenfit Montag");
        anna = records::AddPerson(data, group, "Berg", "Anna");
        anna->SetDateOfBirth(platform::EncodeDate(1991, 6, 7));
        ASSERT_TRUE(data.UpdatePerson(*anna));
        records::AddPerson(data, group, "Adler", "Tom");
        browser->BuildTree(-1);
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->TreeView->isVisible() && window->isActiveWindow(); }, kWait));
    }
    void TearDown() override { window.reset(); }

    // A real click on the tree node, and the wait until it is the selection.
    void ClickNode(int kind, int id) {
        const QModelIndex node = browser->TreeModel().FindTreeNode(kind, id)->index();
        form->TreeView->expand(node.parent());
        XClickWidget(form->TreeView->viewport(), form->TreeView->visualRect(node).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->SelectedNode() == node; }, kWait));
    }

    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<TMainForm> window;
    CKyrBDBBrowserCtrl* browser = nullptr;
    TBaseDBBrowserForm* form = nullptr;
    CKyrGroup* group = nullptr;
    CKyrPerson* anna = nullptr;
};

}  // namespace

// The group clicked in the tree, "Ordner" and "Einstellungen" clicked, the
// dialog closed with OK or "Abbrechen", then Anna clicked in the list: she is
// the selection, "Test durchführen" can be chosen and the status bar names her.
TEST_F(MainWindowXvfbTest, APersonClickedAfterTheSettingsDialogCanBeMeasured) {
    QTreeView* list = form->ContentsDetailsView;
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Abbrechen");
        ClickNode(1, group->ID);
        ASSERT_FALSE(window->PerformTestItem->isEnabled());
        bool closed = false;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TDBSettingsForm*>(w);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            XClickWidget(ok ? dialog->BitBtn1 : dialog->BitBtn2);
            closed = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, kWait);
        });
        QMenuBar* bar = window->menuBar();
        XClickWidget(bar, bar->actionGeometry(window->FilePopupMenu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->FilePopupMenu->isVisible(); }, kWait));
        XClickWidget(window->FilePopupMenu, window->FilePopupMenu->actionGeometry(window->Settings1).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, kWait));

        const int row = browser->ListModel().FindItem(2, anna->ID);
        ASSERT_GE(row, 0);
        XClickWidget(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->SelectedRow() == row; }, kWait));
        (void)QTest::qWaitFor([this] { return window->PerformTestItem->isEnabled(); }, kWait);
        ExpectMeasurable(*window, "Berg Anna");
    }
    EXPECT_TRUE(box.recorder->texts.empty());
}

// "Person bearbeiten" for Anna, born 07.06.1991: "1990" in the X selection,
// pasted with the middle button between "19|91", reads 07.06.1990; then
// "Hallo" pasted by the menu's "Einfügen" is refused with the message, the
// date kept; OK stores 07.06.1990.
TEST_F(MainWindowXvfbTest, ABirthYearPastedIntoTheDateFieldIsStoredAsPasted) {
    ShownMessageBoxes shown;
    ClickNode(2, anna->ID);
    QString pasted, afterRefusal, refusal;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditPersonForm*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QLineEdit* date = dialog->DateTimePicker->Edit;
        ASSERT_EQ(date->text(), "07.06.1991");

        QGuiApplication::clipboard()->setText("1990", QClipboard::Selection);
        XClickWidget(date, PointAtPosition(date, 8), 2);
        (void)QTest::qWaitFor([date] { return date->displayText() == "07.06.1990"; }, kWait);
        pasted = date->displayText();
        Picture("date-field-middle-button-paste-1366x768.png");

        QGuiApplication::clipboard()->setText("Hallo");
        XClickWidget(date, PointAtPosition(date, 8), 3);
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, kWait));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QLineEdit::tr("&Paste"))) paste = a;
        ASSERT_NE(paste, nullptr);
        Picture("date-field-menu-1366x768.png");
        WhenMessageBox([&](QMessageBox* message) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(message));
            refusal = message->text();
            Picture("date-field-refused-paste-1366x768.png");
            XClickWidget(message->button(QMessageBox::Ok));
        });
        XClickWidget(menu, menu->actionGeometry(paste).center());
        (void)QTest::qWaitFor(
            [&] { return !refusal.isEmpty() && !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, kWait);
        afterRefusal = date->displayText();
        XClickWidget(dialog->OKBitBtn);
    });
    XClickWidget(form->EditPersonButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !afterRefusal.isEmpty() && !QApplication::activeModalWidget(); }, kWait));
    EXPECT_EQ(pasted.toStdString(), "07.06.1990");
    EXPECT_EQ(refusal.toStdString(), platform::FormatStr(platform::LoadStr(9630), {"Hallo"}));
    EXPECT_EQ(afterRefusal.toStdString(), "07.06.1990");
    EXPECT_EQ(platform::DateToStr(anna->DateOfBirth), "07.06.1990");
}
