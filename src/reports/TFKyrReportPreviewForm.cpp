/*
 * Shows a shared report document one page at a time: the current page is rendered at the current
 * zoom into a label inside a scroll area, and the toolbar handlers change the page or zoom and
 * then refresh the status bar. Printing and saving as PDF are refused once a shown record is
 * deleted. While they wait for the user, they hold a Waiting guard on the waiting_ counter.
 * CloseShowingDeleted walks every top-level window and calls RecordsLeft on each preview, which
 * sets showsDeleted_ and closes at once, or leaves the close to the last guard when a wait is
 * running.
 */
#include "reports/TFKyrReportPreviewForm.h"

#include "export/ExportFile.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "reports/ReportPainter.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <exception>

using platform::LoadStr;

namespace {

// Looks up a string-table entry by number and converts it for Qt.
QString Str(int id) { return QString::fromStdString(LoadStr(id)); }

}  // namespace

// Held while the window's own code waits for the user; the last one out
// closes a window whose records were deleted meanwhile.
class TFKyrReportPreviewForm::Waiting {
public:
    // Each guard adds one to waiting_. With nested waits, such as PdfToolButtonClick calling
    // SavePdf, the count reaches 2, and only the outer destructor can bring it back to 0.
    explicit Waiting(TFKyrReportPreviewForm& form) : form_(form) { ++form_.waiting_; }
    // The close happens here only when this guard is the last one and a deletion arrived during
    // the wait. Otherwise RecordsLeft has already closed the window, or there is nothing to do.
    ~Waiting() {
        if (--form_.waiting_ == 0 && form_.showsDeleted_) form_.close();
    }
    // A copy would decrement waiting_ once more than it incremented, so copying is forbidden.
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    TFKyrReportPreviewForm& form_;
};

// report_ is declared before pages_, so it is initialised first, and pages_ can read the moved-in
// document through report_.
TFKyrReportPreviewForm::TFKyrReportPreviewForm(std::shared_ptr<const ReportDocument> report,
                                               ReportPrinterChoice printer, QWidget* parent,
                                               CKyrDockableCtrl::ShownRecords shown)
    : QMainWindow(parent), report_(std::move(report)), pages_(report_->Pages()), printer_(std::move(printer)),
      shown_(std::move(shown)) {
    // close() then frees the window later from the event loop rather than leaving it hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    // An open preview does not keep the program running once the main window
    // is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Even with a parent the preview is a separate window, which makes it one of the top-level
    // widgets that CloseShowingDeleted walks.
    setWindowFlag(Qt::Window);
    setObjectName("FKyrReportPreviewForm");
    setWindowTitle(Str(7167) + " - " + QApplication::applicationName());
    resize(688, 453);

    ToolBar = addToolBar("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // -1 means no standard icon; the print action takes a theme icon with a resource fallback
    // instead.
    PrintToolButton = AddButton(Str(9978), -1, &TFKyrReportPreviewForm::PrintToolButtonClick);
    PrintToolButton->setIcon(QIcon::fromTheme("document-print", QIcon(":/icons/print.svg")));
    PdfToolButton = AddButton(Str(9985), QStyle::SP_DialogSaveButton, &TFKyrReportPreviewForm::PdfToolButtonClick);
    ToolBar->addSeparator();
    FirstToolButton = AddButton(Str(9979), QStyle::SP_MediaSkipBackward, &TFKyrReportPreviewForm::FirstToolButtonClick);
    PreviousToolButton = AddButton(Str(9980), QStyle::SP_ArrowBack, &TFKyrReportPreviewForm::PreviousToolButtonClick);
    NextToolButton = AddButton(Str(9981), QStyle::SP_ArrowForward, &TFKyrReportPreviewForm::NextToolButtonClick);
    LastToolButton = AddButton(Str(9982), QStyle::SP_MediaSkipForward, &TFKyrReportPreviewForm::LastToolButtonClick);
    ToolBar->addSeparator();
    ZoomPlusToolButton = AddButton(Str(9983), QStyle::SP_ArrowUp, &TFKyrReportPreviewForm::ZoomPlusToolButtonClick);
    ZoomMinusToolButton = AddButton(Str(9984), QStyle::SP_ArrowDown, &TFKyrReportPreviewForm::ZoomMinusToolButtonClick);
    ToolBar->addSeparator();
    ToolButton11 = AddButton("&Schließe ", -1, &TFKyrReportPreviewForm::ToolButton11Click);

    // The page pixmap lives in this label. Because the scroll area resizes it, the label fills the
    // viewport and centres a small page, and scroll bars appear only when the page is larger.
    pageImage_ = new QLabel;
    pageImage_->setAlignment(Qt::AlignCenter);
    QRPreview = new QScrollArea;
    QRPreview->setAlignment(Qt::AlignCenter);
    QRPreview->setBackgroundRole(QPalette::Dark);
    QRPreview->setWidget(pageImage_);
    QRPreview->setWidgetResizable(true);
    setCentralWidget(QRPreview);

    PagePanel = new QLabel;
    PagePanel->setMinimumWidth(80);
    ZoomPanel = new QLabel;
    ZoomPanel->setMinimumWidth(50);
    statusBar()->addWidget(PagePanel);
    statusBar()->addWidget(ZoomPanel);
    // Page 1 is drawn at 100 % here; fitting to the area waits for the first show.
    ShowPage();
    UpdateStatus();
}

// Closing frees the window later, from the event loop, so the caller's walk
// over the windows and a poll of the change log that led here run on safely.
void TFKyrReportPreviewForm::CloseShowingDeleted(const CKyrDockableCtrl::Register& stored) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TFKyrReportPreviewForm*>(window)) preview->RecordsLeft(stored);
}

void TFKyrReportPreviewForm::RecordsLeft(const CKyrDockableCtrl::Register& stored) {
    // A second deletion report does nothing, and so does one that concerns none of the shown
    // records.
    if (showsDeleted_ || !shown_.AnyDeleted(stored)) return;
    showsDeleted_ = true;
    // While a wait is running, the last Waiting destructor does the close instead, so the waiting
    // code returns into a live window.
    if (waiting_ == 0) close();
}

QAction* TFKyrReportPreviewForm::AddButton(const QString& caption, int icon,
                                           void (TFKyrReportPreviewForm::*handler)()) {
    QAction* action = ToolBar->addAction(caption);
    // Any non-negative value is taken as a QStyle::StandardPixmap.
    if (icon >= 0) action->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void TFKyrReportPreviewForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The area has its size only once the window is laid out.
    if (!fitted_) {
        fitted_ = true;
        QTimer::singleShot(0, this, &TFKyrReportPreviewForm::QRPreviewPageAvailable);
    }
}

void TFKyrReportPreviewForm::SetPageNumber(int page) {
    // In an empty report PageCount is 0, so every page is ignored. Going back from page 1 asks for
    // 0 and is ignored too. Asking for the current page does not render again.
    if (page < 1 || page > PageCount() || page == page_) return;
    page_ = page;
    ShowPage();
}

void TFKyrReportPreviewForm::SetZoom(int percent) {
    // Starting at 100, five steps of -20 give 80, 60, 40, 20, and then 0, which is ignored, so the
    // zoom stays at 20.
    if (percent < 2 || percent > 2000 || percent == zoom_) return;
    zoom_ = percent;
    ShowPage();
}

void TFKyrReportPreviewForm::ShowPage() {
    // Without pages the label stays empty; page_ would otherwise index past the end.
    if (pages_.empty()) return;
    // page_ counts from 1, so the vector index is page_ - 1.
    pageImage_->setPixmap(QPixmap::fromImage(RenderReportPage(*report_, pages_[page_ - 1], zoom_)));
}

void TFKyrReportPreviewForm::FirstToolButtonClick() {
    SetPageNumber(1);
    UpdateStatus();
}

void TFKyrReportPreviewForm::PreviousToolButtonClick() {
    SetPageNumber(page_ - 1);
    UpdateStatus();
}

void TFKyrReportPreviewForm::NextToolButtonClick() {
    SetPageNumber(page_ + 1);
    UpdateStatus();
}

void TFKyrReportPreviewForm::LastToolButtonClick() {
    SetPageNumber(PageCount());
    UpdateStatus();
}

void TFKyrReportPreviewForm::ZoomPlusToolButtonClick() {
    SetZoom(zoom_ + 20);
    UpdateStatus();
}

void TFKyrReportPreviewForm::ZoomMinusToolButtonClick() {
    SetZoom(zoom_ - 20);
    UpdateStatus();
}

void TFKyrReportPreviewForm::QRPreviewPageAvailable() {
    // The smaller of the width and height ratios makes the whole page fit, with an 8-pixel margin.
    // A ratio of 0.349 becomes int(34.9) = 34 %, and results below 2 % are ignored by SetZoom.
    const QSize area = QRPreview->viewport()->size() - QSize(8, 8);
    const double fit = std::min(area.width() / report_->PageSize.width(), area.height() / report_->PageSize.height());
    SetZoom(int(fit * 100));
    UpdateStatus();
}

void TFKyrReportPreviewForm::PrintToolButtonClick() {
    // Nothing goes to paper once a shown record is gone.
    if (showsDeleted_) return;
    const Waiting wait(*this);  // the message of a failure
    try {
        PrintReport(*report_, printer_);
    } catch (const std::exception& e) {
        // Only std::exception failures are caught; each one is shown as an error box and the
        // window stays open.
        platform::MessageBox(e.what(), LoadStr(6534), platform::MbButtons::Ok, platform::MbIcon::Error);
    }
}

bool TFKyrReportPreviewForm::SavePdf(const std::string& path) {
    if (showsDeleted_) return false;
    const Waiting wait(*this);  // the message of a failure
    std::string error;
    // SaveReportPdf reports its failure text through error.
    if (SaveReportPdf(*report_, path, error)) return true;
    platform::MessageBox(error, LoadStr(6534), platform::MbButtons::Ok, platform::MbIcon::Error);
    return false;
}

// The dialog does not ask about an existing file: ".pdf" is added after it,
// so the question comes here, about the name that is written.
void TFKyrReportPreviewForm::PdfToolButtonClick() {
    if (showsDeleted_) return;
    // The guard covers the file dialog, the replace question and the save, because a deletion can
    // arrive while any of them runs its event loop.
    const Waiting wait(*this);
    const QString proposed =
        report_->FileName.empty() ? QString() : QString::fromStdString(report_->FileName) + ".pdf";
    QString path = QFileDialog::getSaveFileName(this, Str(9986), proposed, Str(9987), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    // An empty path means the dialog was cancelled. showsDeleted_ is checked again because a
    // deletion may have arrived while the dialog was open.
    if (path.isEmpty() || showsDeleted_) return;
    // For example, "bericht" becomes "bericht.pdf", while "X.PDF" is kept as it is.
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    if (!MayReplaceFile(path.toStdString())) return;
    // SavePdf checks showsDeleted_ once more, which covers a deletion during the replace question.
    SavePdf(path.toStdString());
}

// With WA_DeleteOnClose this also frees the window.
void TFKyrReportPreviewForm::ToolButton11Click() { close(); }

void TFKyrReportPreviewForm::UpdateStatus() {
    // Only the button handlers call this, so any other caller of SetPageNumber or SetZoom must
    // call UpdateStatus itself to keep the panels current.
    PagePanel->setText(Str(7000) + " " + QString::number(page_) + " " + Str(7001) + " " +
                       QString::number(PageCount()));
    ZoomPanel->setText(Str(7002) + " " + QString::number(zoom_) + "%");
}
