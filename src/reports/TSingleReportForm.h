#pragma once
// The one-page report of one test: who was measured, when and on which
// analyser, the company, the result values with their rating balls, the
// segmental table and the charts the user chose.
#include "reports/ReportForm.h"

class CAnalyzeCtrl;

class TSingleReportForm : public ReportForm {
public:
    // Asks for the charts first; when the chooser is cancelled the report
    // stays empty and Accepted() is false.
    TSingleReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter);

    CAnalyzeCtrl* Controller;  // not owned; read only while the report is filled
};
