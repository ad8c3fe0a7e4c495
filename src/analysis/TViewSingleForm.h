#pragma once
// The view of one test: a header with the test's identity, one tab per
// analysed quantity with its status icon, one chart that the active tab fills
// and the grid of every measured value. It draws what the plain builders make
// of the controller's test; reports and exports read the same data.
#include "analysis/AttributeGrid.h"
#include "analysis/SingleTestCharts.h"
#include "analysis/SingleTestHeader.h"
#include "analysis/SingleTestPages.h"
#include "analysis/SingleTestStatus.h"

#include <QWidget>

class PageTabs;
class AnalysisChartView;
class BodyPicture;
class CAnalyzeCtrl;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

class TViewSingleForm : public QWidget {
    Q_OBJECT
public:
    TViewSingleForm(QWidget* owner, CAnalyzeCtrl* ctrl);

    // Draws the active page's chart (and, on the segmental page, the choice of
    // quantity); the print path calls it after it moved the pages.
    void ViewPCChange();
    // The segmental chart for the chosen quantity.
    void analysisRadioGroupClick();
    // The chart, or the body picture while "Zeige Bild" is chosen.
    void pictureRadioButtonMouseUp();
    // The chosen quantity of the segmental page (SegmentalItem).
    int AnalysisItem() const;
    void SetAnalysisItem(int item);

    CAnalyzeCtrl* Ctrl;
    SingleTestStatus Status;
    std::vector<PageInfo> Pages;
    std::vector<GridRow> Grid;
    SingleTestHeader Header;

    QFrame* HeaderPanel;
    QLabel *TestNameLabel, *DateLabel, *SupervisorLabel, *PersonTestedLabel, *DateBirthLabel, *SexLabel;
    QPlainTextEdit* InfoMemo;
    PageTabs* ViewPC;
    AnalysisChartView* ViewChart;
    QTableWidget* VSingleSG;
    BodyPicture* picturePanel;
    QRadioButton *graphRadioButton, *pictureRadioButton;
    QGroupBox* analysisRadioGroup;
    QLabel *armsBalance, *legsBalance;

private:
    void BuildHeader();
    void BuildPages();
    QWidget* BuildSegmentalChoice();
    QWidget* BuildBalancePanel();
    void FillGridWidget();
    SingleTestCharts Charts() const;

    QStackedWidget* chartArea_;
    QWidget* balancePanel_;
    QWidget* segmentalChoice_;
    QButtonGroup* analysisItems_;
    QLabel* noteLabel_;
};
