#pragma once
// The history report: the person, up to eight charts of the history view
// that the user picks, and one row per test, earliest first.
#include "reports/ReportForm.h"

class CAnalyzeCtrl;

class TAllReportForm : public ReportForm {
public:
    // Asks for the charts first; when the chooser is cancelled the report
    // stays empty and Accepted() is false.
    TAllReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter);

    CAnalyzeCtrl* Controller;  // not owned; read only while the report is filled
};
