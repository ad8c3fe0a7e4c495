#pragma once
// The one-page report of one test: who was measured, when and on which
// analyser, the company, the result values with their rating balls, the
// segmental table and the charts the user chose.
#include "reports/PrintItems.h"
#include "reports/ReportForm.h"

class CAnalyzeCtrl;
class QTabBar;

class TSingleReportForm : public ReportForm {
public:
    // Asks for the charts first; when the chooser is cancelled the report
    // stays empty and Accepted() is false.
    TSingleReportForm(CAnalyzeCtrl* controller, const QPrinter& chosenPrinter);

    bool Accepted() const override { return accepted_; }

    CAnalyzeCtrl* Controller;  // not owned; read only while the report is filled

private:
    bool accepted_ = false;
};

// The offered pages of an analysis view's tabs: visible ones, and only those
// with a chart (`hasChart` by tab index).
std::vector<PrintPage> OfferedPages(const QTabBar& tabs, const std::function<bool(int)>& hasChart);
// Loads the section's choice, asks the user and, on OK, remembers it in the
// settings and "settings.ini"; the ticked items, or nothing when cancelled.
std::optional<std::vector<PrintItem>> ChooseCharts(const std::string& section, const std::vector<PrintPage>& pages,
                                                   bool segmentalBoxes, bool limited, int maximum);
