// The main window's commands driven as a trainer does, through the menu, the
// tool buttons and the keys: each command runs once, "Vergleiche" works in
// the basket, and another database file leaves nothing of the old one on
// screen.
#include "AppTestSupport.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TAboutForm.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainForm.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TEditGroupForm.h"
#include "browser/TEditPersonForm.h"
#include "db/CKyrBDataManager.h"
#include "platform/DateTime.h"
#include "platform/StringTable.h"
#include "reports/Reports.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "reports/TPrintItemsForm.h"
#include "widgets/DateField.h"
#include "support/CursorClick.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintEngine>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Counts how often the real report is printed and previewed.
class CountedReport : public AnalysisReport {
public:
    CountedReport(std::unique_ptr<AnalysisReport> report, int& previews, int& prints)
        : report_(std::move(report)), previews_(previews), prints_(prints) {}
    bool Accepted() const override { return report_->Accepted(); }
    void Preview() override {
        ++previews_;
        report_->Preview();
    }
    void Print() override {
        ++prints_;
        report_->Print();
    }

private:
    std::unique_ptr<AnalysisReport> report_;
    int& previews_;
    int& prints_;
};

// Every text the window shows, from its visible labels and edits.
QStringList ShownTexts(QWidget& window) {
    QStringList texts;
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->isVisibleTo(&window)) texts << l->text();
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->isVisibleTo(&window)) texts << e->text();
    return texts;
}

}  // namespace

class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        settings = SettingsForDatabase(dir, file);
        window = std::make_unique<TMainForm>(*settings, passwords);
        ASSERT_FALSE(window->IsTerminated());
        browser()->EnableTriggerTimer(false);
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        group = records::AddGroup(data, "Rückenfit Montag");
        anna = records::AddPerson(data, group, "Berg", "Anna");
        tom = records::AddPerson(data, group, "Adler", "Tom");
        mai = records::AddTest(data, anna, "Mai", 45400)->ID;
        records::AddTest(data, anna, "Juni", 45450);
        records::AddTest(data, tom, "Tom 1", 45420);
        browser()->BuildTree(-1);
        window->resize(1366, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        for (TFKyrReportPreviewForm* p : OpenPreviews()) delete p;
        window.reset();
    }
    CKyrBDBBrowserCtrl* browser() { return window->MainCtrl()->GetBrowserCtrl(); }
    // Docks the analysis of Anna's test "Mai", as a double click does.
    void OpenMai() {
        CAnalyzeCtrl* analysis = OpenTestInBrowser(*window, anna->ID, mai);
        ASSERT_NE(analysis, nullptr);
        grid = analysis->GetForm()->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
    }
    // Back in the main window, a click into the docked view makes it the one
    // the commands act on.
    void FocusView() {
        QApplication::setActiveWindow(window.get());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->PrintItem->isEnabled());
    }

    TempDir dir;
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<TMainForm> window;
    CKyrGroup* group = nullptr;
    CKyrPerson *anna = nullptr, *tom = nullptr;
    int mai = 0;
    QAbstractItemView* grid = nullptr;  // the docked analysis' grid
};

// One command, one chooser, one preview window, one print job: from the menu
// (a click), the tool button and the key (the menu's mnemonic).
TEST_F(MainWindowCommandsTest, PrintAndPreviewRunOncePerCommand) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "druck.pdf").string()));
    InstallReports(printer);
    int choosers = 0, previews = 0, prints = 0;
    const auto savedChoose = TPrintItemsForm::Choose;
    TPrintItemsForm::Choose = [&](PrintItems&, bool) { return ++choosers, true; };
    const auto real = CAnalyzeCtrl::SingleReport;
    CAnalyzeCtrl::SingleReport = [&](CAnalyzeCtrl& c) {
        return std::make_unique<CountedReport>(real(c), previews, prints);
    };
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        TPrintItemsForm::Choose = savedChoose;
        CAnalyzeCtrl::SingleReport = real;
    }};

    OpenMai();

    // Opens the file menu and waits until it is on screen and takes input
    // (on a slow X server that takes a while).
    const auto openFileMenu = [&] {
        QMenu* menu = window->FilePopupMenu;
        menu->popup(window->mapToGlobal(QPoint(0, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        ASSERT_TRUE(QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }));
    };
    // Picks the item with the mouse or the keys.
    const auto byMenuClick = [&](QAction* item) {
        openFileMenu();
        QTest::mouseClick(window->FilePopupMenu, Qt::LeftButton, {},
                          window->FilePopupMenu->actionGeometry(item).center());
    };
    const auto byKeys = [&](QAction* item) {
        openFileMenu();
        // "&Sichern" and "Druck Vor&schau" share their key: the second S
        // reaches the preview, Return runs it.
        if (item == window->PrintItem) {
            QTest::keyClick(window->FilePopupMenu, Qt::Key_D);
        } else {
            QTest::keyClick(window->FilePopupMenu, Qt::Key_S);
            QTest::keyClick(window->FilePopupMenu, Qt::Key_S);
            ASSERT_EQ(window->FilePopupMenu->activeAction(), item);
            QTest::keyClick(window->FilePopupMenu, Qt::Key_Return);
        }
    };
    const auto byToolButton = [&](QAction* item) {
        QTest::mouseClick(item == window->PrintItem ? window->PrintToolButton : window->PrintPreviewToolButton,
                          Qt::LeftButton);
    };
    const struct {
        const char* way;
        std::function<void(QAction*)> run;
    } ways[] = {{"menu", byMenuClick}, {"key", byKeys}, {"tool button", byToolButton}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        choosers = previews = 0;
        FocusView();
        way.run(window->PrintPreviewItem);
        QCoreApplication::processEvents();
        EXPECT_EQ(choosers, 1);
        EXPECT_EQ(previews, 1);
        const auto open = OpenPreviews();
        EXPECT_EQ(open.size(), 1u);
        for (TFKyrReportPreviewForm* p : open) delete p;

        choosers = prints = 0;
        std::filesystem::remove(dir / "druck.pdf");
        FocusView();
        way.run(window->PrintItem);
        QCoreApplication::processEvents();
        EXPECT_EQ(choosers, 1);
        EXPECT_EQ(prints, 1);
        EXPECT_TRUE(std::filesystem::exists(dir / "druck.pdf"));
        EXPECT_TRUE(OpenPreviews().empty());
    }
    EXPECT_TRUE(box.recorder->texts.empty()) << box.recorder->texts.front();
}

// A printer that cannot print: the message names the command that chooses
// another as the "Ordner" menu shows it, and so does every message that
// sends the user to a command ("unter …").
TEST_F(MainWindowCommandsTest, MessagesNameTheMenuCommandAsTheMenuShowsIt) {
    QPrinter printer;
    printer.setPrinterName("Empfang");  // no such printer
    InstallReports(printer);
    const auto savedChoose = TPrintItemsForm::Choose;
    TPrintItemsForm::Choose = [](PrintItems&, bool) { return true; };
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { TPrintItemsForm::Choose = savedChoose; }};
    OpenMai();
    FocusView();
    QTest::mouseClick(window->PrintToolButton, Qt::LeftButton);
    QTRY_VERIFY(!box.recorder->texts.empty());

    QStringList commands;
    for (QAction* a : window->FilePopupMenu->actions()) commands << a->text().remove('&');
    const QRegularExpression namedCommand(QString::fromUtf8("unter ([A-ZÄÖÜ][\\wäöüß]+)"));
    std::vector<std::string> messages = box.recorder->texts;
    for (int id = 0; id < 100000; ++id)
        if (platform::HasString(id)) messages.push_back(platform::LoadStr(id));
    int named = 0;
    for (const std::string& message : messages) {
        const QRegularExpressionMatch m = namedCommand.match(QString::fromStdString(message));
        if (!m.hasMatch()) continue;
        ++named;
        EXPECT_TRUE(commands.contains(m.captured(1))) << message;
    }
    EXPECT_GE(named, 4);  // the printer's message shown, and 9800, 9971, 9977
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts.front().find("unter Druckereinstellungen"), std::string::npos)
        << box.recorder->texts.front();
}

// A printer chosen under "Druckereinstellungen" and removed from the system
// since: the set-up still holds its name, which Qt no longer knows. "Drucken"
// names that printer (9971) instead of saying none is set up (9977), and
// prints nowhere else.
TEST_F(MainWindowCommandsTest, RemovedPrinterIsNamedByDrucken) {
    QPrinter printer;
    // The set-up's printer as the print dialog leaves it: a name chosen while
    // the printer was there. The test machine has no such printer, as after
    // its removal.
    printer.printEngine()->setProperty(QPrintEngine::PPK_PrinterName, QStringLiteral("Empfang"));
    ASSERT_EQ(printer.printerName(), "Empfang");
    ASSERT_TRUE(printer.outputFileName().isEmpty());
    InstallReports(printer);
    const auto savedChoose = TPrintItemsForm::Choose;
    TPrintItemsForm::Choose = [](PrintItems&, bool) { return true; };
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { TPrintItemsForm::Choose = savedChoose; }};
    OpenMai();
    FocusView();
    QTest::mouseClick(window->PrintToolButton, Qt::LeftButton);
    QTRY_VERIFY(!box.recorder->texts.empty());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts.front(), platform::FormatStr(platform::LoadStr(9971), {"Empfang"}));
}

// The basket's "Vergleiche" compares the basket's tests, whatever is selected
// in its list, and only "Compare1" of the menu follows the selection.
TEST_F(MainWindowCommandsTest, VergleicheComparesTheBasketWithNothingSelected) {
    // The group's tests into the basket, from the database's list.
    browser()->SelectTreeNode(browser()->TreeModel().RootNode()->index());
    browser()->SetTreeFocus(true);
    ASSERT_EQ(browser()->ListModel().Item(0).ID, group->ID);
    browser()->AddTestsToContainer(0);
    QTest::mouseClick(window->ContainerToolButton, Qt::LeftButton);
    ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeContainer);
    browser()->ListSelection().clearSelection();
    browser()->SetListFocus(true);
    ASSERT_EQ(browser()->GetSelectionKind(), 0);
    EXPECT_FALSE(window->Compare1->isEnabled());
    ASSERT_TRUE(window->TrainerToolButton->isEnabled());

    QTest::mouseClick(window->TrainerToolButton, Qt::LeftButton);
    auto* comparison = dynamic_cast<CComparisonCtrl*>(browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->SourceName, "Sammeltopf");
    EXPECT_EQ(comparison->Tests.size(), 3u);
    EXPECT_TRUE(box.recorder->texts.empty());

    // Outside the basket, with the database selected, there is nothing to compare.
    QTest::mouseClick(window->DatabaseToolButton, Qt::LeftButton);
    browser()->SelectTreeNode(browser()->TreeModel().RootNode()->index());
    browser()->SetTreeFocus(true);
    EXPECT_FALSE(window->TrainerToolButton->isEnabled());
    EXPECT_FALSE(window->Compare1->isEnabled());
}

// "Neue Gruppe hinzufügen" from the database panel, as the window opens it
// (no node selected yet, the panel standing for the database), and "Gruppe
// hinzufügen" from the menu with the database node clicked: the list shows
// the database's groups with the new one at once, the database node selected.
TEST_F(MainWindowCommandsTest, ANewGroupIsListedAtOnce) {
    auto* form = window->findChild<TBaseDBBrowserForm*>();
    QTreeView* tree = form->TreeView;
    QTreeView* list = form->ContentsDetailsView;
    const QModelIndex root = browser()->TreeModel().RootNode()->index();
    ASSERT_FALSE(browser()->SelectedNode().isValid());
    ASSERT_TRUE(form->AddNewGroupButton->isVisible());
    ASSERT_EQ(list->model()->rowCount(), 0);
    const struct {
        const char* name;
        bool clickDatabaseNode;
        std::function<void()> command;
    } ways[] = {
        {"Aqua", false, [&] { QTest::mouseClick(form->AddNewGroupButton, Qt::LeftButton); }},
        {"Zumba", true, [&] { window->AddGroupItem->trigger(); }},
    };
    int groups = 1;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        if (way.clickDatabaseNode) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root).center());
            ASSERT_EQ(browser()->SelectedNode(), root);
        }
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TEditGroupForm*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->NameEdit, way.name);
            QTest::mouseClick(dialog->OKBitBtn, Qt::LeftButton);
        });
        way.command();
        ++groups;
        QStringList listed;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            listed << list->model()->index(row, 0).data().toString();
        EXPECT_EQ(listed.size(), groups) << listed.join(", ").toStdString();
        EXPECT_TRUE(listed.contains(way.name)) << listed.join(", ").toStdString();
        EXPECT_EQ(browser()->SelectedNode(), root);
        EXPECT_TRUE(tree->selectionModel()->isSelected(root));
        EXPECT_EQ(form->GroupCountLabel->text(), QString::number(groups));
    }
    EXPECT_TRUE(box.recorder->texts.empty());
}

// "Wechsle Datenbank" from the database menu: the info panel, the list and the
// status bar show the new file only.
TEST_F(MainWindowCommandsTest, AnotherDatabaseLeavesNothingOfTheOldFileOnScreen) {
    {
        // The other file, made by the program with one group of its own.
        const auto other = dir / "db" / "andere.s3db";
        TempDir otherDir;
        auto otherSettings = SettingsForDatabase(otherDir, other);
        TMainForm maker(*otherSettings, passwords);
        ASSERT_FALSE(maker.IsTerminated());
        records::AddGroup(*maker.MainCtrl()->GetDataManager(), "Yoga Dienstag");
    }
    const int annaId = anna->ID;  // the old file's records go with it
    browser()->SelectTreeNode(browser()->TreeModel().FindTreeNode(1, group->ID)->index());
    browser()->SetTreeFocus(true);
    ASSERT_TRUE(ShownTexts(*window).join('\n').contains(QString::fromUtf8("Rückenfit Montag")));

    WhenModal([&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(QString::fromStdString((dir / "db" / "andere.s3db").string()));
        QMetaObject::invokeMethod(chooser, "accept");
    });
    auto* form = window->findChild<TBaseDBBrowserForm*>();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->ChangeDatabase1->text(), "Wechsle Datenbank");
    form->ChangeDatabase1->trigger();
    QCoreApplication::processEvents();

    ASSERT_EQ(window->MainCtrl()->GetDataManager()->Groups().front().Name, "Yoga Dienstag");
    const QString shown = ShownTexts(*window).join('\n');
    for (const char* old : {"Rückenfit", "Berg", "Adler", "kyr.s3db"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(old))) << old << " still shown in\n" << shown.toStdString();
    EXPECT_TRUE(shown.contains("andere.s3db")) << shown.toStdString();
    // The list and the tree hold the new file's records only.
    EXPECT_EQ(browser()->ListModel().rowCount(), 0);
    EXPECT_EQ(browser()->TreeModel().FindTreeNode(2, annaId), nullptr);
    std::string name;
    EXPECT_FALSE(window->MainCtrl()->GetSelectedGroupName(name));
    EXPECT_TRUE(box.recorder->texts.empty());
}

// "Einstellungen" and OK, with the analyser on a Bluetooth port the search of
// the machine's ports does not list: the port stays as configured.
TEST_F(MainWindowCommandsTest, SettingsKeepTheConfiguredPortOnOk) {
    settings->SetComPort("/dev/rfcomm0");
    ASSERT_TRUE(settings->Save());
    QString shown;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TDBSettingsForm*>(w);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->ComComboBox->currentText();
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    window->Settings1->trigger();
    EXPECT_EQ(shown, "/dev/rfcomm0");
    EXPECT_EQ(MakeSettings(dir)->GetComPort(), "/dev/rfcomm0");
}

// "Einstellungen" closed with OK or with "Abbrechen", or the about box
// closed, then a click on a person in the list of the group clicked before:
// the person is the selection, "Test durchführen" can be chosen and the
// status bar names her.
TEST_F(MainWindowCommandsTest, APersonClickedAfterADialogCanBeMeasured) {
    auto* form = window->findChild<TBaseDBBrowserForm*>();
    QTreeView* tree = form->TreeView;
    QTreeView* list = form->ContentsDetailsView;
    const auto settingsClosedBy = [](bool ok) {
        return [ok](QWidget* w) {
            auto* dialog = qobject_cast<TDBSettingsForm*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(ok ? dialog->BitBtn1 : dialog->BitBtn2, Qt::LeftButton);
        };
    };
    const struct {
        const char* dialog;
        QAction* command;
        std::function<void(QWidget*)> close;
    } dialogs[] = {
        {"Einstellungen, OK", window->Settings1, settingsClosedBy(true)},
        {"Einstellungen, Abbrechen", window->Settings1, settingsClosedBy(false)},
        {"Über", window->MenuItem2,
         [](QWidget* w) {
             auto* about = qobject_cast<TAboutForm*>(w);
             ASSERT_NE(about, nullptr);
             QTest::mouseClick(about->CloseButton, Qt::LeftButton);
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog);
        const QModelIndex groupNode = browser()->TreeModel().FindTreeNode(1, group->ID)->index();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(groupNode).center());
        ASSERT_EQ(browser()->GetSelectionKind(), 1);
        ASSERT_FALSE(window->PerformTestItem->isEnabled());
        WhenModal(d.close);
        d.command->trigger();
        const int row = browser()->ListModel().FindItem(2, anna->ID);
        ASSERT_GE(row, 0);
        // The dialog has gone and the window is not active: the click gives
        // the list the focus, and the window system activates the window for it.
        ASSERT_FALSE(window->isActiveWindow());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(browser()->GetSelectionKind(), 2);
        ExpectMeasurable(*window, "Berg Anna");
    }
    EXPECT_TRUE(box.recorder->texts.empty());
}

// A test double-clicked in the list is analysed; while the analysis has the
// focus (print enabled), the test's row stays highlighted and is what the
// tool bar's delete asks about. A click into the tree hands the selection to
// the node: the row is no longer highlighted, and delete asks about the person.
TEST_F(MainWindowCommandsTest, TheAnalysedTestStaysTheSelectionUntilTheTreeIsClicked) {
    auto* form = window->findChild<TBaseDBBrowserForm*>();
    QTreeView* tree = form->TreeView;
    QTreeView* list = form->ContentsDetailsView;
    const QModelIndex annaNode = browser()->TreeModel().FindTreeNode(2, anna->ID)->index();
    tree->scrollTo(annaNode);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(annaNode).center());
    ASSERT_EQ(browser()->GetSelectionKind(), 2);
    const int row = browser()->ListModel().FindItem(3, mai);
    ASSERT_GE(row, 0);
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_NE(dynamic_cast<CAnalyzeCtrl*>(browser()->DockedController()), nullptr);
    EXPECT_TRUE(window->PrintItem->isEnabled());

    const auto deleteAsks = [this] {
        box.recorder->answers = {platform::MbResult::No};
        QTest::mouseClick(window->DeleteToolButton, Qt::LeftButton);
        return box.recorder->texts.empty() ? std::string() : box.recorder->texts.back();
    };
    const std::string question = platform::LoadStr(7081) + "\n";
    EXPECT_EQ(browser()->GetSelectionKind(), 3);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(row, {}));
    EXPECT_EQ(deleteAsks(), question + "Test: \"Mai\" erledigt durch Berg Anna?");

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(annaNode).center());
    EXPECT_EQ(browser()->GetSelectionKind(), 2);
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    EXPECT_EQ(deleteAsks(), question + "Person: Berg Anna\n and related tests?");
    EXPECT_NE(window->MainCtrl()->GetDataManager()->FindTestById(mai), nullptr) << "No keeps it";
}

// "Person bearbeiten" for a member born 07.06.1991: a click between "19|91"
// and "1990" typed or pasted (Ctrl+V from the clipboard) store 07.06.1990,
// never 07.06.1919; "0706199" typed from the start is refused by OK as
// incomplete and stores nothing; text pasted that is no date is refused at
// once and the date stays.
TEST_F(MainWindowCommandsTest, ABirthYearTypedOrPastedAtTheCursorIsStoredAsEntered) {
    CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
    const struct {
        int position;
        const char* entered;
        bool pasted;
        const char* stored;
        bool refusedByOk;
        size_t messages;
    } cases[] = {{8, "1990", false, "07.06.1990", false, 0},
                 {0, "0706199", false, "07.06.1991", true, 1},
                 {8, "1990", true, "07.06.1990", false, 0},
                 {8, "Hallo", true, "07.06.1991", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entered) + (c.pasted ? " pasted" : " typed"));
        box.recorder->texts.clear();
        anna->SetDateOfBirth(platform::EncodeDate(1991, 6, 7));
        ASSERT_TRUE(data.UpdatePerson(*anna));
        browser()->SelectTreeNode(browser()->TreeModel().FindTreeNode(2, anna->ID)->index());
        browser()->SetTreeFocus(true);
        QString shown;
        bool refused = false;
        WhenModal([&](QWidget* w) {
            auto* form = qobject_cast<TEditPersonForm*>(w);
            ASSERT_NE(form, nullptr);
            QLineEdit* date = form->DateTimePicker->Edit;
            ASSERT_TRUE(ClickAtPosition(date, c.position));
            if (c.pasted) {
                QGuiApplication::clipboard()->setText(c.entered);
                QTest::keyClick(date, Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::processEvents();  // a refusal speaks once the paste has ended
            } else {
                QTest::keyClicks(date, c.entered);
            }
            shown = date->displayText();
            QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
            refused = form->isVisible();
            if (refused) QTest::mouseClick(form->CancelBitBtn, Qt::LeftButton);
        });
        QTest::mouseClick(window->findChild<TBaseDBBrowserForm*>()->EditPersonButton, Qt::LeftButton);
        EXPECT_EQ(platform::DateToStr(anna->DateOfBirth), c.stored);
        EXPECT_EQ(refused, c.refusedByOk) << shown.toStdString();
        EXPECT_EQ(box.recorder->texts.size(), c.messages);
    }
}

// "Daten exportieren" from the tool button: the dialog proposes the test's
// name, and a file that exists under the name written is kept unless the
// trainer agrees to replace it.
TEST_F(MainWindowCommandsTest, ExportProposesTheTestsNameAndAsksBeforeReplacing) {
    OpenMai();
    FocusView();
    ASSERT_TRUE(window->ExportDataToolButton->isEnabled());
    TempDir::Write(dir / "bericht.xls", "alt");
    box.recorder->answers = {platform::MbResult::No};
    QString proposed;
    WhenFileDialog(dir / "bericht", proposed);
    QTest::mouseClick(window->ExportDataToolButton, Qt::LeftButton);
    EXPECT_EQ(proposed, "Mai");
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Die Datei \"" + (dir / "bericht.xls").string() +
                                                            "\" gibt es schon. Möchten Sie sie überschreiben?"});
    EXPECT_EQ(TempDir::Read(dir / "bericht.xls"), "alt");
}
