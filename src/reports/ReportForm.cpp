#include "reports/ReportForm.h"

#include "reports/TFKyrReportPreviewForm.h"

#include <QApplication>

ReportForm::ReportForm(const QPrinter& chosenPrinter) : Printer(ReportPrinterChoice::Of(chosenPrinter)) {}

void ReportForm::Preview() { QuickRepPreview(); }

void ReportForm::Print() { PrintReport(*Doc, Printer); }

// The window belongs to the program's active window, so it stays above it and
// goes with it when the program ends.
void ReportForm::QuickRepPreview() {
    preview_ = new TFKyrReportPreviewForm(Doc, Printer, QApplication::activeWindow());
    preview_->showMaximized();
}

TFKyrReportPreviewForm* ReportForm::PreviewWindow() const { return preview_.data(); }
