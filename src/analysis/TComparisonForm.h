#pragma once
// The comparison view: the header naming the compared set and one page per
// quantity. The pages' charts and grids are drawn by the comparison charts.
#include <QWidget>

class CComparisonCtrl;
class QFrame;
class QLabel;
class QTabBar;

class TComparisonForm : public QWidget {
    Q_OBJECT
public:
    TComparisonForm(QWidget* owner, CComparisonCtrl* ctrl);

    // Rebuilds the active page.
    void GCPageControlChange() {}

    CComparisonCtrl* Ctrl;
    QFrame* HeaderPanel;
    QLabel* FromLabel;
    QTabBar* GCPageControl;
};
