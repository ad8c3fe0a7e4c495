#include "reports/ReportForm.h"

#include "reports/TFKyrReportPreviewForm.h"

#include <QApplication>
#include <QScreen>

ReportForm::ReportForm(const QPrinter& chosenPrinter) : Printer(ReportPrinterChoice::Of(chosenPrinter)) {}

void ReportForm::Preview() { QuickRepPreview(); }

void ReportForm::Print() { PrintReport(*Doc, Printer); }

// The window belongs to the program's active window, so it stays above it and
// goes with it when the program ends. Maximised; the geometry first, for
// desktops whose window manager ignores the request (or that have none).
void ReportForm::QuickRepPreview() {
    preview_ = new TFKyrReportPreviewForm(Doc, Printer, QApplication::activeWindow(), shown_);
    if (const QScreen* screen = preview_->screen()) preview_->setGeometry(screen->availableGeometry());
    preview_->showMaximized();
}

TFKyrReportPreviewForm* ReportForm::PreviewWindow() const { return preview_.data(); }
