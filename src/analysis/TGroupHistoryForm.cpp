/*
 * Shows the group statistics over time for one mean at a time, and all of its data comes from the
 * controller. Choosing a period kind makes the controller recompute its statistics, after which
 * the table and the chart of the active tab are rebuilt. A tab change rebuilds both from the
 * statistics already computed and fits the chart's axes to the points. The header text is taken
 * once, at construction, from the controller's Header.
 */
#include "analysis/TGroupHistoryForm.h"

#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/PageTabs.h"
#include "analysis/PointChartView.h"
#include "analysis/TextGridTable.h"
#include "analysis/ViewWidgets.h"
#include "browser/QtText.h"
#include "model/DBTools.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TGroupHistoryForm::TGroupHistoryForm(QWidget* owner, CGroupAnalyzeCtrl* ctrl) : QWidget(owner), Controller(ctrl) {
    setObjectName("GroupHistoryForm");
    setWindowTitle("Formular Vergangenheitsdaten Gruppen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    BuildHeader();
    layout->addWidget(HeaderPanel);

    ViewPC = new PageTabs;
    ViewPC->setObjectName("ViewPC");
    for (int page = 0; page < kGroupHistoryPageCount; ++page) ViewPC->addTab(Q(GroupHistoryPageCaption(page)));
    // Set before the signal is connected, so no change handler runs while the view is still being
    // built.
    ViewPC->setCurrentIndex(kGroupFatPercentPage);
    connect(ViewPC, &PageTabs::currentChanged, this, [this] { ViewPCChange(); });
    layout->addWidget(ViewPC);

    ViewChart = new PointChartView;
    ViewChart->setObjectName("ViewChart");
    ViewChart->setMinimumHeight(kReadableChartHeight);
    layout->addWidget(ViewChart, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BuildPeriodChoice(), 0, Qt::AlignTop);
    DataStringGrid = new TextGridTable("DataStringGrid");
    // The table colours its cells with ChangeCellColour, which suits the change columns beside
    // each mean.
    DataStringGrid->CellColour = ChangeCellColour;
    DataStringGrid->setShowGrid(true);
    // Its rows scroll; the chart keeps the height it needs.
    DataStringGrid->setMinimumHeight(110);
    DataStringGrid->setMaximumHeight(190);
    bottom->addWidget(DataStringGrid, 1);
    layout->addLayout(bottom);
    resize(980, 620);

    // Until the first tab change the chart scales its axes by itself.
    ViewChart->Show(Chart());
    FillGrid();
}

void TGroupHistoryForm::BuildHeader() {
    HeaderPanel = MakeHeaderPanel();
    auto* row = new QHBoxLayout(HeaderPanel);
    row->setContentsMargins(8, 4, 8, 4);
    // The header strings are copied into the labels once and are not refreshed when the statistics
    // are recomputed.
    const GroupHistoryHeader& h = Controller->Header;
    auto value = [](const std::string& text, const char* name) {
        auto* label = new QLabel(Q(text));
        label->setObjectName(name);
        return label;
    };
    GroupNameLabel = value(h.GroupName, "GroupNameLabel");
    PersonCountLabel = value(h.PersonCount, "PersonCountLabel");
    TestCountLabel = value(h.TestCount, "TestCountLabel");
    OldestDateLabel = value(h.OldestDate, "OldestDateLabel");
    LatestDateLabel = value(h.LatestDate, "LatestDateLabel");
    const std::pair<const char*, QLabel*> cells[] = {{"Gruppenname:", GroupNameLabel},
                                                     {"Personenzahl:", PersonCountLabel},
                                                     {"Testzahl:", TestCountLabel},
                                                     {"Datum ältester Test:", OldestDateLabel},
                                                     {"Datum letzter Test:", LatestDateLabel}};
    for (const auto& [caption, label] : cells) {
        row->addWidget(HeaderCaption(caption));
        row->addWidget(label);
        row->addSpacing(16);
    }
    row->addStretch(1);
}

QWidget* TGroupHistoryForm::BuildPeriodChoice() {
    periodKinds_ = new QButtonGroup(this);
    // The checked button's id is what PeriodKind passes to ComputeHistory.
    SelectionRadioGroup = RadioGroup("Zeigen", "SelectionRadioGroup", {"Wochen", "Monate", "Jahre"}, periodKinds_);
    connect(periodKinds_, &QButtonGroup::idClicked, this, [this] { SelectionRadioGroupClick(); });
    return SelectionRadioGroup;
}

PointChart TGroupHistoryForm::Chart() const {
    // The mean to chart is taken from the active tab index, with the period kind, today's date and
    // the group name from the controller.
    return GroupHistoryChart(Controller->Statistics, ViewPC->currentIndex(), Controller->Kind, Controller->Today,
                             Controller->Group->Name, DBTools::SIPreferredFlag);
}

void TGroupHistoryForm::ViewPCChange() {
    // The table is refilled on every tab change, even though it does not depend on the tab.
    FillGrid();
    PointChart chart = Chart();
    FitAxesToPoints(chart);
    ViewChart->Show(chart);
}

int TGroupHistoryForm::PeriodKind() const { return periodKinds_->checkedId(); }

void TGroupHistoryForm::SetPeriodKind(int kind) {
    // An id without a button leaves the choice as it is, but the history is still recomputed with
    // the checked kind.
    if (QAbstractButton* button = periodKinds_->button(kind)) button->setChecked(true);
    SelectionRadioGroupClick();
}

void TGroupHistoryForm::SelectionRadioGroupClick() {
    // The recompute has to come first, because ViewPCChange reads Controller->Statistics for both
    // the table and the chart.
    Controller->ComputeHistory(PeriodKind());
    ViewPCChange();
}

std::string TGroupHistoryForm::GetPeriodLabel(int index) const {
    return PeriodLabel(index, Controller->Kind, Controller->Today);
}

void TGroupHistoryForm::FillGrid() {
    Grid = FillGroupGrid(Controller->Statistics, Controller->Kind, Controller->Today);
    // Grid keeps every column, while the table shows only the first kGroupGridShownColumns of
    // them; the ten widths below cover those.
    DataStringGrid->Show(Grid, kGroupGridShownColumns);
    DataStringGrid->SetColumnWidths({91, 68, 87, 56, 98, 54, 129, 51, 135, 53});
}
