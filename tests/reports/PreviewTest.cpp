// The preview window and the print dispatch of the analysis, offscreen.
#include "ReportFixtures.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/SingleTestPages.h"
#include "analysis/TViewSingleForm.h"
#include "model/Settings.h"
#include "reports/Reports.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "reports/TPrintItemsForm.h"
#include "reports/VM810Sheet.h"
#include "support/ModalAnswer.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include "analysis/PageTabs.h"
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Only visible previews count, so a preview that was closed but not yet deleted is not returned,
// which is what lets the loop in CloseAll end.
TFKyrReportPreviewForm* OpenPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TFKyrReportPreviewForm*>(w); preview && preview->isVisible()) return preview;
    return nullptr;
}

// Closes every visible preview, then sends the posted deferred deletions so the windows are really
// gone before the next test; a QPointer held on one of them reads null afterwards.
void CloseAll() {
    while (TFKyrReportPreviewForm* w = OpenPreview()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each test prints into a PDF in its own temporary folder with the prepared-sheet setting switched
// on; TearDown puts the setting back, clears the controller's two static report pointers and
// closes the previews, so nothing carries over into the next test.
class PrintDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer.setOutputFileName(QString::fromStdString((dir / "gedruckt.pdf").string()));
        InstallReports(printer);
        saved = Settings::GetInstance().PrintVM810PreparedReport;
        Settings::GetInstance().PrintVM810PreparedReport = true;
    }
    void TearDown() override {
        Settings::GetInstance().PrintVM810PreparedReport = saved;
        CAnalyzeCtrl::VM810Report = nullptr;
        CAnalyzeCtrl::SingleReport = nullptr;
        CloseAll();
    }
    std::unique_ptr<CAnalyzeCtrl> Open() {
        // The controller gets its own copy of the fixture's test, so a change to f.test only
        // reaches controllers opened after it, and resetting f.test leaves an open controller
        // working.
        return std::make_unique<CAnalyzeCtrl>(std::make_unique<CKyrCompleteVavovuTest>(*f.test), nullptr);
    }
    // Reads the printed file back as text on every call, so a call after a new print sees the new
    // file.
    std::string Printed() { return PdfText(dir / "gedruckt.pdf"); }

    PointNumbers points;  // the numbers it checks are written with "."
    TempDir dir;
    QPrinter printer;
    VM810Fixture f;
    // Records the texts of the messages shown; box.recorder->answers supplies the replies to
    // questions.
    ScopedMessageBox box;
    // The prepared-sheet setting as it was before SetUp, put back in TearDown.
    bool saved = false;
};

TEST_F(PrintDispatchTest, ThePreviewOutlivesTheAnalysisAndItsTestAndPrintsTheSameSheet) {
    auto ctrl = Open();
    ctrl->Print(true);
    // A QPointer turns null once the window is deleted, which is how the end of this test sees
    // that closing destroyed it.
    QPointer<TFKyrReportPreviewForm> preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), "Körperzusammensetzung (Vorschau) - " + QApplication::applicationName());
    EXPECT_FALSE(fs::exists(dir / "gedruckt.pdf"));  // a preview prints nothing

    // The user closes the analysis and the test goes from the database.
    ctrl.reset();
    // With the controller and the test both gone, the preview must still turn pages, zoom and
    // print, so what it prints cannot depend on either of them.
    f.test.reset();
    // Lets whatever destroying the controller posted run before the preview is used.
    QCoreApplication::processEvents();
    ASSERT_NE(preview, nullptr);
    preview->NextToolButtonClick();
    preview->SetZoom(140);
    preview->PrintToolButton->trigger();
    EXPECT_NE(Printed().find("1673"), std::string::npos);
    EXPECT_NE(Printed().find("67.9"), std::string::npos);
    EXPECT_TRUE(box.recorder->texts.empty());

    // Triggering ToolButton11 closes the window, but its deletion is only queued, so the
    // deferred-delete events are sent before the QPointer is checked.
    preview->ToolButton11->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(preview, nullptr);
}

TEST_F(PrintDispatchTest, PrintingGoesStraightToThePrinterAndAFailingSheetGivesItsMessage) {
    // Printing without a preview writes the file directly and opens no window.
    Open()->Print(false);
    EXPECT_NE(Printed().find("1673"), std::string::npos);
    EXPECT_EQ(OpenPreview(), nullptr);

    // With no trunk segment the sheet cannot be built: no preview, no file, and exactly one
    // message, which names the sheet.
    f.test->SetTrunkSegment(nullptr);
    fs::remove(dir / "gedruckt.pdf");
    Open()->Print(true);
    EXPECT_EQ(OpenPreview(), nullptr);
    EXPECT_FALSE(fs::exists(dir / "gedruckt.pdf"));
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("VM-810 Ergebnisblatt"), std::string::npos);

    // A printer that cannot print: the message, and the preview stays open.
    f.test->SetTrunkSegment(f.test->SegmentOfType(0));
    printer.setOutputFileName("/no/such/folder/x.pdf");
    Open()->Print(true);
    TFKyrReportPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    // Printing from the preview fails; the second message names the path, and the same preview is
    // still the open one.
    preview->PrintToolButtonClick();
    ASSERT_EQ(box.recorder->texts.size(), 2u);
    EXPECT_NE(box.recorder->texts[1].find("/no/such/folder/x.pdf"), std::string::npos);
    EXPECT_EQ(OpenPreview(), preview);
}

// "Als PDF" proposes the test's name; ".pdf" is added after the dialog, and
// a file that exists under that name is replaced only after the question.
TEST_F(PrintDispatchTest, SavingAsPdfProposesTheNameAndAsksBeforeReplacing) {
    Open()->Print(true);
    TFKyrReportPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    TempDir::Write(dir / "bericht.pdf", "alt");
    const std::string question =
        "Die Datei \"" + (dir / "bericht.pdf").string() + "\" gibt es schon. Möchten Sie sie überschreiben?";
    // No comes first so the file can be checked untouched; the Yes pass then overwrites it, which
    // the checks after the loop rely on.
    for (const auto answer : {platform::MbResult::No, platform::MbResult::Yes}) {
        box.recorder->texts.clear();
        // The single reply to this pass's overwrite question.
        box.recorder->answers = {answer};
        QString proposed;
        // The dialog is answered with a name without extension, so the file written shows that
        // .pdf is added afterwards; proposed receives the name the dialog was opened with.
        WhenFileDialog(dir / "bericht", proposed);
        preview->PdfToolButton->trigger();
        EXPECT_EQ(proposed.toStdString(), f.test->Name + ".pdf");
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{question});
        if (answer == platform::MbResult::No) {
            EXPECT_EQ(TempDir::Read(dir / "bericht.pdf"), "alt");
        }
    }
    EXPECT_EQ(TempDir::Read(dir / "bericht.pdf").rfind("%PDF", 0), 0u) << "replaced after the yes";
    EXPECT_NE(PdfText(dir / "bericht.pdf").find("1673"), std::string::npos);
}

// "Als PDF" onto a write-protected file or a folder of that name: it is
// named for what it is, nothing is asked, and it stays as it was. A name of
// the full 255 bytes is written.
TEST_F(PrintDispatchTest, SavingAsPdfLeavesAWriteProtectedFileAndTakesTheLongestName) {
    Open()->Print(true);
    TFKyrReportPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    TempDir::Write(dir / "bericht.pdf", "alt");
    // Read-only for owner, group and others, so the preview must refuse to write it.
    fs::permissions(dir / "bericht.pdf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(dir / "ordner.pdf");
    const struct {
        fs::path chosen;
        std::string message;
    } cases[] = {
        {dir / "bericht",
         "Die Datei \"" + (dir / "bericht.pdf").string() + "\" ist schreibgeschützt; sie bleibt unverändert."},
        {dir / "ordner", "\"" + (dir / "ordner.pdf").string() + "\" ist ein Ordner, keine Datei."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        box.recorder->texts.clear();
        box.recorder->answers = {platform::MbResult::Yes};  // were it asked
        QString proposed;
        WhenFileDialog(c.chosen, proposed);
        preview->PdfToolButton->trigger();
        // Exactly one message per case, a statement and not the overwrite question, so the Yes
        // reply is never used.
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{c.message});
    }
    EXPECT_EQ(TempDir::Read(dir / "bericht.pdf"), "alt");
    EXPECT_TRUE(fs::is_empty(dir / "ordner.pdf"));

    box.recorder->texts.clear();
    // 251 characters plus the 4 of .pdf make a 255-byte name; the dialog is again answered without
    // the extension.
    const fs::path longest = dir / (std::string(251, 'x') + ".pdf");
    QString proposed;
    WhenFileDialog(dir / std::string(251, 'x'), proposed);
    preview->PdfToolButton->trigger();
    EXPECT_TRUE(box.recorder->texts.empty()) << box.recorder->texts.front();
    EXPECT_NE(PdfText(longest).find("1673"), std::string::npos);
}

TEST_F(PrintDispatchTest, ThePreviewGoesWithTheMainWindow) {
    auto* mainWindow = new QWidget;
    mainWindow->show();
    // This window becomes the preview's parent, as the deletion check below shows.
    QApplication::setActiveWindow(mainWindow);
    Open()->Print(true);
    QPointer<TFKyrReportPreviewForm> preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isWindow());
    // Closing the preview must not end the application.
    EXPECT_FALSE(preview->testAttribute(Qt::WA_QuitOnClose));
    // Deleting the parent deletes the preview with it, so the QPointer reads null without any
    // event processing.
    delete mainWindow;
    EXPECT_EQ(preview, nullptr);
}

TEST_F(PrintDispatchTest, WithoutItsSettingAVM810TestDoesNotGetTheSheet) {
    Settings::GetInstance().PrintVM810PreparedReport = false;
    // Cancels the chooser.
    ChooserAnswer cancel({}, false);
    Open()->Print(true);
    EXPECT_EQ(cancel.Calls, 1);         // the single-test report asks for its charts instead
    EXPECT_EQ(OpenPreview(), nullptr);  // and, cancelled, shows nothing
}

TEST_F(PrintDispatchTest, TheSingleTestReportIsPreviewedOrPrintedAfterTheChooserAndTheViewKeepsItsPage) {
    Settings::GetInstance().PrintVM810PreparedReport = false;
    ChooserAnswer ok({"Fett %", "BMI"});
    auto ctrl = Open();
    // A page other than the first, so the later check shows printing did not switch the view's
    // tab.
    ctrl->SingleForm->ViewPC->setCurrentIndex(kBmrPage);
    ctrl->Print(true);
    EXPECT_EQ(ok.Calls, 1);
    ASSERT_NE(OpenPreview(), nullptr);
    EXPECT_EQ(ctrl->SingleForm->ViewPC->currentIndex(), int(kBmrPage));
    CloseAll();
    // The direct print asks the chooser again, so its call count goes to 2.
    ctrl->Print(false);
    EXPECT_EQ(ok.Calls, 2);
    const std::string printed = Printed();
    EXPECT_NE(printed.find("Körperzusammensetzungsbericht"), std::string::npos);
    EXPECT_NE(printed.find("Keller Maria"), std::string::npos);
    EXPECT_TRUE(box.recorder->texts.empty());
}

// "Druck Vorschau" of a long history: once the chooser has closed, events are
// handled (the window it covered is drawn anew) and a progress window names
// the work while the charts and the table are made, one step each; it is gone
// once the preview shows, which belongs to the window the command came from.
TEST_F(PrintDispatchTest, ALongHistoryShowsItsProgressWhileThePreviewIsMade) {
    // Three hundred copies of the fixture test, created seven apart and with weights cycling from
    // 60 to 79, make a history long enough for several report pages.
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (int k = 0; k < 300; ++k) {
        owned.push_back(std::make_unique<CKyrCompleteVavovuTest>(*f.test));
        owned.back()->SetCreated(f.test->Created + 7 * k);
        owned.back()->SetWeight(60 + k % 20);
        tests.push_back(owned.back().get());
    }
    // The view is shown and made active so the preview can take it as parent and the chooser has a
    // window to cover.
    CAnalyzeCtrl ctrl(tests, &f.person, nullptr);
    QWidget* view = ctrl.GetForm();
    view->resize(1000, 600);
    view->show();
    QApplication::setActiveWindow(view);
    QApplication::processEvents();

    struct Seen {
        bool printing = false, duringPrint = false;
        QString text;
        int value = -1, maximum = -1;
    } seen;
    ChooserAnswer answer({"Gewicht", "Fett %"});
    const auto choose = TPrintItemsForm::Choose;
    // Wraps the answer already installed: the wrapped call still ticks Gewicht and Fett %, then a
    // zero timer is queued that fires only when events are next processed. ChooserAnswer restores
    // the Choose it saved when it was built, so this override also ends with the test.
    TPrintItemsForm::Choose = [&](PrintItems& items, bool limited) {
        const bool ok = choose(items, limited);
        // Runs at the first round of events after the chooser.
        QTimer::singleShot(0, [&] {
            // duringPrint is true only if the timer fired while Print was still running, that is,
            // if Print handled events after the chooser closed.
            seen.duringPrint = seen.printing;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "WorkProgress" && w->isVisible()) {
                    seen.text = w->findChild<QLabel*>("WorkProgressText")->text();
                    seen.value = w->findChild<QProgressBar*>()->value();
                    seen.maximum = w->findChild<QProgressBar*>()->maximum();
                }
        });
        return ok;
    };
    seen.printing = true;
    ctrl.Print(true);
    seen.printing = false;
    // If Print handled no events, the timer fires here instead, and the first expectation below
    // fails.
    QApplication::processEvents();

    EXPECT_TRUE(seen.duringPrint);
    EXPECT_EQ(seen.text, "Der Bericht wird erstellt …");
    EXPECT_EQ(seen.value, 0);
    EXPECT_EQ(seen.maximum, 3);  // two charts and the table
    // The progress window must be hidden once the preview is made.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "WorkProgress" && w->isVisible());
    TFKyrReportPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->parentWidget(), view);
    EXPECT_EQ(preview->PagePanel->text(), "Seite 1 von 6");
}

class PreviewWindowTest : public ::testing::Test {
protected:
    void Show(const ReportDocument& doc) {
        // The document is copied into a shared pointer that the window keeps; the default printer
        // choice is used.
        window = new TFKyrReportPreviewForm(std::make_shared<const ReportDocument>(doc), ReportPrinterChoice{});
        window->show();
        // Events run so the window is laid out and the page fitted before any check.
        QCoreApplication::processEvents();
    }
    void TearDown() override { CloseAll(); }
    QString PageText() const { return window->PagePanel->text(); }
    QString ZoomText() const { return window->ZoomPanel->text(); }
    PointNumbers points;  // the numbers it checks are written with "."
    QPointer<TFKyrReportPreviewForm> window;
};

TEST_F(PreviewWindowTest, AOnePageReportStaysOnItsPageAndZoomStaysInItsRange) {
    VM810Fixture f;
    Show(BuildVM810Sheet(*f.test));
    // The whole page fits into the preview area.
    const QSize area = window->QRPreview->viewport()->size();
    // The checks take 794 × 1123 as the page at zoom 100; at zoom 50 that is 397 × 561 pixels
    // (integer division), which must fit the viewport.
    EXPECT_LE(794 * window->Zoom() / 100, area.width());
    EXPECT_LE(1123 * window->Zoom() / 100, area.height());
    EXPECT_GT(window->Zoom(), 2);
    EXPECT_EQ(PageText(), "Seite 1 von 1");
    // On a single page, Next, Last and Previous all leave the page at 1.
    window->NextToolButtonClick();
    window->LastToolButtonClick();
    window->PreviousToolButtonClick();
    EXPECT_EQ(PageText(), "Seite 1 von 1");

    // The zoom moves in steps of 20 between 20 and 1990: minus at 20 stays at 20, plus at 20 gives
    // 40, plus at 1990 stays at 1990.
    window->SetZoom(20);
    window->ZoomMinusToolButtonClick();
    EXPECT_EQ(window->Zoom(), 20);
    EXPECT_EQ(ZoomText(), "Vergrößerung 20%");
    window->ZoomPlusToolButtonClick();
    EXPECT_EQ(ZoomText(), "Vergrößerung 40%");
    window->SetZoom(1990);
    window->ZoomPlusToolButtonClick();
    EXPECT_EQ(ZoomText(), "Vergrößerung 1990%");
    // SetZoom takes 85, which is not a step of 20, and UpdateStatus shows it unchanged.
    window->SetZoom(85);
    window->UpdateStatus();
    EXPECT_EQ(ZoomText(), "Vergrößerung 85%");
}

TEST_F(PreviewWindowTest, PagesAreTurnedWithinTheReport) {
    Show(ListReport(150));  // four pages
    EXPECT_EQ(PageText(), "Seite 1 von 4");
    window->NextToolButtonClick();
    EXPECT_EQ(PageText(), "Seite 2 von 4");
    // Next on the last page and Previous on the first page do not move.
    window->LastToolButtonClick();
    window->NextToolButtonClick();
    EXPECT_EQ(PageText(), "Seite 4 von 4");
    window->PreviousToolButtonClick();
    EXPECT_EQ(PageText(), "Seite 3 von 4");
    window->FirstToolButtonClick();
    window->PreviousToolButtonClick();
    EXPECT_EQ(PageText(), "Seite 1 von 4");
}

TEST_F(PreviewWindowTest, SavesThePdfAndSaysWhenItCannot) {
    VM810Fixture f;
    Show(BuildVM810Sheet(*f.test));
    TempDir dir;
    ScopedMessageBox box;
    // SavePdf signals success by its result; a failure returns false and shows one message naming
    // the path.
    EXPECT_TRUE(window->SavePdf((dir / "blatt.pdf").string()));
    EXPECT_NE(PdfText(dir / "blatt.pdf").find("1673"), std::string::npos);
    EXPECT_FALSE(window->SavePdf("/no/such/folder/blatt.pdf"));
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("/no/such/folder/blatt.pdf"), std::string::npos);
}

}  // namespace
