#include "reports/Reports.h"

#include "analysis/CAnalyzeCtrl.h"
#include "reports/TVM810ReportForm.h"

void InstallReports(QPrinter& chosenPrinter) {
    CAnalyzeCtrl::VM810Report = [&chosenPrinter](CAnalyzeCtrl& controller) {
        return std::make_unique<TVM810ReportForm>(&controller, chosenPrinter);
    };
}
