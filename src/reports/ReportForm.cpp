#include "reports/ReportForm.h"

#include "reports/TFKyrReportPreviewForm.h"

#include <QApplication>

ReportForm::ReportForm(const QPrinter& chosenPrinter) : Printer(ReportPrinterChoice::Of(chosenPrinter)) {}

void ReportForm::Preview() { QuickRepPreview(); }

void ReportForm::Print() { PrintReport(*Doc, Printer); }

void ReportForm::QuickRepPreview() {
    preview_ = new TFKyrReportPreviewForm(Doc, Printer);
    preview_->showMaximized();
}

TFKyrReportPreviewForm* ReportForm::PreviewWindow() const { return preview_.data(); }
