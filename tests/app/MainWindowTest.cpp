// The main window offscreen: captions, what can be chosen, the first-run
// settings dialog and the status bar.
#include "AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainForm.h"
#include "app/TMainStatusBar.h"
#include "browser/BrowserIcons.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/TBaseDBBrowserForm.h"
#include "db/CKyrBDataManager.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        std::filesystem::create_directories(dir / "db");
    }
    void WriteSettings() {
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() + "\n");
    }
    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
};

TEST_F(MainWindowTest, MenusAndToolBarCarryTheGermanCaptions) {
    WriteSettings();
    auto settings = MakeSettings(dir);
    TMainForm form(*settings, passwords);
    EXPECT_FALSE(form.IsTerminated());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("KYR Labs Körperanalyse Software "));
    QStringList menus;
    for (QAction* a : form.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Ordner", "Test", "Auswertung", "Hilfe"}));
    QStringList file;
    for (QAction* a : form.FilePopupMenu->actions()) file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"Generelle DB Funktionen", "&Einstellungen", "&Sichern", "-",
                                 "Daten exportieren", "Druckereinstellungen", "Druck Vor&schau",
                                 "&Drucken", "-", "&Bearbeiten"}));
    EXPECT_EQ(form.DatabaseToolButton->text(), " Datenbank ");
    EXPECT_EQ(form.ContainerToolButton->toolTip(), "Datenbank Verknüpfungen' Sammeltopf");
    EXPECT_EQ(form.PerformTestToolButton->text(), QString::fromUtf8("Test durchführen"));
    EXPECT_EQ(form.TrainerToolButton->text(), "Vergleiche");
    EXPECT_FALSE(form.ImportKyrQuorvexAction->isVisible());
    EXPECT_EQ(form.MainStatusBar->height(), 20);
}

TEST_F(MainWindowTest, OnlyCommandsThatWorkCanBeChosen) {
    WriteSettings();
    auto settings = MakeSettings(dir);
    TMainForm form(*settings, passwords);
    for (QAction* a : {form.Settings1, form.Backup1, form.Exit1, form.Printersetup1, form.MenuItem1, form.MenuItem2})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(form.AddGroupItem->isEnabled());  // the browser is there
    // Nothing is selected, no analysis is docked and no measurement dialog is there.
    for (QAction* a : {form.RemoveGroupItem, form.RemovePersonItem, form.ExportDataItem,
                       form.PrintItem, form.PrintPreviewItem, form.PerformTestItem,
                       form.AddTestManuallyItem, form.Compare1})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QToolButton* b : {form.BackToolButton, form.DeleteToolButton, form.PerformTestToolButton,
                           form.ExportDataToolButton, form.TrainerToolButton})
        EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    for (QAction* a : {form.TestAnalysis1, form.ContainerAnalysis}) EXPECT_TRUE(a->isEnabled());
    for (QToolButton* b : {form.SearchToolButton, form.ContainerToolButton}) EXPECT_TRUE(b->isEnabled());
    // The browser is in the client area, in its database view.
    EXPECT_TRUE(form.DatabaseToolButton->isEnabled());
    EXPECT_TRUE(form.DatabaseToolButton->isChecked());
    EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("BaseDBBrowserForm")), nullptr);
    // The export and print buttons follow their menu items.
    form.MainCtrl()->EnableExport(true);
    form.MainCtrl()->EnablePrint(true);
    EXPECT_TRUE(form.ExportDataToolButton->isEnabled());
    EXPECT_TRUE(form.PrintToolButton->isEnabled());
    EXPECT_TRUE(form.PrintPreviewToolButton->isEnabled());
    form.MainCtrl()->ShowWebImportButton();
    EXPECT_TRUE(form.ImportKyrQuorvexAction->isVisible());
}

TEST_F(MainWindowTest, FirstStartOpensTheSettingsDialogUntilTheSettingsAreSaved) {
    auto settings = MakeSettings(dir);
    settings->SetDatabasePath((dir / "db" / "kyr.s3db").string());
    bool shown = false;
    WhenModal([&](QWidget* w) {
        shown = qobject_cast<TDBSettingsForm*>(w) != nullptr;
        static_cast<TDBSettingsForm*>(w)->BitBtn1->click();
    });
    {
        TMainForm form(*settings, passwords);
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "settings.ini"));
    // Now the file exists: no dialog on the next start.
    shown = false;
    TMainForm again(*settings, passwords);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    QWidget* modal = QApplication::activeModalWidget();
    EXPECT_EQ(modal, nullptr);
}

// A data folder whose path "settings.ini" cannot hold (a home folder
// "/home/łukasz"): the first start's settings dialog wrote "Optional
// Path=…/?ukasz/…", and the next start offered a new, empty database there.
// Neither the first start nor an empty path in the file writes it now, and
// each start finds the database in its default place again.
TEST_F(MainWindowTest, ADataFolderTheSettingsCannotHoldIsFoundAgainAtEveryStart) {
    for (const char* folder : {"łukasz", "Daten Łódź", "Данные", "数据"}) {
        SCOPED_TRACE(folder);
        setenv("NIMBARA_PROGRAMFILES", (dir / folder).c_str(), 1);
        const auto database = dir / folder / "Common Files" / "KyrDB30" / "kyr.s3db";
        for (const bool emptyPathInTheFile : {false, true}) {
            SCOPED_TRACE(emptyPathInTheFile ? "an empty path in the file" : "the first start");
            std::filesystem::remove_all(dir / "config");
            if (emptyPathInTheFile) TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=\n");
            auto settings = MakeSettings(dir);
            bool shown = false;
            WhenModal([&](QWidget* w) {
                shown = qobject_cast<TDBSettingsForm*>(w) != nullptr;
                if (shown) static_cast<TDBSettingsForm*>(w)->BitBtn1->click();
                else if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
            });
            {
                TMainForm form(*settings, passwords);
                EXPECT_FALSE(form.IsTerminated());
            }
            if (emptyPathInTheFile && !shown) QDialog().exec();  // takes the test's own answer
            EXPECT_EQ(shown, !emptyPathInTheFile);
            EXPECT_TRUE(std::filesystem::exists(database));
            const std::string written = TempDir::Read(dir / "config" / "settings.ini");
            EXPECT_EQ(written.find('?'), std::string::npos) << written;
            EXPECT_EQ(written.find("Optional Path"), std::string::npos) << written;

            box.recorder->texts.clear();
            auto next = MakeSettings(dir);
            EXPECT_EQ(next->GetDatabasePath(), database.string());
            TMainForm again(*next, passwords);
            EXPECT_FALSE(again.IsTerminated());
            EXPECT_EQ(box.recorder->texts, std::vector<std::string>{});  // no folder question
        }
    }
}

namespace {

// Names the program's data folder one way for the guard's lifetime: the
// variable `name` set to `value`, the other two that could name it unset.
class DataFolderNamedBy {
public:
    DataFolderNamedBy(const char* name, const std::filesystem::path& value) {
        for (const char* v : kNames) {
            if (const char* old = std::getenv(v)) saved_.emplace_back(v, old);
            unsetenv(v);
        }
        setenv(name, value.c_str(), 1);
    }
    ~DataFolderNamedBy() {
        for (const char* v : kNames) unsetenv(v);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"HOME", "XDG_DATA_HOME", "NIMBARA_PROGRAMFILES"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Chooses `file` in the next file dialog, as the user does.
void ChooseInTheNextFileDialog(const std::filesystem::path& file) {
    WhenModal([file](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(QString::fromStdString(file.string()));
        QMetaObject::invokeMethod(chooser, "accept");
    });
}

}  // namespace

// A home folder "/home/łukasz": after "Wechsle Datenbank" to another file,
// the switch back to the default database was refused ("enthält das Zeichen
// \"ł\"") although the settings need no path for it, and only an edit of
// "settings.ini" brought the user back. The default file is taken again, the
// file names no path, and the next start opens it.
TEST_F(MainWindowTest, SwitchingBackToTheDefaultDatabaseUnderAFolderTheSettingsCannotHold) {
    const struct {
        const char* variable;
        const char* folder;  // below the test's folder
        const char* data;    // the data folder below that
    } ways[] = {{"HOME", "łukasz", ".local/share/nimbara"},
                {"XDG_DATA_HOME", "Daten Łódź", "nimbara"},
                {"NIMBARA_PROGRAMFILES", "Данные", ""}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.variable);
        DataFolderNamedBy named(way.variable, dir / way.folder);
        const auto defaultFile = dir / way.folder / way.data / "Common Files" / "KyrDB30" / "kyr.s3db";
        const auto other = dir / "db" / (std::string(way.variable) + ".s3db");
        std::filesystem::create_directories(defaultFile.parent_path());
        TempDir::Write(dir / "config" / "settings.ini", "[General]\nCountry=Germany\n");
        box.recorder->texts.clear();
        {
            auto settings = MakeSettings(dir);
            ASSERT_EQ(settings->GetDatabasePath(), defaultFile.lexically_normal().string());
            TMainForm form(*settings, passwords);
            ASSERT_FALSE(form.IsTerminated());
            records::AddGroup(*form.MainCtrl()->GetDataManager(), "Montag");
            auto* browser = form.findChild<TBaseDBBrowserForm*>();
            ASSERT_NE(browser, nullptr);

            ChooseInTheNextFileDialog(other);
            browser->ChangeDatabase1->trigger();
            ASSERT_EQ(form.MainCtrl()->Database()->GetPath(), other.string());
            EXPECT_NE(TempDir::Read(dir / "config" / "settings.ini").find("Optional Path=" + other.string()),
                      std::string::npos);

            ChooseInTheNextFileDialog(defaultFile);
            browser->ChangeDatabase1->trigger();
            EXPECT_EQ(box.recorder->texts, std::vector<std::string>{});
            EXPECT_EQ(form.MainCtrl()->Database()->GetPath(), defaultFile.string());
            ASSERT_EQ(form.MainCtrl()->GetDataManager()->Groups().size(), 1u);
            EXPECT_EQ(form.MainCtrl()->GetDataManager()->Groups().front().Name, "Montag");
        }
        const std::string written = TempDir::Read(dir / "config" / "settings.ini");
        EXPECT_EQ(written.find("Optional Path"), std::string::npos) << written;
        EXPECT_EQ(written.find('?'), std::string::npos) << written;

        auto next = MakeSettings(dir);
        TMainForm again(*next, passwords);
        ASSERT_FALSE(again.IsTerminated());
        EXPECT_EQ(again.MainCtrl()->Database()->GetPath(), defaultFile.lexically_normal().string());
        EXPECT_EQ(again.MainCtrl()->GetDataManager()->Groups().front().Name, "Montag");
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{});
    }
}

// A settings file that is a link to a share not mounted is no first run: the
// settings name the missing target, no settings dialog opens, and the link
// stays (OK would have put a plain file in its place).
TEST_F(MainWindowTest, ALinkedSettingsFileWhoseTargetIsMissingIsNoFirstStart) {
    std::filesystem::create_directories(dir / "programs" / "Common Files" / "KyrDB30");
    std::filesystem::create_directories(dir / "config");
    const auto shared = dir / "share" / "settings.ini";
    std::filesystem::create_symlink(shared, dir / "config" / "settings.ini");
    auto settings = MakeSettings(dir);
    EXPECT_NE(settings->LastError().find("zeigt auf \"" + shared.string() + "\"; dieses Ziel fehlt."),
              std::string::npos)
        << settings->LastError();
    bool shown = false;
    WhenModal([&](QWidget* w) {
        shown = qobject_cast<TDBSettingsForm*>(w) != nullptr;
        if (shown) static_cast<TDBSettingsForm*>(w)->BitBtn1->click();
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    });
    {
        TMainForm form(*settings, passwords);
        EXPECT_FALSE(form.IsTerminated());
    }
    // When the start opened no dialog, one of the test's own takes the answer.
    if (!shown) QDialog().exec();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config" / "settings.ini"));
    EXPECT_FALSE(std::filesystem::exists(shared));
}

TEST_F(MainWindowTest, DeclinedFolderEndsTheStartWithoutAnyFurtherDialog) {
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" + (dir / "missing" / "kyr.s3db").string() + "\n");
    auto settings = MakeSettings(dir);
    box.recorder->answers = {platform::MbResult::No};
    TMainForm form(*settings, passwords);
    EXPECT_TRUE(form.IsTerminated());
    EXPECT_EQ(box.recorder->texts.size(), 1u);
}

TEST_F(MainWindowTest, ManualThatIsMissingIsReported) {
    WriteSettings();
    auto settings = MakeSettings(dir);
    TMainForm form(*settings, passwords);
    form.MenuItem1->trigger();
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0], "KYR Labs Körperanalyse Software Anleitung.pdf nicht gefunden!");
}

TEST(MainStatusBar, ShowsImportTimeOnlyAfterAnImport) {
    App();
    TMainStatusBar bar;
    bar.resize(800, 20);
    TMainStatusBar::Content content;
    bar.SetProvider([&] { return content; });
    const QImage before = bar.grab().toImage();
    content.lastImportTime = "12:34:56";
    const QImage after = bar.grab().toImage();
    // The text ends 10 pixels from the right edge: something is drawn there now.
    const QRect right(600, 0, 190, 20);
    EXPECT_NE(before.copy(right), after.copy(right));
    // A long group name is cut at 200 pixels: nothing is drawn beyond them.
    content = {};
    content.group = std::string(200, 'W');
    const QImage cut = bar.grab().toImage();
    const int panel1 = TMainStatusBar::kPanel0Width + 2;
    EXPECT_EQ(cut.copy(panel1 + 18 + 201, 0, 300, 20), before.copy(panel1 + 18 + 201, 0, 300, 20));
    EXPECT_NE(cut.copy(panel1 + 18, 0, 200, 20), before.copy(panel1 + 18, 0, 200, 20));
}

// While the program waits for the web service, panel 1 says so in place of
// the selection; the time of the last import stays, not written over by a
// long text; afterwards the selection is back as before.
TEST(MainStatusBar, ShowsWhatTheProgramWaitsForInPlaceOfTheSelection) {
    App();
    TMainStatusBar bar;
    bar.resize(800, 20);
    TMainStatusBar::Content content;
    content.group = "Yoga";
    content.lastImportTime = "12:34:56";
    bar.SetProvider([&] { return content; });
    const QImage selection = bar.grab().toImage();
    const int left = TMainStatusBar::kPanel0Width + 2 + 2;
    const QRect icon(left, 2, 16, 16), import(600, 0, 190, 20);

    const QString text = QString::fromUtf8("Der Test wird an KYR Quorvex gesendet. ") + QString(80, 'W');
    bar.SetWaitingText(text);
    EXPECT_EQ(bar.WaitingText(), text);
    const QImage waiting = bar.grab().toImage();
    EXPECT_NE(waiting.copy(icon), selection.copy(icon));  // no group picture: the text stands there
    EXPECT_EQ(waiting.copy(import), selection.copy(import));

    bar.SetWaitingText({});
    EXPECT_EQ(bar.WaitingText(), "");
    EXPECT_EQ(bar.grab().toImage(), selection);
}

// One picture per kind of object: the status bar's group, person and test are
// the tree's, and the bar draws them.
TEST(MainStatusBar, UsesTheTreesPictures) {
    App();
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(TMainStatusBar::SelectionImage(kind + 1).toImage(), BrowserIcons::Icon(kind).pixmap(16, 16).toImage())
            << kind;
    TMainStatusBar bar;
    bar.resize(800, 20);
    TMainStatusBar::Content content;
    content.group = "Yoga";
    bar.SetProvider([&] { return content; });
    const QImage shot = bar.grab().toImage();
    const int left = TMainStatusBar::kPanel0Width + 2 + 2;
    EXPECT_EQ(shot.copy(left, 2, 16, 16).convertToFormat(QImage::Format_RGB32),
              [&] {
                  QImage expected(16, 16, QImage::Format_RGB32);
                  expected.fill(bar.palette().window().color());
                  QPainter p(&expected);
                  p.drawPixmap(0, 0, BrowserIcons::Icon(1).pixmap(16, 16));
                  return expected;
              }());
}

// "Sammeltopf" of the analysis menu shows the basket, also when it is shown
// already; "Testanalyse" docks the selected test's view.
TEST_F(MainWindowTest, AnalysisMenuShowsTheBasketAndTheTestView) {
    WriteSettings();
    auto settings = MakeSettings(dir);
    TMainForm form(*settings, passwords);
    CKyrBDBBrowserCtrl* browser = form.MainCtrl()->GetBrowserCtrl();
    CKyrBDataManager* data = form.MainCtrl()->GetDataManager();
    CKyrPerson* anna = records::AddPerson(*data, records::AddGroup(*data, "Yoga"), "Berg", "Anna");
    for (const char* name : {"Mai", "Juni"}) records::AddTest(*data, anna, name, 45400);
    browser->BuildTree(-1);

    for (int i = 0; i < 2; ++i) {
        form.ContainerAnalysis->trigger();
        EXPECT_EQ(browser->Mode(), CaKyrDBBrowserCtrl::ModeContainer);
        EXPECT_TRUE(form.ContainerToolButton->isChecked());
    }
    form.DatabaseToolButton->defaultAction()->trigger();
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(2, anna->ID)->index());
    browser->ListSelection().setCurrentIndex(browser->ListModel().index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    browser->SetListFocus(true);
    form.TestAnalysis1->trigger();
    EXPECT_NE(browser->DockedController(), nullptr);
    // The docked view's commands reach it once it has the focus.
    form.MainCtrl()->EnablePrint(true);
    EXPECT_TRUE(form.PrintItem->isEnabled());
}
