// Nothing deleted stays on screen: the main window driven as a trainer does
// (its menu items, buttons and keys) deletes a person or a test that a docked
// view or an open report preview shows, or another program deletes it on the
// same file; afterwards no view, preview or print shows it. A view of several
// tests shows the rest.
#include "AppTestSupport.h"
#include "BrowserClicks.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/PageTabs.h"
#include "analysis/TGroupHistoryForm.h"
#include "analysis/TViewAllForm.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TMainForm.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TSearchPanel.h"
#include "db/CKyrBDataManager.h"
#include "db/DbTestSupport.h"
#include "reports/Reports.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "reports/TPrintItemsForm.h"
#include "support/ModalAnswer.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class DeletedRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        settings = SettingsForDatabase(dir, file);
        window = std::make_unique<TMainForm>(*settings, passwords);
        ASSERT_FALSE(window->IsTerminated());
        browser()->EnableTriggerTimer(false);  // the tests poll themselves
        CKyrBDataManager& data = *window->MainCtrl()->GetDataManager();
        group = records::AddGroup(data, "Rückenfit Montag");
        anna = records::AddPerson(data, group, "Berg", "Anna");
        tom = records::AddPerson(data, group, "Adler", "Tom");
        annaId = anna->ID;
        mai = records::AddTest(data, anna, "Mai", 45400)->ID;
        juni = records::AddTest(data, anna, "Juni", 45450)->ID;
        juli = records::AddTest(data, anna, "Juli", 45480)->ID;
        tom1 = records::AddTest(data, tom, "Tom 1", 45420)->ID;
        browser()->BuildTree(-1);
        form = window->findChild<TBaseDBBrowserForm*>();
        ASSERT_NE(form, nullptr);
        window->resize(1366, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();

        printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString((dir / "druck.pdf").string()));
        InstallReports(*printer);
        savedChoose = TPrintItemsForm::Choose;
        TPrintItemsForm::Choose = [this](PrintItems&, bool) { return chooser ? chooser() : true; };
    }
    void TearDown() override {
        TPrintItemsForm::Choose = savedChoose;
        for (TFKyrReportPreviewForm* p : OpenPreviews()) delete p;
        window.reset();
    }

    CKyrBDBBrowserCtrl* browser() { return window->MainCtrl()->GetBrowserCtrl(); }
    // Another program on the same file, with the file's key.
    OtherProgram Peer() {
        settings->GetDatabaseKey(key);
        return OtherProgram(file.string(), &key);
    }
    // The tick of the trigger timer: the change log is polled.
    void Poll() { browser()->TriggerTimerTimer(); }

    void ClickNode(int kind, int id) { browser_clicks::ClickNode(*form, *browser(), kind, id); }
    void ClickItem(int kind, int id) { browser_clicks::ClickItem(*form, *browser(), kind, id); }
    // Anna's "Testhistorie", docked by the button beside the list.
    CAnalyzeCtrl* DockAnnasHistory() {
        ClickNode(2, annaId);
        QTest::mouseClick(form->ViewAllButton, Qt::LeftButton);
        return dynamic_cast<CAnalyzeCtrl*>(browser()->DockedController());
    }
    // A click into the docked view makes it the one the print commands act on.
    void FocusDockedView() {
        QWidget* view = browser()->DockedController()->GetForm();
        auto* grid = view->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->PrintPreviewItem->isEnabled());
    }
    // "Druck Vorschau" from the file menu: how many preview windows it opened.
    int PreviewsOfDruckVorschau() {
        const std::size_t before = OpenPreviews().size();
        window->PrintPreviewItem->trigger();
        QCoreApplication::processEvents();
        return int(OpenPreviews().size() - before);
    }
    // After the delete: no view, nothing to preview or print.
    void ExpectNothingDocked() {
        EXPECT_EQ(browser()->DockedController(), nullptr);
        EXPECT_FALSE(form->LowerViewPanel->isVisible());
        EXPECT_FALSE(window->PrintPreviewItem->isEnabled());
        EXPECT_FALSE(window->PrintItem->isEnabled());
        EXPECT_FALSE(window->ExportDataItem->isEnabled());
        EXPECT_EQ(PreviewsOfDruckVorschau(), 0);
        window->PrintItem->trigger();
        EXPECT_FALSE(std::filesystem::exists(dir / "druck.pdf"));
    }

    TempDir dir;
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    ScopedMessageBox box;  // answers Yes to every question
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<TMainForm> window;
    TBaseDBBrowserForm* form = nullptr;
    std::unique_ptr<QPrinter> printer;  // made once the application is
    std::function<bool(PrintItems&, bool)> savedChoose;
    std::function<bool()> chooser;  // what happens while the chooser of printed charts is open
    std::vector<std::uint8_t> key;
    CKyrGroup* group = nullptr;
    CKyrPerson *anna = nullptr, *tom = nullptr;
    int annaId = 0, mai = 0, juni = 0, juli = 0, tom1 = 0;
};

}  // namespace

// "Testhistorie", then "Person entfernen" and Ja: the history goes, and
// "Druck Vorschau" has nothing to show.
TEST_F(DeletedRecordsTest, RemovingThePersonOfADockedHistoryClosesIt) {
    ASSERT_NE(DockAnnasHistory(), nullptr);
    FocusDockedView();
    ASSERT_EQ(PreviewsOfDruckVorschau(), 1);  // the history previews while Anna is there
    for (TFKyrReportPreviewForm* p : OpenPreviews()) delete p;

    ClickNode(2, annaId);
    ASSERT_TRUE(window->RemovePersonItem->isEnabled());
    window->RemovePersonItem->trigger();
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    ASSERT_EQ(window->MainCtrl()->GetDataManager()->FindPerson(annaId), nullptr);
    ExpectNothingDocked();
}

// A docked single test deleted from the list with the Delete key.
TEST_F(DeletedRecordsTest, DeletingADockedTestClosesItsView) {
    ASSERT_NE(OpenTestInBrowser(*window, annaId, mai), nullptr);
    FocusDockedView();
    ClickItem(3, mai);
    ASSERT_EQ(browser()->GetSelectionKind(), 3);
    QTest::keyClick(form->ContentsDetailsView, Qt::Key_Delete);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(browser()->ListModel().FindItem(3, mai), -1);
    ExpectNothingDocked();
}

// Another test deleted with the tool button leaves the docked one alone.
TEST_F(DeletedRecordsTest, DeletingAnotherTestKeepsTheDockedOne) {
    CAnalyzeCtrl* analysis = OpenTestInBrowser(*window, annaId, mai);
    ASSERT_NE(analysis, nullptr);
    ClickItem(3, juni);
    QTest::mouseClick(window->DeleteToolButton, Qt::LeftButton);
    ASSERT_EQ(browser()->ListModel().FindItem(3, juni), -1);
    EXPECT_EQ(browser()->DockedController(), analysis);
    FocusDockedView();
    EXPECT_EQ(PreviewsOfDruckVorschau(), 1);
}

// Another program deletes what the docked view shows; the next poll of the
// change log closes the view.
class DeletedElsewhereTest : public DeletedRecordsTest {
protected:
    void DeleteElsewhereWhileDocked(bool history, const std::string& sql) {
        ASSERT_NE(history ? DockAnnasHistory() : OpenTestInBrowser(*window, annaId, mai), nullptr);
        FocusDockedView();
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec(sql)) << peer.error;
        Poll();
        ExpectNothingDocked();
        EXPECT_TRUE(box.recorder->texts.empty());
    }
    std::string DeleteAnna() const {
        return "DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(annaId) +
               "; DELETE FROM Persons WHERE ID = " + std::to_string(annaId);
    }
};

TEST_F(DeletedElsewhereTest, HistoryOfTheDeletedPerson) { DeleteElsewhereWhileDocked(true, DeleteAnna()); }

TEST_F(DeletedElsewhereTest, SingleTestOfTheDeletedPerson) { DeleteElsewhereWhileDocked(false, DeleteAnna()); }

TEST_F(DeletedElsewhereTest, TheDeletedTest) {
    DeleteElsewhereWhileDocked(false, "DELETE FROM VavovuTests WHERE ID = " + std::to_string(mai));
}

// A history of three tests that loses one, by another program, shows the
// other two on the page it showed; then it loses one more and closes.
TEST_F(DeletedRecordsTest, HistoryShowsTheTestsLeftOnTheSamePage) {
    CAnalyzeCtrl* history = DockAnnasHistory();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->AllForm->CountLabel->text(), "3");
    history->AllForm->ViewPC->setCurrentIndex(3);  // "Fett %"
    FocusDockedView();
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(juni))) << peer.error;
    Poll();
    auto* left = dynamic_cast<CAnalyzeCtrl*>(browser()->DockedController());
    ASSERT_NE(left, nullptr);
    EXPECT_NE(left, history);
    ASSERT_EQ(left->Tests.size(), 2u);
    EXPECT_EQ(left->Tests[0]->Name, "Mai");
    EXPECT_EQ(left->Tests[1]->Name, "Juli");
    EXPECT_EQ(left->AllForm->CountLabel->text(), "2");
    EXPECT_EQ(left->AllForm->ViewPC->currentIndex(), 3);
    EXPECT_TRUE(form->LowerViewPanel->isVisible());
    EXPECT_TRUE(window->PrintPreviewItem->isEnabled());  // the view had the focus, the new one has it

    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(mai))) << peer.error;
    Poll();
    ExpectNothingDocked();
}

// The person is deleted by another program while the chooser of the
// history's printed charts is open (the poll runs in the chooser's event
// loop): the view is not destroyed under its own print, nothing is previewed,
// and the next tick closes it.
TEST_F(DeletedRecordsTest, DeletionDuringThePrintChooserPrintsNothing) {
    CAnalyzeCtrl* history = DockAnnasHistory();
    ASSERT_NE(history, nullptr);
    FocusDockedView();
    bool stillDocked = false, outdated = false;
    chooser = [&] {
        OtherProgram peer = Peer();
        EXPECT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(annaId) +
                              "; DELETE FROM Persons WHERE ID = " + std::to_string(annaId)));
        Poll();
        stillDocked = browser()->DockedController() == history;
        outdated = history->IsOutdated();
        return true;
    };
    EXPECT_EQ(PreviewsOfDruckVorschau(), 0);
    EXPECT_TRUE(stillDocked);
    EXPECT_TRUE(outdated);
    chooser = nullptr;
    Poll();
    ExpectNothingDocked();
}

// The history's own question ("Sie möchten alle Tests auf der Graphik
// entfernen") is open when another program deletes the person: the view
// finishes its removal and goes at the next tick.
TEST_F(DeletedRecordsTest, DeletionWhileTheHistoryAsksWaitsForTheAnswer) {
    CAnalyzeCtrl* history = DockAnnasHistory();
    ASSERT_NE(history, nullptr);
    TViewAllForm* view = history->AllForm;
    view->SelectRows(1, int(history->Tests.size()));  // every test
    bool stillDocked = false;
    box.recorder->onShow = [&] {
        OtherProgram peer = Peer();
        EXPECT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(annaId) +
                              "; DELETE FROM Persons WHERE ID = " + std::to_string(annaId)));
        Poll();
        stillDocked = browser()->DockedController() == history;
    };
    view->RemoveClick();
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_TRUE(stillDocked);
    Poll();
    ExpectNothingDocked();
}

// "Vergleiche" in the search mode with nothing selected compares every test
// listed; a test of it deleted by another program leaves the comparison of
// the others.
TEST_F(DeletedRecordsTest, SearchComparisonWithoutSelectionAndItsDeletedTest) {
    QTest::mouseClick(window->SearchToolButton, Qt::LeftButton);
    ASSERT_EQ(browser()->Mode(), CaKyrDBBrowserCtrl::ModeSearch);
    form->SearchPanel->SearchTypeComboBox->setCurrentIndex(3);  // "Test"
    QTest::keyClicks(form->SearchPanel->SearchNameEdit, "J");
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    ASSERT_EQ(browser()->ListModel().rowCount(), 2);  // Juni, Juli
    ASSERT_EQ(browser()->GetSelectionKind(), 0);
    EXPECT_FALSE(window->Compare1->isEnabled());  // the menu item follows the selection
    ASSERT_TRUE(window->TrainerToolButton->isEnabled());

    QTest::mouseClick(window->TrainerToolButton, Qt::LeftButton);
    auto* comparison = dynamic_cast<CComparisonCtrl*>(browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->SourceName, "Suche");
    EXPECT_EQ(comparison->Tests.size(), 2u);
    EXPECT_TRUE(box.recorder->texts.empty());

    // With a row selected it still compares all of them.
    ClickItem(3, juni);
    QTest::mouseClick(window->TrainerToolButton, Qt::LeftButton);
    comparison = dynamic_cast<CComparisonCtrl*>(browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->Tests.size(), 2u);

    // Three listed ("i" anywhere), one deleted elsewhere: the other two are compared.
    form->SearchPanel->SerchStringOptionsRadioGroup->button(1)->click();  // "Enthält das Obige"
    form->SearchPanel->SearchNameEdit->setText("i");
    QTest::mouseClick(form->SearchPanel->SearchNowButton, Qt::LeftButton);
    ASSERT_EQ(browser()->ListModel().rowCount(), 3);
    QTest::mouseClick(window->TrainerToolButton, Qt::LeftButton);
    comparison = dynamic_cast<CComparisonCtrl*>(browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    ASSERT_EQ(comparison->Tests.size(), 3u);
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(juni))) << peer.error;
    Poll();
    EXPECT_EQ(browser()->ListModel().FindItem(3, juni), -1);
    comparison = dynamic_cast<CComparisonCtrl*>(browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->Tests.size(), 2u);
    for (const CKyrCompleteVavovuTest* t : comparison->Tests) EXPECT_NE(t->ID, juni);
}

// The group's history loses a person by "Person entfernen": it counts the
// persons and tests left; without the tests of two it closes.
TEST_F(DeletedRecordsTest, GroupHistoryLosesADeletedPerson) {
    ClickNode(1, group->ID);
    QTest::mouseClick(form->GroupHistoryButton, Qt::LeftButton);
    auto* history = dynamic_cast<CGroupAnalyzeCtrl*>(browser()->DockedController());
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->Tests.size(), 4u);
    ClickNode(2, tom->ID);
    window->RemovePersonItem->trigger();
    auto* left = dynamic_cast<CGroupAnalyzeCtrl*>(browser()->DockedController());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Tests.size(), 3u);
    EXPECT_EQ(left->CountPersons(), 1);
    EXPECT_EQ(left->Form->TestCountLabel->text(), "3");
    EXPECT_EQ(left->Form->PersonCountLabel->text(), "1");

    ClickNode(2, annaId);
    window->RemovePersonItem->trigger();
    EXPECT_EQ(browser()->DockedController(), nullptr);
    EXPECT_FALSE(form->LowerViewPanel->isVisible());
}

namespace {

// An open "Druck Vorschau" of what is then deleted, here or by another
// program: the preview closes, and nothing of it reaches paper or a file.
class PreviewOfDeletedTest : public DeletedRecordsTest {
public:
    enum View { History, SingleTest, GroupHistory };
    using DeletedRecordsTest::juni;
    using DeletedRecordsTest::mai;
    using DeletedRecordsTest::tom1;

    // The preview of the view docked as a trainer opens it.
    TFKyrReportPreviewForm* OpenPreview(View view) {
        if (view == History) {
            if (!DockAnnasHistory()) return nullptr;
        } else if (view == SingleTest) {
            if (!OpenTestInBrowser(*window, annaId, mai)) return nullptr;
        } else {
            ClickNode(1, group->ID);
            QTest::mouseClick(form->GroupHistoryButton, Qt::LeftButton);
            if (!dynamic_cast<CGroupAnalyzeCtrl*>(browser()->DockedController())) return nullptr;
        }
        FocusDockedView();
        if (PreviewsOfDruckVorschau() != 1) return nullptr;
        return OpenPreviews().front();
    }
    // "Person entfernen" on Anna, answered Yes.
    std::string RemoveAnnaHere() {
        ClickNode(2, annaId);
        window->RemovePersonItem->trigger();
        EXPECT_EQ(window->MainCtrl()->GetDataManager()->FindPerson(annaId), nullptr);
        return {};
    }
    // Mai selected in Anna's list and deleted with the Delete key.
    std::string DeleteMaiHere() {
        ClickNode(2, annaId);
        ClickItem(3, mai);
        QTest::keyClick(form->ContentsDetailsView, Qt::Key_Delete);
        EXPECT_EQ(browser()->ListModel().FindItem(3, mai), -1);
        return {};
    }
    // "Gruppe entfernen" on the group.
    std::string RemoveGroupHere() {
        ClickNode(1, group->ID);
        QTest::mouseClick(form->RemoveGroupButton, Qt::LeftButton);
        EXPECT_TRUE(window->MainCtrl()->GetDataManager()->Groups().empty());
        return {};
    }
    std::string AnnaElsewhere() const {
        return "DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(annaId) +
               "; DELETE FROM Persons WHERE ID = " + std::to_string(annaId);
    }
    std::string TestElsewhere(int id) const { return "DELETE FROM VavovuTests WHERE ID = " + std::to_string(id); }
    std::string GroupElsewhere() const {
        const std::string persons = "(SELECT ID FROM Persons WHERE GroupID = " + std::to_string(group->ID) + ")";
        return "DELETE FROM VavovuTests WHERE PersonID IN " + persons + "; DELETE FROM Persons WHERE GroupID = " +
               std::to_string(group->ID) + "; DELETE FROM Groups WHERE ID = " + std::to_string(group->ID);
    }
    // Freed windows are gone once the event loop has run.
    static void SettleClosedWindows() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::filesystem::path Saved() const { return dir / "bericht.pdf"; }
};

struct DeletedPreviewCase {
    const char* name;
    PreviewOfDeletedTest::View view;
    // Deletes here through the main window, or returns the SQL another
    // program runs.
    std::function<std::string(PreviewOfDeletedTest&)> remove;
    bool closes = true;
};

void PrintTo(const DeletedPreviewCase& c, std::ostream* os) { *os << c.name; }

class DeletedPreviewTest : public PreviewOfDeletedTest, public ::testing::WithParamInterface<DeletedPreviewCase> {};

}  // namespace

TEST_P(DeletedPreviewTest, ThePreviewClosesAndNothingIsPrintedOrSaved) {
    const DeletedPreviewCase& c = GetParam();
    QPointer<TFKyrReportPreviewForm> preview = OpenPreview(c.view);
    ASSERT_NE(preview, nullptr);
    box.recorder->texts.clear();
    // Here, or by another program and noticed at the next poll of the change log.
    if (const std::string sql = c.remove(*this); !sql.empty()) {
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec(sql)) << peer.error;
        Poll();
    }
    SettleClosedWindows();
    if (!c.closes) {
        // What it shows is still stored: it prints and saves.
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isVisible());
        preview->PrintToolButton->trigger();
        EXPECT_TRUE(std::filesystem::exists(dir / "druck.pdf"));
        EXPECT_TRUE(preview->SavePdf(Saved().string()));
        return;
    }
    EXPECT_EQ(preview, nullptr);
    EXPECT_TRUE(OpenPreviews().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "druck.pdf"));
    // Only the question of a delete here; the preview closes without a word.
    EXPECT_LE(box.recorder->texts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeletedPreviewTest,
    ::testing::Values(
        DeletedPreviewCase{"HistoryPersonRemovedHere", PreviewOfDeletedTest::History,
                           [](PreviewOfDeletedTest& t) { return t.RemoveAnnaHere(); }},
        DeletedPreviewCase{"HistoryPersonDeletedElsewhere", PreviewOfDeletedTest::History,
                           [](PreviewOfDeletedTest& t) { return t.AnnaElsewhere(); }},
        DeletedPreviewCase{"HistoryLosesATestElsewhere", PreviewOfDeletedTest::History,
                           [](PreviewOfDeletedTest& t) { return t.TestElsewhere(t.juni); }},
        DeletedPreviewCase{"HistoryKeepsItsTestsWhenAnothersGoes", PreviewOfDeletedTest::History,
                           [](PreviewOfDeletedTest& t) { return t.TestElsewhere(t.tom1); }, false},
        DeletedPreviewCase{"TestDeletedHere", PreviewOfDeletedTest::SingleTest,
                           [](PreviewOfDeletedTest& t) { return t.DeleteMaiHere(); }},
        DeletedPreviewCase{"TestDeletedElsewhere", PreviewOfDeletedTest::SingleTest,
                           [](PreviewOfDeletedTest& t) { return t.TestElsewhere(t.mai); }},
        DeletedPreviewCase{"TestsPersonDeletedElsewhere", PreviewOfDeletedTest::SingleTest,
                           [](PreviewOfDeletedTest& t) { return t.AnnaElsewhere(); }},
        DeletedPreviewCase{"TestStaysWhenAnotherGoes", PreviewOfDeletedTest::SingleTest,
                           [](PreviewOfDeletedTest& t) { return t.TestElsewhere(t.juni); }, false},
        DeletedPreviewCase{"GroupRemovedHere", PreviewOfDeletedTest::GroupHistory,
                           [](PreviewOfDeletedTest& t) { return t.RemoveGroupHere(); }},
        DeletedPreviewCase{"GroupDeletedElsewhere", PreviewOfDeletedTest::GroupHistory,
                           [](PreviewOfDeletedTest& t) { return t.GroupElsewhere(); }},
        DeletedPreviewCase{"GroupLosesAPersonHere", PreviewOfDeletedTest::GroupHistory,
                           [](PreviewOfDeletedTest& t) { return t.RemoveAnnaHere(); }},
        DeletedPreviewCase{"GroupLosesATestElsewhere", PreviewOfDeletedTest::GroupHistory,
                           [](PreviewOfDeletedTest& t) { return t.TestElsewhere(t.tom1); }}),
    [](const ::testing::TestParamInfo<DeletedPreviewCase>& info) { return std::string(info.param.name); });

// The person goes while the preview's "Speichern" dialog is open (the poll
// runs in the dialog's event loop): the window is not freed under its own
// dialog, the file chosen is not written, and the window closes afterwards.
TEST_F(PreviewOfDeletedTest, DeletionWhileSavingWritesNoFile) {
    QPointer<TFKyrReportPreviewForm> preview = OpenPreview(PreviewOfDeletedTest::History);
    ASSERT_NE(preview, nullptr);
    bool openDuringTheDialog = false;
    WhenModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        OtherProgram peer = Peer();
        EXPECT_TRUE(peer.Exec(AnnaElsewhere())) << peer.error;
        Poll();
        openDuringTheDialog = preview != nullptr;
        files->selectFile(QString::fromStdString(Saved().string()));
        QMetaObject::invokeMethod(files, "accept");
    });
    preview->PdfToolButton->trigger();
    EXPECT_TRUE(openDuringTheDialog);
    EXPECT_FALSE(std::filesystem::exists(Saved()));
    SettleClosedWindows();
    EXPECT_EQ(preview, nullptr);
    EXPECT_TRUE(box.recorder->texts.empty());
}
