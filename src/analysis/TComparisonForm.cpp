/*
 * Builds the comparison view from the controller's tests and keeps its parts in step. The
 * constructor first scans the tests into Contents and then builds the header, the quantity tabs,
 * the chart with its side column and the grid panel. FormCreate then chooses the first tab and
 * fills the grids, or closes the view when there are no tests. Changing tabs redraws the chart,
 * and choosing a segment quantity refills all three grids before the segmental chart is drawn from
 * Grids.Segment. Selecting a grid row names that row's test in the header.
 */
#include "analysis/TComparisonForm.h"

#include "analysis/CComparisonCtrl.h"
#include "analysis/PageTabs.h"
#include "analysis/PointChartView.h"
#include "analysis/TextGridTable.h"
#include "analysis/ViewWidgets.h"
#include "browser/QtText.h"
#include "model/CKyrVavovuTest.h"
#include "model/DBTools.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The label starts with placeholder text; the date and name labels keep it until a grid row is
// selected.
QLabel* Value(const char* name) {
    auto* label = new QLabel("XXXXXXXXXX");
    label->setObjectName(name);
    return label;
}

// A row of the colour legend: a small patch (a thin bar for the mean line) and its text.
QWidget* LegendLine(const LegendRow& row) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* patch = new QFrame;
    // A bar row gets a 3-pixel-high patch and any other row gets a 10-pixel square.
    patch->setFixedSize(16, row.Bar ? 3 : 10);
    patch->setStyleSheet(
        QString("background-color: rgb(%1,%2,%3);").arg(row.Colour.R).arg(row.Colour.G).arg(row.Colour.B));
    layout->addWidget(patch, 0, Qt::AlignVCenter);
    layout->addWidget(new QLabel(Q(row.Text)), 1);
    return line;
}

}  // namespace

TComparisonForm::TComparisonForm(QWidget* owner, CComparisonCtrl* ctrl) : QWidget(owner), Ctrl(ctrl) {
    setObjectName("ComparisonForm");
    // Contents has to be filled before BuildPages, which decides from it which tabs are visible.
    Contents = ScanTests(Ctrl->Tests);
    BuildHeader();
    BuildPages();
    auto* layout = StackHeaderAndPages(this, HeaderPanel, GCPageControl);
    auto* body = new QHBoxLayout;
    CompareGChart = new PointChartView;
    CompareGChart->setObjectName("CompareGChart");
    CompareGChart->setMinimumHeight(kReadableChartHeight);
    connect(CompareGChart, &PointChartView::PointClicked, this, [this] { CompareGChartClickSeries(); });
    body->addWidget(CompareGChart, 1);
    body->addWidget(BuildSideColumn());
    layout->addLayout(body, 1);
    layout->addWidget(BuildBackPanel());
    resize(980, 620);
    // Runs last because it uses the tabs, the chart, the side column and the grids built above.
    FormCreate();
}

void TComparisonForm::BuildHeader() {
    HeaderPanel = MakeHeaderPanel();
    auto* grid = new QGridLayout(HeaderPanel);
    grid->setContentsMargins(8, 3, 8, 3);
    grid->setVerticalSpacing(1);
    FromLabel = Value("FromLabel");
    NumberOfItemsLabel = Value("NumberOfItemsLabel");
    AnalysisItemLabel = Value("AnalysisItemLabel");
    TestDateLabel = Value("TestDateLabel");
    OldestCreatedLabel = Value("OldestCreatedLabel");
    YoungestCreatedLabel = Value("YoungestCreatedLabel");
    const std::pair<const char*, QLabel*> cells[] = {
        {"Tests erstellt durch:", FromLabel},         {"Testnamen auswählen:", AnalysisItemLabel},
        {"Ältester:", OldestCreatedLabel},            {"Anzahl:", NumberOfItemsLabel},
        {"Ausgewähltes Testdatum:", TestDateLabel},   {"Jüngster:", YoungestCreatedLabel}};
    // Six cells fill two rows of three caption and value pairs. Example: i = 4 lands in row 1,
    // columns 2 and 3, which holds "Ausgewähltes Testdatum:".
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(HeaderCaption(cells[i].first), i / 3, (i % 3) * 2);
        grid->addWidget(cells[i].second, i / 3, (i % 3) * 2 + 1);
    }
    // Only the value columns stretch, so the captions keep their natural width.
    for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);

    const std::vector<CKyrCompleteVavovuTest*>& tests = Ctrl->Tests;
    NumberOfItemsLabel->setText(QString::number(tests.size()));
    if (!tests.empty()) {
        // Runs only on a non-empty list. When creation times tie, minmax_element takes the first
        // as oldest and the last as youngest.
        const auto [oldest, youngest] = std::minmax_element(
            tests.begin(), tests.end(), [](auto* a, auto* b) { return a->Created < b->Created; });
        OldestCreatedLabel->setText(Q(platform::DateTimeText((*oldest)->Created)));
        YoungestCreatedLabel->setText(Q(platform::DateTimeText((*youngest)->Created)));
    }
    FromLabel->setText(Q(Ctrl->SourceName));
}

void TComparisonForm::BuildPages() {
    GCPageControl = new PageTabs;
    GCPageControl->setObjectName("GCPageControl");
    // Tabs are added in page order, so a tab index equals its page number, which the other methods
    // rely on.
    for (int page = 0; page < kComparisonPageCount; ++page) {
        GCPageControl->addTab(Q(ComparisonPageCaption(page)));
        // The segmental tab is settled once the view is complete.
        if (page != kSegmentalTabSheet) GCPageControl->setTabVisible(page, ComparisonPageVisible(page, Contents));
    }
    connect(GCPageControl, &PageTabs::currentChanged, this, [this] { GCPageControlChange(); });
}

QWidget* TComparisonForm::BuildSideColumn() {
    auto* side = new QWidget;
    side->setFixedWidth(190);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    legendGroupBox = new QGroupBox("Legende der Graphik");
    legendGroupBox->setObjectName("legendGroupBox");
    auto* legend = new QVBoxLayout(legendGroupBox);
    legend->setSpacing(1);
    for (const LegendRow& row : ComparisonLegend()) legend->addWidget(LegendLine(row));
    layout->addWidget(legendGroupBox);

    analysisItems_ = new QButtonGroup(this);
    // The group stays hidden until the segmental tab is shown; a click refills the grids with the
    // new quantity.
    analysisRadioGroup = RadioGroup(" Zeigen ", "analysisRadioGroup", kSegmentQuantities, analysisItems_);
    connect(analysisItems_, &QButtonGroup::idClicked, this, [this] { analysisRadioGroupClick(); });
    analysisRadioGroup->hide();
    layout->addWidget(analysisRadioGroup);
    layout->addStretch(1);
    return side;
}

QWidget* TComparisonForm::BuildBackPanel() {
    PageControl = new QTabWidget;
    PageControl->setObjectName("PageControl");
    // Its rows scroll; the chart keeps the height it needs.
    PageControl->setMinimumHeight(120);
    PageControl->setMaximumHeight(184);
    DataStringGrid = new TextGridTable("DataStringGrid");
    MoreStringGrid = new TextGridTable("MoreStringGrid");
    SegmentStringGrid = new TextGridTable("SegmentStringGrid");
    PageControl->addTab(DataStringGrid, "Ergebnisse");
    PageControl->addTab(MoreStringGrid, "Mehr Ergebnisse");
    PageControl->addTab(SegmentStringGrid, "Segmentale Ergebnisse");
    // Each grid gets its own copy action in its context menu, and a selected row updates the
    // header labels.
    for (TextGridTable* grid : {DataStringGrid, MoreStringGrid, SegmentStringGrid}) {
        auto* copy = new QAction("In Zwischenablage kopieren", grid);
        connect(copy, &QAction::triggered, this, [this, grid] { CopyGridToClipboard(grid); });
        grid->addAction(copy);
        grid->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(grid, &TextGridTable::RowSelected, this, [this, grid](int row) { SelectTestOfRow(grid, row); });
    }
    return PageControl;
}

// Runs once the view is complete: the fat chart, the grids and the axes.
void TComparisonForm::FormCreate() {
    {
        // The blocker keeps setting the index from running GCPageControlChange before the empty
        // check and before the grids exist.
        const QSignalBlocker quiet(GCPageControl);
        GCPageControl->setCurrentIndex(kFatSheet);
    }
    // With no tests the view shows the message and closes before any grid or chart is filled.
    if (Ctrl->Tests.empty()) {
        platform::MessageBox(platform::LoadStr(7164));
        close();
        return;
    }
    GCPageControl->setTabVisible(kSegmentalTabSheet, Contents.Segments);
    // Must come before GCPageControlChange, since the segmental chart reads Grids.Segment.
    FillGrids();
    GCPageControlChange();
}

void TComparisonForm::GCPageControlChange() {
    const int page = GCPageControl->currentIndex();
    const bool segmental = page == kSegmentalTabSheet;
    // The legend and the quantity choice take turns in the side column: the legend on quantity
    // tabs, the radio group on the segmental tab.
    legendGroupBox->setVisible(!segmental);
    analysisRadioGroup->setVisible(segmental);
    if (segmental)
        ShowSegmental();
    else
        CompareGChart->Show(ComparisonChart(page, Ctrl->Tests, DBTools::SIPreferredFlag));
}

void TComparisonForm::ShowSegmental() {
    // Draws from the segment grid, so it shows the state of the last FillGrids.
    CompareGChart->Show(SegmentalComparisonChart(AnalysisItem(), Grids.Segment, DBTools::SIPreferredFlag));
}

// QButtonGroup::checkedId gives -1 while no button is checked.
int TComparisonForm::AnalysisItem() const { return analysisItems_->checkedId(); }

void TComparisonForm::SetAnalysisItem(int item) {
    // An id without a button leaves the checked button as it is, but the grids and chart are still
    // rebuilt.
    if (QAbstractButton* button = analysisItems_->button(item)) button->setChecked(true);
    analysisRadioGroupClick();
}

void TComparisonForm::analysisRadioGroupClick() {
    FillGrids();
    ShowSegmental();
}

// The thirteen tabs from "Größe" to "WHR" draw their chart again.
void TComparisonForm::CompareGChartClickSeries() {
    const int page = GCPageControl->currentIndex();
    // Clicks on tabs outside the range from kHeightSheet to kWHRTabSheet, the segmental tab among
    // them, redraw nothing.
    if (page >= kHeightSheet && page <= kWHRTabSheet)
        CompareGChart->Show(ComparisonChart(page, Ctrl->Tests, DBTools::SIPreferredFlag));
}

void TComparisonForm::FillGrids() {
    // The segment quantity chosen in the side column goes into all three grids, so all three are
    // filled again on every choice.
    Grids = FillComparisonGrids(Ctrl->Tests, AnalysisItem(), DBTools::SIPreferredFlag);
    DataStringGrid->Show(Grids.Data);
    DataStringGrid->SetColumnWidths({22, 115, 68, 38, 40, 63, 50, 59, 63, 75, 33, 71, 61, 73});
    MoreStringGrid->Show(Grids.More);
    MoreStringGrid->SetColumnWidths({22, 115, 70, 69, 88, 71, 70});
    SegmentStringGrid->Show(Grids.Segment);
    SegmentStringGrid->SetColumnWidths({22, 115, 70, 69, 65, 66, 68, 70});
    // The more-results tab is hidden when the builder marks it as not shown, and the grid stays
    // filled.
    PageControl->setTabVisible(PageControl->indexOf(MoreStringGrid), Grids.MoreShown);
}

void TComparisonForm::CopyGridToClipboard(const TextGridTable* grid) {
    // Copies nothing when the application has no clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Q(TabSeparatedText(grid->Grid())));
}

void TComparisonForm::SelectTestOfRow(const TextGridTable* grid, int row) {
    // The segment grid lays out its rows differently, so the row-to-test mapping is told which
    // grid was clicked.
    const int index = TestIndexOfRow(grid->Grid(), grid == SegmentStringGrid, row);
    // A row that maps to no test, such as a header row, leaves the header labels unchanged.
    if (index < 0 || index >= int(Ctrl->Tests.size())) return;
    const CKyrCompleteVavovuTest& test = *Ctrl->Tests[index];
    AnalysisItemLabel->setText(Q(test.Name));
    TestDateLabel->setText(Q(platform::DateTimeText(test.Created)));
}
