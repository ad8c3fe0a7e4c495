/*
 * Fills the page document from the controller's test as soon as the form is built; building may
 * throw.
 */
#include "reports/TVM810ReportForm.h"

#include "analysis/CAnalyzeCtrl.h"
#include "reports/VM810Sheet.h"

TVM810ReportForm::TVM810ReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter)
    : ReportForm(chosenPrinter), Controller(controller) {
    FillSheet();
}

void TVM810ReportForm::FillSheet() { *Doc = BuildVM810Sheet(*Controller->Test); }
