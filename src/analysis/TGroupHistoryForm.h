#pragma once
// The group history view: a header naming the group, tabs choosing the mean
// shown in the chart (weight, fat percent, fat mass, fat-free mass), the
// choice of weeks, months or years, and the table of the periods with tests,
// oldest first, each mean with its change from the row above.
#include "analysis/GroupHistoryData.h"

#include <QWidget>

class PageTabs;
class CGroupAnalyzeCtrl;
class PointChartView;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class TextGridTable;

class TGroupHistoryForm : public QWidget {
    Q_OBJECT
public:
    TGroupHistoryForm(QWidget* owner, CGroupAnalyzeCtrl* ctrl);

    // Rebuilds the table and the active tab's chart with fitted axes; reports
    // call it after they moved the tabs.
    void ViewPCChange();
    // The chosen period kind: statistics recomputed, view rebuilt.
    void SelectionRadioGroupClick();
    int PeriodKind() const;
    void SetPeriodKind(int kind);
    std::string GetPeriodLabel(int index) const;
    void FillGrid();

    CGroupAnalyzeCtrl* Controller;
    TextGrid Grid;  // all 16 columns; the table shows the first 10

    QFrame* HeaderPanel;
    QLabel *GroupNameLabel, *PersonCountLabel, *TestCountLabel, *OldestDateLabel, *LatestDateLabel;
    PageTabs* ViewPC;
    PointChartView* ViewChart;
    QGroupBox* SelectionRadioGroup;
    TextGridTable* DataStringGrid;

private:
    void BuildHeader();
    QWidget* BuildPeriodChoice();
    PointChart Chart() const;

    QButtonGroup* periodKinds_;
};
