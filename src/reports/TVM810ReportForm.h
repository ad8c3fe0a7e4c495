#pragma once
// The VM-810 result sheet of the single test that an analysis controller
// shows, made in place of the single-test report when the settings ask for it.
#include "reports/ReportForm.h"

class CAnalyzeCtrl;

class TVM810ReportForm : public ReportForm {
public:
    // Fills the sheet from the controller's test; throws with the message to
    // show when the test lacks what the sheet needs.
    TVM810ReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter);

    CAnalyzeCtrl* Controller;  // not owned; read only while the sheet is filled

private:
    void FillSheet();
};
