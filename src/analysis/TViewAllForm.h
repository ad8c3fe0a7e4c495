#pragma once
// The history of one person: a header, one tab per quantity, the chart of the
// active tab and beside it the grid of the tests it shows. Rows and points
// name tests, so a selection stays with its tests from tab to tab and a
// removal takes exactly the tests the selected rows show. It draws what the
// plain builders make of the controller's list; reports and exports read the
// same data.
#include "analysis/HistoryCharts.h"
#include "analysis/HistoryGrid.h"
#include "analysis/HistoryPages.h"

#include <QWidget>

#include <utility>

class PageTabs;
class CAnalyzeCtrl;
class HistoryChartView;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QTableWidget;

class TViewAllForm : public QWidget {
    Q_OBJECT
public:
    TViewAllForm(QWidget* owner, CAnalyzeCtrl* controller);

    // Rebuilds chart and grid for the active tab, keeping the selected tests
    // selected; reports and the print path call it after they moved the tabs.
    void ViewPCChange();
    void FillGridAndSeries();
    // The grid's selection changed: its tests' points turn red.
    void StringGridClick();
    // A click on the point `index` selects its row; with Shift the selection
    // grows to it.
    void TestsClick(int index, bool shift);
    // Takes the tests of the selected rows out of the view (not out of the database).
    void RemoveClick();
    void analysisComboBoxChange();
    void AdjustValueColumnWidth();

    // The grid rows selected, top and bottom (grid rows count the header as
    // row 0); {0, 0} without a selection.
    std::pair<int, int> Selection() const;
    void SelectRows(int top, int bottom);

    CAnalyzeCtrl* Controller;
    int TestCount = 0;
    std::vector<PageInfo> Pages;
    HistoryHeader Header;
    HistoryGrid Grid;  // what StringGrid shows

    QFrame* HeaderPanel;
    QLabel *PersonTestedLabel, *DateBirthLabel, *SexLabel, *CountLabel;
    PageTabs* ViewPC;
    HistoryChartView* ViewChart;
    QComboBox* analysisComboBox;
    QTableWidget* StringGrid;
    QAction* Remove;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildHeader();
    void BuildPages();
    void BuildGrid();
    void ShowGrid();
    void MarkSelectedTests();
    HistoryCharts Charts() const;
};
