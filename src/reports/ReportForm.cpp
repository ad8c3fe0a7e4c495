#include "reports/ReportForm.h"

#include "platform/StringTable.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "widgets/WorkProgress.h"

#include <QApplication>
#include <QScreen>

ReportForm::ReportForm(const QPrinter& chosenPrinter)
    : Printer(ReportPrinterChoice::Of(chosenPrinter)), owner_(QApplication::activeWindow()) {}

ReportForm::~ReportForm() = default;

void ReportForm::Preview() {
    QuickRepPreview();
    filling_.reset();
}

void ReportForm::Print() {
    filling_.reset();
    PrintReport(*Doc, Printer);
}

void ReportForm::StartFilling(int steps) {
    filling_ = std::make_unique<WorkProgress>(QString::fromStdString(platform::LoadStr(9960)), steps, owner_.data());
}

void ReportForm::FilledStep() {
    if (filling_) filling_->Step();
}

// The window belongs to the window that was active when the report was made
// (not to a chooser or progress window shown since), so it stays above it and
// goes with it when the program ends. Maximised; the geometry first, for
// desktops whose window manager ignores the request (or that have none).
void ReportForm::QuickRepPreview() {
    preview_ = new TFKyrReportPreviewForm(Doc, Printer, owner_.data(), shown_);
    if (const QScreen* screen = preview_->screen()) preview_->setGeometry(screen->availableGeometry());
    preview_->showMaximized();
}

TFKyrReportPreviewForm* ReportForm::PreviewWindow() const { return preview_.data(); }
