#pragma once
// The comparison report: where the compared tests come from, up to eight
// charts of the comparison view that the user picks, and one row per test
// naming its owner.
#include "reports/ReportForm.h"

class CComparisonCtrl;

class TComparisonReportForm : public ReportForm {
public:
    // Asks for the charts first; when the chooser is cancelled the report
    // stays empty and Accepted() is false.
    TComparisonReportForm(CComparisonCtrl* controller, const QPrinter& chosenPrinter);

    CComparisonCtrl* Controller;  // not owned; read only while the report is filled
};
