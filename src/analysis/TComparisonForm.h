#pragma once
// The comparison view: a header naming the compared set, one tab per
// quantity whose chart shows every test as a point coloured by its class and
// the mean as a line, a segmental tab with the five body segments, and three
// grids (results, more results, segments) that copy to the clipboard. It draws
// what the plain builders make of the controller's tests.
#include "analysis/ComparisonCharts.h"
#include "analysis/ComparisonGrids.h"

#include <QWidget>

class PageTabs;
class CComparisonCtrl;
class PointChartView;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QTabWidget;
class TextGridTable;

class TComparisonForm : public QWidget {
    Q_OBJECT
public:
    TComparisonForm(QWidget* owner, CComparisonCtrl* ctrl);

    // Builds the chart of the active tab; reports call it after they moved
    // the tabs.
    void GCPageControlChange();
    // The chosen segment quantity: grids refilled, segmental chart rebuilt.
    void analysisRadioGroupClick();
    int AnalysisItem() const;
    void SetAnalysisItem(int item);
    // Rebuilds the chart of the active quantity tab; nothing else changes.
    void CompareGChartClickSeries();
    void FillGrids();
    // Puts the grid's text on the clipboard, tab-separated.
    void CopyGridToClipboard(const TextGridTable* grid);

    CComparisonCtrl* Ctrl;
    ComparisonContents Contents;
    ComparisonGrids Grids;

    QFrame* HeaderPanel;
    QLabel *FromLabel, *NumberOfItemsLabel, *AnalysisItemLabel, *TestDateLabel, *OldestCreatedLabel,
        *YoungestCreatedLabel;
    PageTabs* GCPageControl;
    PointChartView* CompareGChart;
    QGroupBox* legendGroupBox;
    QGroupBox* analysisRadioGroup;
    QTabWidget* PageControl;
    TextGridTable *DataStringGrid, *MoreStringGrid, *SegmentStringGrid;

private:
    void BuildHeader();
    void BuildPages();
    QWidget* BuildSideColumn();
    QWidget* BuildBackPanel();
    void FormCreate();
    void ShowSegmental();
    void SelectTestOfRow(const TextGridTable* grid, int row);

    QButtonGroup* analysisItems_;
};
