/*
 * Sets the static factory hooks of the analysis controllers, so each print command builds its
 * report form for the calling controller, and every form gets the same printer by reference.
 */
#include "reports/Reports.h"

#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "reports/TAllReportForm.h"
#include "reports/TComparisonReportForm.h"
#include "reports/TGroupReportForm.h"
#include "reports/TSingleReportForm.h"
#include "reports/TVM810ReportForm.h"

// Each lambda captures chosenPrinter by reference, so the printer must stay alive while any hook
// can be called. Calling this again replaces all five hooks.
void InstallReports(QPrinter& chosenPrinter) {
    CAnalyzeCtrl::VM810Report = [&chosenPrinter](CAnalyzeCtrl& controller) {
        return std::make_unique<TVM810ReportForm>(&controller, chosenPrinter);
    };
    CAnalyzeCtrl::SingleReport = [&chosenPrinter](CAnalyzeCtrl& controller) {
        return std::make_unique<TSingleReportForm>(&controller, chosenPrinter);
    };
    CAnalyzeCtrl::HistoryReport = [&chosenPrinter](CAnalyzeCtrl& controller) {
        return std::make_unique<TAllReportForm>(&controller, chosenPrinter);
    };
    CComparisonCtrl::ComparisonReport = [&chosenPrinter](CComparisonCtrl& controller) {
        return std::make_unique<TComparisonReportForm>(&controller, chosenPrinter);
    };
    CGroupAnalyzeCtrl::GroupReport = [&chosenPrinter](CGroupAnalyzeCtrl& controller) {
        return std::make_unique<TGroupReportForm>(&controller, chosenPrinter);
    };
}
