#pragma once
// The group history report: the group, the group view's four charts and its
// table of periods, as the view shows them.
#include "reports/ReportForm.h"

class CGroupAnalyzeCtrl;

class TGroupReportForm : public ReportForm {
public:
    TGroupReportForm(CGroupAnalyzeCtrl* controller, const QPrinter& chosenPrinter);

    CGroupAnalyzeCtrl* Controller;  // not owned; read only while the report is filled
};
