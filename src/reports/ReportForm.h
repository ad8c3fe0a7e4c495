#pragma once
// The base of every printed report: the document it built from copies of what
// it prints, and the printer chosen when it was made. The preview window takes
// a share of the document, so it stays open after the report and the
// analysis are gone; it closes when the tests or persons it shows are deleted.
#include "analysis/CBaseWithFormCtrl.h"
#include "reports/ReportDocument.h"
#include "reports/ReportPrinterChoice.h"

#include <QPointer>

#include <memory>

class QPrinter;
class TFKyrReportPreviewForm;
class WorkProgress;

class ReportForm : public AnalysisReport {
public:
    explicit ReportForm(const QPrinter& chosenPrinter);
    ~ReportForm() override;

    // Opens the preview window and returns; the window lives until the user
    // closes it.
    void Preview() override;
    // Prints every page on the chosen printer; throws with the message to show.
    void Print() override;
    // False when the report's chooser of printed charts was cancelled.
    bool Accepted() const override { return accepted_; }
    void ProposeFileName(const std::string& name) override { Doc->FileName = name; }
    void Shows(CKyrDockableCtrl::ShownRecords records) override { shown_ = std::move(records); }

    const ReportDocument& Document() const { return *Doc; }
    // The preview window opened last, while it is open.
    TFKyrReportPreviewForm* PreviewWindow() const;

protected:
    void QuickRepPreview();
    // Once the chooser has closed: the windows are drawn anew and a progress
    // window counts the `steps` of filling the report (its charts, its table)
    // until the preview shows or printing starts.
    void StartFilling(int steps);
    void FilledStep();

    std::shared_ptr<ReportDocument> Doc = std::make_shared<ReportDocument>();
    ReportPrinterChoice Printer;
    bool accepted_ = true;

private:
    CKyrDockableCtrl::ShownRecords shown_;
    QPointer<TFKyrReportPreviewForm> preview_;
    QPointer<QWidget> owner_;
    std::unique_ptr<WorkProgress> filling_;
};
