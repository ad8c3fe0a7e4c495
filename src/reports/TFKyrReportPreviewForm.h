#pragma once
// The preview window of a printed report: its pages one at a time, with page
// and zoom buttons, printing and saving as PDF. It shares the report's
// document and frees itself when closed; nothing else needs to stay open.
// When a record it shows is deleted, here or by another program, it closes:
// nothing deleted goes to paper or into a file.
#include "browser/CKyrDockableCtrl.h"
#include "reports/ReportDocument.h"
#include "reports/ReportPrinterChoice.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;

class TFKyrReportPreviewForm : public QMainWindow {
    Q_OBJECT
public:
    // `shown`: the tests and persons the report was made of.
    TFKyrReportPreviewForm(std::shared_ptr<const ReportDocument> report, ReportPrinterChoice printer,
                           QWidget* parent = nullptr, CKyrDockableCtrl::ShownRecords shown = {});

    // After records left the register: every open preview that shows one of
    // them closes. One waiting for the user (its save dialog, a question, a
    // message) prints and saves nothing more and closes once the wait is over,
    // so that no code of it runs on in a freed window.
    static void CloseShowingDeleted(const CKyrDockableCtrl::Register& stored);

    int PageNumber() const { return page_; }  // from 1
    int PageCount() const { return int(pages_.size()); }
    int Zoom() const { return zoom_; }         // percent
    // Page numbers outside 1 to PageCount and zooms outside 2 to 2000 % are
    // ignored.
    void SetPageNumber(int page);
    void SetZoom(int percent);
    // Writes the report as PDF; failures are shown. False, writing nothing,
    // once a record it shows was deleted.
    bool SavePdf(const std::string& path);

    void FirstToolButtonClick();
    void PreviousToolButtonClick();
    void NextToolButtonClick();
    void LastToolButtonClick();
    void ZoomPlusToolButtonClick();
    void ZoomMinusToolButtonClick();
    void PrintToolButtonClick();
    void PdfToolButtonClick();
    void ToolButton11Click();
    // The whole page fits into the preview area.
    void QRPreviewPageAvailable();
    void UpdateStatus();

    QToolBar* ToolBar;
    QAction* PrintToolButton;
    QAction* PdfToolButton;
    QAction* FirstToolButton;
    QAction* PreviousToolButton;
    QAction* NextToolButton;
    QAction* LastToolButton;
    QAction* ZoomPlusToolButton;
    QAction* ZoomMinusToolButton;
    QAction* ToolButton11;
    QScrollArea* QRPreview;
    QLabel* PagePanel;
    QLabel* ZoomPanel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Waiting;

    void RecordsLeft(const CKyrDockableCtrl::Register& stored);
    QAction* AddButton(const QString& caption, int icon, void (TFKyrReportPreviewForm::*handler)());
    void ShowPage();

    std::shared_ptr<const ReportDocument> report_;
    std::vector<ReportPage> pages_;
    ReportPrinterChoice printer_;
    QLabel* pageImage_;
    int page_ = 1;
    int zoom_ = 100;
    bool fitted_ = false;
    CKyrDockableCtrl::ShownRecords shown_;
    int waiting_ = 0;        // nested waits for the user
    bool showsDeleted_ = false;
};
